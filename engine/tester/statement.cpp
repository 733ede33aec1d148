/*
 * Prints the tester's statement parts as SQL and works out the flags that the laws read from them.
 * An Expr interleaves its text pieces with its arguments, and Of and Refresh derive its aggregate
 * and approximate flags from those of its arguments. FromNode, Core and Statement each build their
 * text by joining their parts in clause order. Statement::Approximate reports true when the
 * crosstab value or any select item is approximate, or when a * draws on an approximate derived
 * table.
 */
#include "statement.h"

#include <algorithm>

namespace vendrel::tester {

// This needs one more text piece than arguments, so text {"(", ") AND (", ")"} with args a, b
// prints "(a) AND (b)".
std::string Expr::Sql() const {
  std::string out = text[0];
  for (size_t i = 0; i < args.size(); ++i) out += args[i].Sql() + text[i + 1];
  return out;
}

// Children are refreshed before being read, and the node starts from its own flags, so a flag
// whose only source a shrink removed goes away.
void Expr::Refresh() {
  aggregate = ownAggregate;
  approximate = ownApproximate;
  for (Expr& a : args) {
    a.Refresh();
    aggregate = aggregate || a.aggregate;
    approximate = approximate || a.approximate;
  }
}

Expr Expr::Leaf(Kind kind, std::string leaf, bool simple) {
  Expr e;
  e.kind = kind;
  e.text = {std::move(leaf)};
  e.simple = simple;
  return e;
}

// The own flags stay false here, so a node that is itself an aggregate needs MarkAggregate
// afterwards.
Expr Expr::Of(Kind kind, std::vector<std::string> text, std::vector<Expr> args) {
  Expr e;
  e.kind = kind;
  e.text = std::move(text);
  e.args = std::move(args);
  for (const Expr& a : e.args) {
    e.aggregate = e.aggregate || a.aggregate;
    e.approximate = e.approximate || a.approximate;
  }
  return e;
}

Expr And(const Expr& a, const Expr& b) { return Expr::Of(Kind::Boolean, {"(", ") AND (", ")"}, {a, b}); }
Expr Not(const Expr& a) { return Expr::Of(Kind::Boolean, {"NOT (", ")"}, {a}); }
Expr IsNullOf(const Expr& a) { return Expr::Of(Kind::Boolean, {"(", ") IS NULL"}, {a}); }

std::string FromNode::Sql() const {
  switch (shape) {
    case Shape::Table: return alias.empty() ? table : table + " AS " + alias;
    case Shape::Derived: return "(" + derivedSql + ") AS " + alias;
    case Shape::Join: break;
  }
  // Only nested joins get parentheses; tables and derived tables print bare.
  const auto side = [](const FromNode& n) { return n.shape == Shape::Join ? "(" + n.Sql() + ")" : n.Sql(); };
  if (join == ",") return side(sides[0]) + ", " + side(sides[1]);
  // Every join but the comma form dereferences on, so it must be set.
  return side(sides[0]) + " " + join + " " + side(sides[1]) + " ON " + on->Sql();
}

bool Core::Aggregates() const {
  // A HAVING alone counts as aggregating, even with no GROUP BY.
  return !groupBy.empty() || having ||
         std::any_of(items.begin(), items.end(), [](const SelectItem& i) { return i.expr.aggregate; });
}

std::string Core::Sql() const {
  std::string sql = "SELECT ";
  if (!quantifier.empty()) sql += quantifier + " ";
  if (top) sql += "TOP " + std::to_string(top->count) + (top->percent ? " PERCENT " : " ");
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) sql += ", ";
    sql += items[i].expr.Sql();
    if (!items[i].alias.empty()) sql += " AS " + items[i].alias;
  }
  if (from) sql += " FROM " + from->Sql();
  if (where) sql += " WHERE " + where->Sql();
  for (size_t i = 0; i < groupBy.size(); ++i) sql += (i ? ", " : " GROUP BY ") + groupBy[i].Sql();
  if (having) sql += " HAVING " + having->Sql();
  return sql;
}

bool FromNode::HoldsApproximate() const {
  // A derived table answers from its own flag and never looks into sides.
  if (shape == Shape::Derived) return approximate;
  return std::any_of(sides.begin(), sides.end(), [](const FromNode& side) { return side.HoldsApproximate(); });
}

bool Statement::Approximate() const {
  if (crosstab && crosstab->value.approximate) return true;
  for (const Core& core : cores)
    for (const SelectItem& item : core.items) {
      if (item.expr.approximate) return true;
      // A * hands on a derived table's columns.
      if (item.expr.Sql() == "*" && core.from && core.from->HoldsApproximate()) return true;
    }
  return false;
}

std::string Statement::Sql() const {
  std::string sql = crosstab ? "TRANSFORM " + crosstab->value.Sql() + " " : "";
  for (size_t i = 0; i < cores.size(); ++i) {
    // unionAll[i - 1] links cores i - 1 and i, so it needs one entry fewer than cores.
    if (i) sql += unionAll[i - 1] ? " UNION ALL " : " UNION ";
    sql += cores[i].Sql();
  }
  for (size_t i = 0; i < orderBy.size(); ++i) {
    sql += i ? ", " : " ORDER BY ";
    // A position of 0 prints expr, which must then be set.
    sql += orderBy[i].position > 0 ? std::to_string(orderBy[i].position) : orderBy[i].expr->Sql();
    if (orderBy[i].descending) sql += " DESC";
  }
  if (crosstab) {
    sql += " PIVOT " + crosstab->pivot.Sql();
    for (size_t i = 0; i < crosstab->listed.size(); ++i) sql += (i ? ", " : " IN (") + crosstab->listed[i].Sql();
    if (!crosstab->listed.empty()) sql += ")";
  }
  return sql;
}

}  // namespace vendrel::tester
