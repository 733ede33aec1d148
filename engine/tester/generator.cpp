/*
 * Builds random SQL statements, crosstab queries and standalone predicates over the tables in
 * database_, and every choice comes from random_. The expression makers recurse by kind, and each
 * passes a depth that forces a column or literal once it reaches kMaxDepth. They read columns
 * through a Scope, which holds the visible columns, an enclosing scope for correlation, optional
 * grouping keys and whether aggregates are allowed. MakeFrom and MakeTableInstance add the columns
 * they introduce to the caller's scope. Combinations estimates the row count so MakeCore can
 * redraw a FROM with fewer tables. MakeStatement and MakeCrosstab reset aliases_ and bareTables_,
 * so each statement starts its alias numbering and bare-table tracking afresh.
 */
#include "generator.h"

#include <algorithm>
#include <string_view>

namespace vendrel::tester {

namespace {

// Depth at which expression makers stop composing and return a column or literal. Aggregates and
// subqueries start their contents at kMaxDepth - 1, so those contents stay one level deep.
constexpr int kMaxDepth = 3;
// Limit on a FROM clause's estimated row count, which is a product of table sizes (see
// Combinations). While a FROM is over it, MakeCore and MakeCrosstab draw again with one table
// fewer. An unrecorded derived table counts as this much.
constexpr double kMostCombinations = 40000;

// Wraps text in the quote character and doubles each occurrence of that character inside, so it
// cannot end the literal early: it's with ' gives 'it''s'.
std::string Quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

// The list mixes case, accents, non-Latin scripts, the empty string, a space, digits, an
// apostrophe and LIKE wildcard characters, so comparisons and text functions meet all of them.
constexpr std::string_view kTextLiterals[] = {"a", "A", "ab", "AB", "b", "é", "E", "ß", "ss", "Дом", "日本", "", " ",
                                              "x", "zebra", "it's", "1", "10", "a_b", "50%", "abc", "Zoë"};
// The patterns cover both wildcard styles, bracket classes, negated classes, bracketed brackets
// and empty or case-differing patterns. Each is passed through Quoted before use.
constexpr std::string_view kLikePatterns[] = {"a%", "%b", "_", "%", "", "A%", "%[a-c]%", "[!a]%", "%é%", "a_", "%'%",
                                              "[x]", "[[]x]", "z%", "ab", "AB", "%5[%]", "?", "*", "%s%", "__%"};
constexpr std::string_view kDateLiterals[] = {"#1/1/2000#", "#2/29/2004#", "#12/31/1999#", "#1/1/1900#",
                                              "#7/4/2024 12:00:00#", "#1/2/2003 10:30:15#", "#1/3/2000#"};
constexpr std::string_view kNumberLiterals[] = {"0", "1", "2", "3", "-1", "-2", "10", "0.5", "2.5", "-1.5",
                                                "100", "1E3", "0.1", "7", "4", "1000000"};
constexpr std::string_view kComparisons[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};

// Number and Text are listed twice, so each has odds of 1 in 3, while Date and Boolean have 1 in 6
// each.
Kind AnyKind(Random& random) {
  return random.Pick({Kind::Number, Kind::Number, Kind::Text, Kind::Text, Kind::Date, Kind::Boolean});
}

}  // namespace

// Aliases run q1, q2, ... within one statement. MakeStatement and MakeCrosstab reset the counter,
// and MakeCore rewinds it when it redraws a FROM.
std::string Generator::NewAlias() { return "q" + std::to_string(++aliases_); }

// A literal whole number from 0 to 3, used where a small operand keeps products, powers and date
// offsets small.
Expr Generator::SmallWhole() { return Expr::Leaf(Kind::Number, std::to_string(random_.Between(0, 3))); }

// A literal of any kind is Null 1 in 25 times. A Text literal uses double quotes 1 in 6 times and
// single quotes otherwise. The last return only runs for a kind outside the four cases.
Expr Generator::Literal(Kind kind) {
  if (random_.OneIn(25)) return Expr::Leaf(kind, "Null");
  switch (kind) {
    case Kind::Number: return Expr::Leaf(kind, std::string(random_.Pick(std::span<const std::string_view>(kNumberLiterals))));
    case Kind::Text: {
      const std::string_view text = random_.Pick(std::span<const std::string_view>(kTextLiterals));
      return Expr::Leaf(kind, Quoted(text, random_.OneIn(6) ? '"' : '\''));
    }
    case Kind::Date: return Expr::Leaf(kind, std::string(random_.Pick(std::span<const std::string_view>(kDateLiterals))));
    case Kind::Boolean: return Expr::Leaf(kind, random_.OneIn(2) ? "True" : "False");
  }
  return Expr::Leaf(kind, "Null");
}

// Returns a reference of the given kind, or nullopt when the scope offers none. In a grouped list
// only grouping keys qualify, and wholeOnly is not checked there. Otherwise wholeOnly limits the
// choice to whole-number columns, and the column's approximate flag passes to the result.
std::optional<Expr> Generator::ColumnOf(Kind kind, const Scope& scope, bool wholeOnly) {
  if (scope.groupKeys) {
    std::vector<const Expr*> keys;
    for (const Expr& k : *scope.groupKeys)
      if (k.kind == kind) keys.push_back(&k);
    if (keys.empty()) return std::nullopt;
    // The key is copied, so setting simple leaves core.groupBy untouched.
    Expr key = *keys[static_cast<size_t>(random_.Below(static_cast<int>(keys.size())))];
    key.simple = true;  // a grouping key stands as written
    return key;
  }
  std::vector<const VisibleColumn*> columns;
  for (const VisibleColumn& c : scope.columns)
    if (c.kind == kind && (!wholeOnly || c.whole)) columns.push_back(&c);
  // Now and then a column of the enclosing query: a correlated subquery.
  if (scope.outer && random_.OneIn(4)) {
    for (const VisibleColumn& c : scope.outer->columns)
      if (c.kind == kind && (!wholeOnly || c.whole)) columns.push_back(&c);
  }
  if (columns.empty()) return std::nullopt;
  const VisibleColumn& c = *columns[static_cast<size_t>(random_.Below(static_cast<int>(columns.size())))];
  Expr e = Expr::Leaf(kind, c.Sql());
  e.MarkApproximate(c.approximate);
  return e;
}

// ---------------------------------------------------------------- expressions

Expr Generator::MakeExpr(Kind kind, const Scope& scope, int depth) {
  // Dispatches on kind, and a Boolean means a condition. depth is how deep the caller already is,
  // and operands are built one level lower.
  switch (kind) {
    case Kind::Number: return MakeNumber(scope, depth);
    case Kind::Text: return MakeText(scope, depth);
    case Kind::Date: return MakeDate(scope, depth);
    case Kind::Boolean: return MakeCondition(scope, depth);
  }
  return Literal(kind);
}

// When aggregates are allowed, an aggregate comes first at odds of 1 in 2 at the top and 1 in 4
// below it. At kMaxDepth, or by 1 in 3, a leaf is returned: a column 3 times in 4 when one exists,
// else a literal. Otherwise one of 22 forms is drawn, with its operands at depth + 1.
Expr Generator::MakeNumber(const Scope& scope, int depth) {
  const Kind N = Kind::Number;
  if (scope.aggregates && random_.OneIn(depth == 0 ? 2 : 4)) return MakeAggregate(N, scope, depth);
  if (depth >= kMaxDepth || random_.OneIn(3)) {
    if (!random_.OneIn(4))
      if (auto column = ColumnOf(N, scope)) return *column;
    return Literal(N);
  }
  // Each lambda call draws a fresh operand, so number(), number() yields two independent
  // subexpressions.
  const int d = depth + 1;
  auto number = [&] { return MakeNumber(scope, d); };
  auto text = [&] { return MakeText(scope, d); };
  auto date = [&] { return MakeDate(scope, d); };
  switch (random_.Below(22)) {
    // Expr::Of places its text pieces around and between its operands: {"", " + ", ""} with a and
    // b reads "a + b".
    case 0: return Expr::Of(N, {"", " + ", ""}, {number(), number()});
    case 1: return Expr::Of(N, {"", " - ", ""}, {number(), number()});
    // The multiplier is 0 to 3, so nested products stay small.
    case 2: return Expr::Of(N, {"", " * ", ""}, {number(), SmallWhole()});
    // Divisors come from a fixed list of nonzero constants, so this case never divides by zero.
    case 3: return Expr::Of(N, {"", " / ", ""}, {number(), Expr::Leaf(N, random_.Pick({"2", "4", "0.5", "-3"}))});
    case 4: return Expr::Of(N, {"", " \\ ", ""}, {number(), Expr::Leaf(N, random_.Pick({"2", "3", "-2"}))});
    case 5: return Expr::Of(N, {"", " Mod ", ""}, {number(), Expr::Leaf(N, random_.Pick({"2", "3", "-4"}))});
    case 6: return Expr::Of(N, {"-(", ")"}, {number()});
    case 7: {
      const std::string f = random_.Pick({"Abs", "Int", "Fix", "Sgn", "Round", "CDbl", "CCur"});
      return Expr::Of(N, {f + "(", ")"}, {number()});
    }
    case 8: return Expr::Of(N, {"Round(", ", " + std::to_string(random_.Between(0, 2)) + ")"}, {number()});
    case 9: return Expr::Of(N, {"Len(", ")"}, {text()});
    case 10:
      return Expr::Of(N, {"InStr(", ", " + Quoted(random_.Pick({"a", "b", "É", " ", ""}), '\'') + ")"}, {text()});
    case 11: {
      const std::string f = random_.Pick({"Year", "Month", "Day", "Hour", "Minute", "Weekday"});
      return Expr::Of(N, {f + "(", ")"}, {date()});
    }
    // Pick<std::string> yields a std::string, so the unit can be joined with + to the string
    // literals around it.
    case 12: return Expr::Of(N, {"DatePart('" + random_.Pick<std::string>({"yyyy", "q", "m", "d", "ww", "h"}) + "', ", ")"}, {date()});
    case 13:
      return Expr::Of(N, {"DateDiff('" + random_.Pick<std::string>({"d", "m", "yyyy", "h"}) + "', ", ", ", ")"}, {date(), date()});
    case 14: return Expr::Of(N, {"Val(", ")"}, {text()});
    // The pieces "IIf(", ", ", ", ", ")" around three operands give IIf(c, a, b).
    case 15: return Expr::Of(N, {"IIf(", ", ", ", ", ")"}, {MakeCondition(scope, d), number(), number()});
    case 16: return Expr::Of(N, {"Nz(", ", ", ")"}, {number(), number()});
    case 17:
      // The trailing True pair means the second number is chosen whenever the condition is not
      // true.
      return Expr::Of(N, {"Switch(", ", ", ", True, ", ")"}, {MakeCondition(scope, d), number(), number()});
    case 18: return Expr::Of(N, {"Choose(", ", ", ", ", ")"}, {Expr::Leaf(N, random_.Pick({"1", "2", "3"})), number(), number()});
    case 19:
      // Grouped lists get no scalar subquery, and a plain number at the next depth is drawn
      // instead.
      if (!scope.groupKeys) return MakeScalarSubquery(N, scope, d);
      return number();
    // SmallWhole squared, so at most 9.
    case 20: return Expr::Of(N, {"", " ^ 2"}, {SmallWhole()});
    // The default covers draw 21. Abs keeps the argument of Sqr nonnegative.
    default: return Expr::Of(N, {"Sqr(Abs(", "))"}, {number()});
  }
}

// Follows the layout of MakeNumber, but aggregates come at 1 in 3 at the top and 1 in 6 below, and
// there are 18 forms.
Expr Generator::MakeText(const Scope& scope, int depth) {
  const Kind T = Kind::Text;
  if (scope.aggregates && random_.OneIn(depth == 0 ? 3 : 6)) return MakeAggregate(T, scope, depth);
  if (depth >= kMaxDepth || random_.OneIn(3)) {
    if (!random_.OneIn(4))
      if (auto column = ColumnOf(T, scope)) return *column;
    return Literal(T);
  }
  const int d = depth + 1;
  auto text = [&] { return MakeText(scope, d); };
  switch (random_.Below(18)) {
    case 0: {
      const std::string f = random_.Pick({"UCase", "LCase", "Trim", "LTrim", "RTrim", "StrReverse"});
      return Expr::Of(T, {f + "(", ")"}, {text()});
    }
    case 1: return Expr::Of(T, {"Left(", ", " + std::to_string(random_.Between(0, 3)) + ")"}, {text()});
    case 2: return Expr::Of(T, {"Right(", ", " + std::to_string(random_.Between(0, 3)) + ")"}, {text()});
    case 3: return Expr::Of(T, {"Mid(", ", " + std::to_string(random_.Between(1, 3)) + ")"}, {text()});
    case 4:
      return Expr::Of(T, {"Mid(", ", " + std::to_string(random_.Between(1, 3)) + ", " + std::to_string(random_.Between(0, 2)) + ")"},
                      {text()});
    // The right operand of & is a number 1 in 3 times. Case 6 joins two texts with + instead.
    case 5: return Expr::Of(T, {"", " & ", ""}, {text(), MakeExpr(random_.OneIn(3) ? Kind::Number : T, scope, d)});
    case 6: return Expr::Of(T, {"", " + ", ""}, {text(), text()});
    case 7: return Expr::Of(T, {"Replace(", ", 'a', 'x')"}, {text()});
    case 8: return Expr::Of(T, {"CStr(", ")"}, {MakeNumber(scope, d)});
    case 9: return Expr::Of(T, {"Str(", ")"}, {MakeNumber(scope, d)});
    case 10: {
      const std::string format = random_.Pick({"0.00", "Fixed", "Standard", "General Number", "Percent", "#,##0"});
      return Expr::Of(T, {"Format(", ", '" + format + "')"}, {MakeNumber(scope, d)});
    }
    case 11: {
      const std::string format = random_.Pick({"yyyy-mm-dd", "Short Date", "Long Date", "mmm d", "hh:nn", "General Date"});
      return Expr::Of(T, {"Format(", ", '" + format + "')"}, {MakeDate(scope, d)});
    }
    case 12: return Expr::Of(T, {"IIf(", ", ", ", ", ")"}, {MakeCondition(scope, d), text(), text()});
    case 13: return Expr::Of(T, {"Nz(", ", 'z')"}, {text()});
    // Returned as a finished leaf. The count runs from 0 to 3, so the result can be empty.
    case 14: return Expr::Leaf(T, "String(" + std::to_string(random_.Between(0, 3)) + ", '" + random_.Pick({"x", "é", "A"}) + "')", false);
    // Month numbers 1 to 12, the range MonthName accepts.
    case 15: return Expr::Of(T, {"MonthName(", ")"}, {Expr::Leaf(Kind::Number, std::to_string(random_.Between(1, 12)))});
    case 16:
      if (!scope.groupKeys) return MakeScalarSubquery(T, scope, d);
      return text();
    default: return Expr::Of(T, {"Hex(", ")"}, {SmallWhole()});
  }
}

// A leaf comes at odds of 1 in 2, more often than for numbers and texts, and only 6 forms follow.
Expr Generator::MakeDate(const Scope& scope, int depth) {
  const Kind D = Kind::Date;
  if (scope.aggregates && random_.OneIn(depth == 0 ? 3 : 6)) return MakeAggregate(D, scope, depth);
  if (depth >= kMaxDepth || random_.OneIn(2)) {
    if (!random_.OneIn(4))
      if (auto column = ColumnOf(D, scope)) return *column;
    return Literal(D);
  }
  const int d = depth + 1;
  switch (random_.Below(6)) {
    case 0:
      return Expr::Of(D, {"DateAdd('" + random_.Pick<std::string>({"d", "m", "yyyy", "h", "ww"}) + "', " +
                              std::to_string(random_.Between(-3, 3)) + ", ",
                          ")"},
                      {MakeDate(scope, d)});
    // Adding a whole number to a date moves it by that many days.
    case 1: return Expr::Of(D, {"", " + " + std::to_string(random_.Between(0, 3))}, {MakeDate(scope, d)});
    case 2:
      // The year is 2000 to 2003 and the month 1 to 13. DateSerial rolls month 13 into January of
      // the next year.
      return Expr::Of(D, {"DateSerial(2000 + ", ", " + std::to_string(random_.Between(1, 13)) + ", 1)"}, {SmallWhole()});
    case 3: return Expr::Of(D, {"IIf(", ", ", ", ", ")"}, {MakeCondition(scope, d), MakeDate(scope, d), MakeDate(scope, d)});
    case 4: return Expr::Of(D, {"Nz(", ", #1/1/2000#)"}, {MakeDate(scope, d)});
    // The default covers draw 5: a fixed converted date as a finished leaf.
    default: return Expr::Leaf(D, random_.Pick({"CDate('1/2/2003')", "CDate('2004-02-29 10:00:00')", "DateValue('7/4/2024')"}), false);
  }
}

// Builds an aggregate call of the given kind and marks it as an aggregate. For Number the choices
// are Count(*), Count, Count(DISTINCT), Sum, the statistical functions, Min and Max. Text and Date
// get only Min or Max.
Expr Generator::MakeAggregate(Kind kind, const Scope& scope, int depth) {
  // Inside the aggregate: the rows' columns, not the grouping keys, no
  // aggregate again, and no column of an enclosing query (which would make
  // it that query's aggregate).
  Scope inner = scope;
  inner.groupKeys = nullptr;
  inner.aggregates = false;
  inner.outer = nullptr;
  // Operands start at least at kMaxDepth - 1. From depth 0, d = max(1, 2) = 2, so the argument has
  // at most one operator above its leaves.
  const int d = std::max(depth + 1, kMaxDepth - 1);
  Expr e;
  if (kind == Kind::Number) {
    switch (random_.Below(9)) {
      case 0: e = Expr::Leaf(kind, "Count(*)", false); break;
      // Count of an expression of any kind, including a Boolean condition.
      case 1: e = Expr::Of(kind, {"Count(", ")"}, {MakeExpr(AnyKind(random_), inner, d)}); break;
      case 2: {
        // Counted as the statement compares them (texts without regard to case).
        const auto column = ColumnOf(random_.Pick({Kind::Number, Kind::Text}), inner);
        // Falls back to Count(*) when inner has no column of the drawn kind.
        e = column ? Expr::Of(kind, {"Count(DISTINCT ", ")"}, {*column}) : Expr::Leaf(kind, "Count(*)", false);
        break;
      }
      case 3:
      case 4: {
        Expr arg = MakeNumber(inner, d);
        // Exact needs a non-approximate argument, a whole-number column in inner and a 1 in 2
        // draw. The next line calls ColumnOf again, so the summed column is a fresh draw among
        // whole columns.
        const bool exact = !arg.approximate && ColumnOf(Kind::Number, inner, true).has_value() && random_.OneIn(2);
        if (exact) arg = *ColumnOf(Kind::Number, inner, true);
        e = Expr::Of(kind, {"Sum(", ")"}, {arg});
        // A sum of whole numbers is exact; any other may differ in its last bits.
        e.MarkApproximate(!exact);
        break;
      }
      case 5:
        e = Expr::Of(kind, {random_.Pick<std::string>({"Avg(", "StDev(", "Var(", "StDevP(", "VarP("}), ")"},
                     {MakeNumber(inner, d)});
        // Averages and variances are always flagged approximate.
        e.MarkApproximate(true);
        break;
      // The default covers draws 6 to 8, so Min or Max takes 3 of the 9 draws.
      default: e = Expr::Of(kind, {random_.OneIn(2) ? "Min(" : "Max(", ")"}, {MakeNumber(inner, d)}); break;
    }
  } else {
    // Text and Date aggregates keep the argument's kind.
    e = Expr::Of(kind, {random_.OneIn(2) ? "Min(" : "Max(", ")"}, {MakeExpr(kind, inner, d)});
  }
  e.MarkAggregate();
  return e;
}

// ---------------------------------------------------------------- conditions

Expr Generator::MakeComparison(const Scope& scope, int depth) {
  // Operands are Number 2 times in 5, Text 2 in 5 and Date 1 in 5, built one level below depth.
  const int d = depth + 1;
  Kind kind = random_.Pick({Kind::Number, Kind::Number, Kind::Text, Kind::Text, Kind::Date});
  Expr a = MakeExpr(kind, scope, d);
  // Now and then a text against a number: the dialect converts.
  const Kind other = random_.OneIn(20) ? (kind == Kind::Text ? Kind::Number : Kind::Text) : kind;
  Expr b = MakeExpr(other, scope, d);
  return Expr::Of(Kind::Boolean, {"", std::string(random_.Pick(std::span<const std::string_view>(kComparisons))), ""},
                  {a, b});
}

// At kMaxDepth this returns a Boolean column 1 in 3 times, else a comparison whose operands sit
// past kMaxDepth and so are leaves. Below that, 20 draws are split among forms, and comparisons
// take draws 0 to 2 and 18 to 19, so 5 in 20.
Expr Generator::MakeCondition(const Scope& scope, int depth) {
  const Kind B = Kind::Boolean;
  const int d = depth + 1;
  if (depth >= kMaxDepth) {
    if (random_.OneIn(3))
      if (auto column = ColumnOf(B, scope)) return *column;
    return MakeComparison(scope, depth);
  }
  switch (random_.Below(20)) {
    case 0:
    case 1:
    case 2: return MakeComparison(scope, depth);
    // Both sides are parenthesised, so operator precedence cannot regroup the generated tree.
    case 3: return Expr::Of(B, {"(", ") AND (", ")"}, {MakeCondition(scope, d), MakeCondition(scope, d)});
    case 4: return Expr::Of(B, {"(", ") OR (", ")"}, {MakeCondition(scope, d), MakeCondition(scope, d)});
    case 5: return Expr::Of(B, {"NOT (", ")"}, {MakeCondition(scope, d)});
    case 6: {
      const std::string op = random_.Pick({") Xor (", ") Eqv (", ") Imp ("});
      return Expr::Of(B, {"(", op, ")"}, {MakeCondition(scope, d), MakeCondition(scope, d)});
    }
    case 7: {
      const Kind kind = AnyKind(random_);
      return Expr::Of(B, {"", random_.OneIn(2) ? " IS NULL" : " IS NOT NULL"}, {MakeExpr(kind, scope, d)});
    }
    case 8: {
      const Kind kind = random_.Pick({Kind::Number, Kind::Text, Kind::Date});
      // Both bounds are independent literals, so the lower one may exceed the upper.
      return Expr::Of(B, {"", random_.OneIn(3) ? " NOT BETWEEN " : " BETWEEN ", " AND ", ""},
                      {MakeExpr(kind, scope, d), Literal(kind), Literal(kind)});
    }
    case 9: {
      const Kind kind = random_.Pick({Kind::Number, Kind::Text, Kind::Date});
      // A piece is added for each literal, a comma or the closing parenthesis. With n = 2 this
      // gives "x IN (1, 2)".
      std::vector<std::string> text{"", random_.OneIn(3) ? " NOT IN (" : " IN ("};
      std::vector<Expr> args{MakeExpr(kind, scope, d)};
      const int n = random_.Between(1, 4);
      for (int i = 0; i < n; ++i) {
        args.push_back(Literal(kind));
        text.push_back(i + 1 < n ? ", " : ")");
      }
      return Expr::Of(B, text, args);
    }
    case 10: {
      // An Or of equalities of one column with constants (or an And of
      // inequalities), which the driver may fold into one IN list.
      const Kind kind = random_.Pick({Kind::Number, Kind::Text});
      const auto column = ColumnOf(kind, scope);
      if (!column) return MakeComparison(scope, depth);
      const bool any = random_.OneIn(2);
      std::vector<std::string> text{"("};
      std::vector<Expr> args;
      // Every term reuses the same column. With n = 3 and any set, the result reads (c = 1) OR (c
      // = 5) OR (c = 7).
      const int n = random_.Between(2, 4);
      for (int i = 0; i < n; ++i) {
        args.push_back(Expr::Of(B, {"", any ? " = " : " <> ", ""}, {*column, Literal(kind)}));
        text.push_back(i + 1 < n ? (any ? ") OR (" : ") AND (") : ")");
      }
      return Expr::Of(B, text, args);
    }
    case 11: {
      const std::string pattern(random_.Pick(std::span<const std::string_view>(kLikePatterns)));
      return Expr::Of(B, {"", std::string(random_.OneIn(4) ? " NOT LIKE " : " LIKE ") + Quoted(pattern, '\'')},
                      {MakeText(scope, d)});
    }
    case 12:
    case 13:
      // Grouped scopes get no subquery condition, and a comparison is drawn instead.
      if (scope.groupKeys) return MakeComparison(scope, depth);
      return MakeSubqueryCondition(scope, d);
    case 14:
      // Uses a Boolean literal when no Boolean column is visible.
      if (auto column = ColumnOf(B, scope)) return *column;
      return Literal(B);
    case 15: return Expr::Of(B, {"IsNull(", ")"}, {MakeExpr(AnyKind(random_), scope, d)});
    case 16: return Expr::Of(B, {random_.OneIn(2) ? "IsNumeric(" : "IsDate(", ")"}, {MakeText(scope, d)});
    case 17: return Literal(B);
    default: return MakeComparison(scope, depth);
  }
}

Expr Generator::MakeSubqueryCondition(const Scope& scope, int depth) {
  const Kind B = Kind::Boolean;
  // Draw 0 gives EXISTS, draw 1 gives IN and draws 2 and 3 give a quantified comparison.
  switch (random_.Below(4)) {
    case 0: {
      // EXISTS, nearly always correlated.
      Scope inner;
      inner.outer = &scope;
      FromNode from = MakeFrom(inner, random_.OneIn(4) ? 2 : 1, depth + 1);
      // Run once per row of the query around it: kept small.
      if (Combinations(from) > 2000) {
        inner.columns.clear();
        from = MakeFrom(inner, 1, depth + 1);
      }
      std::string sql = "SELECT * FROM " + from.Sql();
      // Inner columns come first, then the enclosing query's, so the WHERE can name an outer
      // column directly.
      Scope both = inner;
      both.columns.insert(both.columns.end(), scope.columns.begin(), scope.columns.end());
      sql += " WHERE " + MakeCondition(both, std::max(depth + 1, kMaxDepth - 1)).Sql();
      return Expr::Leaf(B, std::string(random_.OneIn(3) ? "NOT " : "") + "EXISTS (" + sql + ")", false);
    }
    case 1: {
      const Kind kind = random_.Pick({Kind::Number, Kind::Text, Kind::Date});
      // MakeColumnSubquery returns a bare SELECT, and the parentheses come from the surrounding
      // pieces.
      return Expr::Of(B, {"", std::string(random_.OneIn(3) ? " NOT IN (" : " IN (") + MakeColumnSubquery(kind, scope, depth) + ")"},
                      {MakeExpr(kind, scope, depth + 1)});
    }
    default: {
      const Kind kind = random_.Pick({Kind::Number, Kind::Text, Kind::Date});
      const std::string quantifier = random_.Pick({" ANY (", " SOME (", " ALL ("});
      // substr(0, 3) drops the trailing space of two-character operators, so " <= " becomes " <="
      // before " ALL (". One-character operators keep theirs, giving " =  ANY (".
      return Expr::Of(B, {"", std::string(random_.Pick(std::span<const std::string_view>(kComparisons))).substr(0, 3) +
                                  quantifier + MakeColumnSubquery(kind, scope, depth) + ")"},
                      {MakeExpr(kind, scope, depth + 1)});
    }
  }
}

// A one-table, one-column SELECT whose scope has the caller's scope as outer, so ColumnOf may pick
// a correlated column.
std::string Generator::MakeColumnSubquery(Kind kind, const Scope& outer, int depth) {
  Scope inner;
  inner.outer = &outer;
  FromNode from = MakeFrom(inner, 1, depth + 1);
  // value_or receives Literal(kind) already evaluated, so a literal is drawn from random_ even
  // when a column is found.
  Expr item = ColumnOf(kind, inner).value_or(Literal(kind));
  // 1 in 3 times the item is replaced by an expression one level above the leaves.
  if (random_.OneIn(3)) item = MakeExpr(kind, inner, kMaxDepth - 1);
  std::string sql = std::string(random_.OneIn(5) ? "SELECT DISTINCT " : "SELECT ") + item.Sql() + " FROM " + from.Sql();
  if (random_.OneIn(2)) sql += " WHERE " + MakeCondition(inner, kMaxDepth - 1).Sql();
  return sql;
}

// The item is an aggregate with no GROUP BY, so the subquery returns one row.
Expr Generator::MakeScalarSubquery(Kind kind, const Scope& scope, int depth) {
  Scope inner;
  inner.outer = &scope;
  FromNode from = MakeFrom(inner, 1, depth + 1);
  inner.aggregates = true;
  Expr item = MakeAggregate(kind, inner, kMaxDepth - 1);
  std::string sql = "(SELECT " + item.Sql() + " FROM " + from.Sql();
  // The WHERE is built with aggregates off, so none appears there.
  inner.aggregates = false;
  if (random_.OneIn(2)) sql += " WHERE " + MakeCondition(inner, kMaxDepth - 1).Sql();
  Expr e = Expr::Leaf(kind, sql + ")", false);
  // The subquery is approximate when its aggregate is, as with Avg.
  e.MarkApproximate(item.approximate);
  return e;
}

// ---------------------------------------------------------------- FROM

FromNode Generator::MakeTableInstance(Scope& scope, int depth) {
  // Adds one FROM entry, a base table or a derived table, and appends the columns it makes visible
  // to scope.
  FromNode node;
  // A derived table now and then, never one inside another.
  if (depth <= 1 && !inDerived_ && random_.OneIn(8)) {
    inDerived_ = true;
    // The derived core has no outer scope, so it is never correlated, and it gets no TOP.
    Core core = MakeCore(nullptr, nullptr, false);
    node.shape = FromNode::Shape::Derived;
    node.alias = NewAlias();
    node.derivedSql = core.Sql();
    // The estimate used by Combinations is 50 for an aggregated core, otherwise the product of its
    // FROM.
    double rows = core.Aggregates() ? 50 : Combinations(*core.from);
    auto approximate = [](const Core& c) {
      return std::any_of(c.items.begin(), c.items.end(), [](const SelectItem& item) { return item.expr.approximate; });
    };
    node.approximate = approximate(core);
    // Now and then a UNION: its first member names the columns.
    if (random_.OneIn(3) && core.items[0].expr.Sql() != "*") {
      for (size_t i = 0; i < core.items.size(); ++i)
        if (core.items[i].alias.empty()) core.items[i].alias = "c" + std::to_string(i + 1);
      node.derivedSql = core.Sql();
      // The second member is built with the first member's kinds, so the columns line up.
      const Core other = MakeCore(nullptr, &core.kinds, false);
      node.derivedSql += std::string(random_.OneIn(2) ? " UNION ALL " : " UNION ") + other.Sql();
      rows += other.Aggregates() ? 50 : Combinations(*other.from);
      // A column is approximate where either member's is.
      for (size_t i = 0; i < core.items.size() && i < other.items.size(); ++i)
        if (other.items[i].expr.approximate) core.items[i].expr.MarkApproximate(true);
      // When the widths differ, one approximate column in the second member marks every column
      // approximate.
      if (approximate(other) && other.items.size() != core.items.size())
        for (SelectItem& item : core.items) item.expr.MarkApproximate(true);
      node.approximate = node.approximate || approximate(other);
      // A Boolean column beside a number (an aggregate stands for a Boolean) is a number.
      for (size_t i = 0; i < core.items.size() && i < other.kinds.size(); ++i)
        if (other.kinds[i] != core.items[i].expr.kind) core.items[i].expr.kind = Kind::Number;
    }
    inDerived_ = false;
    // Stored by alias so Combinations can find the estimate.
    derivedRows_[node.alias] = rows;
    // Its columns are its output names, which are known when every item has an alias.
    for (size_t i = 0; i < core.items.size(); ++i) {
      if (core.items[i].alias.empty()) continue;
      VisibleColumn c;
      c.qualifier = node.alias;
      c.name = core.items[i].alias;
      c.kind = core.items[i].expr.kind;
      c.approximate = core.items[i].expr.approximate;
      scope.columns.push_back(c);
    }
    return node;
  }
  const TestTable& table = random_.Pick(database_);
  node.table = table.name;
  // A table named without an alias is qualified by its name: once a statement.
  node.alias = random_.OneIn(4) && bareTables_.insert(table.name).second ? "" : NewAlias();
  for (const TestColumn& column : table.columns) {
    VisibleColumn c;
    c.qualifier = node.alias.empty() ? table.name : node.alias;
    c.name = column.name;
    c.kind = column.type->kind;
    c.whole = column.type->whole;
    // Only double and single ADO types count as floating.
    c.floating = column.type->adoType == adDouble || column.type->adoType == adSingle;
    scope.columns.push_back(c);
  }
  return node;
}

// With two or more tables this builds a join tree, giving the left side 1 to tables - 1 of them.
// Each side draws into its own scope copy with columns cleared, so the ON key can tell left
// columns from right. The outer scope and grouping settings are kept.
FromNode Generator::MakeFrom(Scope& scope, int tables, int depth) {
  if (tables <= 1) return MakeTableInstance(scope, depth);
  const int leftTables = random_.Between(1, tables - 1);
  Scope leftScope = scope, rightScope = scope;
  leftScope.columns.clear();
  rightScope.columns.clear();
  FromNode left = MakeFrom(leftScope, leftTables, depth);
  FromNode right = MakeFrom(rightScope, tables - leftTables, depth);
  FromNode join;
  join.shape = FromNode::Shape::Join;
  // INNER JOIN is listed twice. A "," joins with no ON clause.
  join.join = random_.Pick({"INNER JOIN", "INNER JOIN", "LEFT JOIN", "LEFT OUTER JOIN", "RIGHT JOIN", "FULL OUTER JOIN", ","});
  Scope both = scope;
  both.columns = leftScope.columns;
  both.columns.insert(both.columns.end(), rightScope.columns.begin(), rightScope.columns.end());
  if (join.join != ",") {
    // Mostly an equality of keys, now and then anything.
    std::optional<Expr> key;
    const Kind kind = random_.Pick({Kind::Number, Kind::Number, Kind::Number, Kind::Text, Kind::Date});
    Scope l = both, r = both;
    l.columns = leftScope.columns;
    r.columns = rightScope.columns;
    // outer is cleared so the key compares only this join's own columns.
    l.outer = r.outer = nullptr;
    const auto a = ColumnOf(kind, l);
    const auto b = ColumnOf(kind, r);
    // 5 times in 6 a key comparison is used when both sides have a column of the kind. 1 in 8 of
    // these use < instead of =, and 1 in 5 get a further condition ANDed on.
    if (a && b && !random_.OneIn(6)) {
      key = Expr::Of(Kind::Boolean, {"", random_.OneIn(8) ? " < " : " = ", ""}, {*a, *b});
      if (random_.OneIn(5)) key = Expr::Of(Kind::Boolean, {"", " AND ", ""}, {*key, MakeCondition(both, kMaxDepth - 1)});
    } else {
      // Otherwise any condition over both sides, which keeps the outer scope and so may correlate.
      key = MakeCondition(both, kMaxDepth - 1);
    }
    join.on = key;
  }
  join.sides.push_back(std::move(left));
  join.sides.push_back(std::move(right));
  // The caller's scope gains the left columns followed by the right ones.
  scope.columns.insert(scope.columns.end(), both.columns.begin(), both.columns.end());
  return join;
}

// ---------------------------------------------------------------- SELECT

double Generator::Combinations(const FromNode& node) const {
  // A table counts its rows, and an empty or unknown one counts as 1. A derived table counts its
  // recorded estimate, or kMostCombinations when none is recorded. A join multiplies its sides:
  // 300 × 200 = 60000, over the 40000 limit.
  switch (node.shape) {
    case FromNode::Shape::Table:
      for (const TestTable& t : database_)
        if (t.name == node.table) return std::max<double>(1, static_cast<double>(t.rows.size()));
      return 1;
    case FromNode::Shape::Derived: {
      const auto it = derivedRows_.find(node.alias);
      return it == derivedRows_.end() ? kMostCombinations : it->second;
    }
    case FromNode::Shape::Join: return Combinations(node.sides[0]) * Combinations(node.sides[1]);
  }
  return 1;
}

// Builds one SELECT core: FROM, WHERE, GROUP BY, list, HAVING, quantifier and TOP. kinds records
// each output column's kind for unions and derived tables. wanted fixes the number and kinds of
// the columns.
Core Generator::MakeCore(const Scope* outer, const std::vector<Kind>* wanted, bool allowTop) {
  Core core;
  Scope scope;
  scope.outer = outer;
  // Joins of big tables without a key would make more rows than the run can
  // hold: a FROM of too many combinations is drawn again, smaller.
  int tables = random_.Pick({1, 1, 2, 2, 2, 3});
  for (;;) {
    Scope drawn = scope;
    // A rejected draw gives back its aliases. It was made into the copy drawn, so its columns
    // never reach scope.
    const int derivedBefore = aliases_;
    core.from = MakeFrom(drawn, tables, 1);
    // A single table cannot be reduced further, so it is kept even over the limit.
    if (tables == 1 || Combinations(*core.from) <= kMostCombinations) {
      scope = drawn;
      break;
    }
    aliases_ = derivedBefore;
    --tables;
  }
  core.visible = scope.columns;

  // A grouped core gets a WHERE 30% of the time, an ungrouped one 60%.
  const bool grouped = random_.Percent(30);
  if (random_.Percent(grouped ? 30 : 60)) core.where = MakeCondition(scope, 0);
  if (grouped) {
    // With 0 keys the core aggregates its whole FROM with no GROUP BY.
    const int keys = random_.Between(0, 2);
    for (int i = 0; i < keys; ++i) {
      const Kind kind = random_.Pick({Kind::Number, Kind::Text, Kind::Text, Kind::Date, Kind::Boolean});
      std::optional<Expr> key = ColumnOf(kind, scope);
      // A Boolean key that is not a column is built as a Number expression.
      if (!key || random_.OneIn(4)) key = MakeExpr(kind == Kind::Boolean ? Kind::Number : kind, scope, 2);
      core.groupBy.push_back(*key);
    }
  }
  // listScope sees only the grouping keys and allows aggregates. WHERE and the keys above used the
  // plain scope.
  Scope listScope = scope;
  if (grouped) {
    listScope.groupKeys = &core.groupBy;
    listScope.aggregates = true;
  }
  const int columns = wanted ? static_cast<int>(wanted->size()) : random_.Between(1, 4);
  // A * list occurs only in ungrouped cores with no wanted kinds, and its kinds are those of every
  // visible column.
  if (!wanted && !grouped && random_.OneIn(12)) {
    core.items.push_back({Expr::Leaf(Kind::Number, "*"), ""});
    for (const VisibleColumn& c : scope.columns) core.kinds.push_back(c.kind);
  } else {
    for (int i = 0; i < columns; ++i) {
      const Kind kind = wanted ? (*wanted)[static_cast<size_t>(i)] : AnyKind(random_);
      Expr e;
      // Item i repeats grouping key i 1 time in 2 when the kinds match. Otherwise a grouped core
      // takes an aggregate 3 times in 4, building a Boolean one as a Number.
      if (grouped && i < static_cast<int>(core.groupBy.size()) && core.groupBy[static_cast<size_t>(i)].kind == kind &&
          random_.OneIn(2))
        e = core.groupBy[static_cast<size_t>(i)];
      else if (grouped && !random_.OneIn(4))
        e = MakeAggregate(kind == Kind::Boolean ? Kind::Number : kind, listScope, 0);
      else
        e = MakeExpr(kind, listScope, 0);
      // A Boolean aggregate does not exist: the column is a number then.
      core.kinds.push_back(e.kind);
      // Half the items are named c1, c2, ... by position.
      core.items.push_back({e, random_.OneIn(2) ? "c" + std::to_string(i + 1) : ""});
    }
  }
  if (grouped && random_.OneIn(3)) core.having = MakeCondition(listScope, 0);
  if (random_.OneIn(7)) core.quantifier = random_.OneIn(4) ? "DISTINCTROW" : "DISTINCT";
  // TOP takes one of five counts, with a second flag drawn 1 in 4.
  if (allowTop && random_.OneIn(10)) core.top = Top{random_.Pick({1, 2, 3, 5, 10}), random_.OneIn(4)};
  return core;
}

// Starts a statement with fresh aliases and bare-table tracking. 1 in 6 times it becomes a UNION
// with 1 more core, or 2 when a 1 in 4 draw succeeds, each with its own unionAll flag.
Statement Generator::MakeStatement() {
  Statement s;
  aliases_ = 0;
  bareTables_.clear();
  Core first = MakeCore(nullptr, nullptr, true);
  s.cores.push_back(std::move(first));
  if (random_.OneIn(6)) {
    // Copied, because push_back into s.cores may reallocate, and a pointer into s.cores[0] would
    // then dangle.
    const std::vector<Kind> kinds = s.cores[0].kinds;
    const int more = random_.OneIn(4) ? 2 : 1;
    for (int i = 0; i < more; ++i) {
      s.unionAll.push_back(random_.OneIn(2));
      s.cores.push_back(MakeCore(nullptr, &kinds, false));
      // A member whose list came out otherwise (a *) keeps the union's width all the same.
    }
  }
  const int width = static_cast<int>(s.cores[0].kinds.size());
  // 45% of statements get 1 to 3 ORDER BY keys, never more than the first core's width.
  if (width > 0 && random_.Percent(45)) {
    const int keys = random_.Between(1, std::min(width, 3));
    for (int i = 0; i < keys; ++i) {
      OrderKey key;
      key.descending = random_.OneIn(3);
      // An expression key is allowed only for a single core with no aggregates or quantifier,
      // built over its FROM's columns. Other keys are positions from 1 to width.
      if (s.cores.size() == 1 && !s.cores[0].Aggregates() && s.cores[0].quantifier.empty() && random_.OneIn(3)) {
        Scope scope;
        scope.columns = s.cores[0].visible;
        key.expr = MakeExpr(random_.Pick({Kind::Number, Kind::Text, Kind::Date}), scope, 1);
      } else {
        key.position = random_.Between(1, width);
      }
      s.orderBy.push_back(key);
    }
  }
  // Which rows a TOP keeps is settled only by an ORDER BY of its own SELECT.
  if (s.cores[0].top && (s.cores.size() > 1 || s.orderBy.empty())) s.cores[0].top.reset();
  return s;
}

// Builds one grouped core plus a Crosstab holding the value aggregate, the pivot and optional
// listed headings.
Statement Generator::MakeCrosstab() {
  Statement s;
  aliases_ = 0;
  bareTables_.clear();
  Core core;
  Scope scope;
  // 1 table 2 times in 3, 2 tables otherwise. A rejected draw is simply discarded.
  int tables = random_.Pick({1, 1, 2});
  for (;;) {
    Scope drawn;
    core.from = MakeFrom(drawn, tables, 1);
    if (tables == 1 || Combinations(*core.from) <= kMostCombinations) {
      scope = drawn;
      break;
    }
    --tables;
  }
  core.visible = scope.columns;
  if (random_.OneIn(2)) core.where = MakeCondition(scope, 1);
  // The row headings: one or two grouped columns (or expressions), each in the list.
  const int keys = random_.Pick({1, 1, 2});
  for (int i = 0; i < keys; ++i) {
    const Kind kind = random_.Pick({Kind::Number, Kind::Text, Kind::Text, Kind::Date});
    // The literal is drawn before value_or, even when a column is found.
    Expr key = ColumnOf(kind, scope).value_or(Literal(kind));
    if (random_.OneIn(5)) key = MakeExpr(kind, scope, 2);
    core.groupBy.push_back(key);
    core.items.push_back({key, random_.OneIn(2) ? "h" + std::to_string(i + 1) : ""});
    core.kinds.push_back(kind);
  }
  Scope listScope = scope;
  listScope.groupKeys = &core.groupBy;
  listScope.aggregates = true;
  // Now and then a row total beside the headings.
  if (random_.OneIn(5)) {
    core.items.push_back({MakeAggregate(Kind::Number, listScope, 0), "total"});
    core.kinds.push_back(Kind::Number);
  }
  if (random_.OneIn(8)) core.having = MakeCondition(listScope, 0);
  Crosstab crosstab;
  const Kind valueKind = random_.Pick({Kind::Number, Kind::Number, Kind::Number, Kind::Text, Kind::Date});
  crosstab.value = MakeAggregate(valueKind, listScope, 0);
  // 1 in 8 times the value is replaced by a Number aggregate wrapped in Nz(..., 0).
  if (random_.OneIn(8)) crosstab.value = Expr::Of(Kind::Number, {"Nz(", ", 0)"}, {MakeAggregate(Kind::Number, listScope, 0)});
  const Kind pivotKind = random_.Pick({Kind::Number, Kind::Text, Kind::Text, Kind::Date, Kind::Boolean});
  // Draw 0 tries Partition over a whole-number column in bins from 0 to 10, 1 to 4 wide. Without
  // one it falls through to the date pivots, then to the default. Draws 2 to 5 go straight to the
  // default.
  switch (random_.Below(6)) {
    case 0:
      if (auto number = ColumnOf(Kind::Number, scope, true)) {
        crosstab.pivot = Expr::Of(Kind::Text, {"Partition(", ", 0, 10, " + std::to_string(random_.Between(1, 4)) + ")"},
                                  {*number});
        break;
      }
      [[fallthrough]];
    case 1:
      if (auto date = ColumnOf(Kind::Date, scope)) {
        crosstab.pivot = random_.OneIn(2) ? Expr::Of(Kind::Text, {"Format(", ", 'yyyy-mm')"}, {*date})
                                          : Expr::Of(Kind::Number, {"Month(", ")"}, {*date});
        break;
      }
      [[fallthrough]];
    default:
      // A generated Boolean pivot expression is built as Text, but a Boolean column can still be
      // chosen.
      crosstab.pivot = ColumnOf(pivotKind, scope).value_or(MakeExpr(pivotKind == Kind::Boolean ? Kind::Text : pivotKind, scope, 2));
      break;
  }
  // 1 in 5 times there is a fixed list of 1 to 4 literal headings of the pivot's kind.
  if (random_.OneIn(5)) {
    const int n = random_.Between(1, 4);
    for (int i = 0; i < n; ++i) crosstab.listed.push_back(Literal(crosstab.pivot.kind == Kind::Boolean ? Kind::Boolean : crosstab.pivot.kind));
  }
  s.cores.push_back(std::move(core));
  s.crosstab = std::move(crosstab);
  // 1 in 3 times an ORDER BY key is added with position 1 and a random direction.
  if (random_.OneIn(3)) s.orderBy.push_back(OrderKey{1, std::nullopt, random_.OneIn(2)});
  return s;
}

// A condition over the given columns at depth 1. When grouping keys are given, the scope behaves
// like a HAVING: only those keys are visible and aggregates are allowed.
Expr Generator::MakePredicate(const std::vector<VisibleColumn>& columns, const std::vector<Expr>* groupKeys) {
  Scope scope;
  scope.columns = columns;
  if (groupKeys) {
    scope.groupKeys = groupKeys;
    scope.aggregates = true;
  }
  return MakeCondition(scope, 1);
}

}  // namespace vendrel::tester
