/*
 * Compares query results held as rows of Variants. CompareValues sets a total order over values:
 * Null first, then numbers by value, dates by serial, texts by the driver's text order, and other
 * kinds by type number and exact key. The Strictly variants break ties between texts by byte
 * order. MultisetDifference sorts both sides with SortForPairing and pairs rows by position
 * through Alike, which can pass over the sign of zero, the case of texts or small floating
 * differences, as Likeness asks. DialectMultisetDifference and DistinctDifference pair rows by the
 * dialect's order instead. Each returns an empty string when the sides match, and otherwise a
 * message built with ShowRow.
 */
#include "results.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "vendrel/dataaccess/convert.h"
#include "vendrel/driver/text_order.h"

namespace vendrel::tester {

namespace {

// Boolean counts as a number, so it sorts among numbers rather than by kind.
bool IsNumber(const Variant& v) {
  switch (v.Type()) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::BigInt:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Boolean: return true;
    default: return false;
  }
}

// Exact for every whole number and currency, as doubles for the rest.
long double NumberOf(const Variant& v) {
  switch (v.Type()) {
    // Currency holds ten-thousandths, so scaled 12345 becomes 1.2345.
    case VarType::Currency: return static_cast<long double>(v.AsCurrency().scaled) / 10000.0L;
    case VarType::BigInt: return static_cast<long double>(v.AsBigInt());
    // True counts as -1, so in a comparison without floating values True sorts below False and
    // below 0.
    case VarType::Boolean: return v.AsBoolean() ? -1.0L : 0.0L;
    default: return static_cast<long double>(ToDouble(v));
  }
}

int Sign(long double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Approximate values: a sum that cancels to about zero keeps what is left of
// its addends' rounding, whose sign and size depend on the order of the rows
// (1e10 - 1e10 + 0.1 ...); values this close count as equal.
constexpr double kNearZero = 1e-6;

bool NearlyEqual(double x, double y) {
  // The tolerance is relative, with a floor of 1. For example, 1e10 and 1e10+5000 are within
  // 1e-6*1e10 = 1e4 and so are equal, and 0 and 5e-7 are within 1e-6 and so are equal.
  return x == y || std::fabs(x - y) <= kNearZero * std::max({1.0, std::fabs(x), std::fabs(y)});
}

// Text of one value for a key: its type, then its value to the bit.
std::string ExactKey(const Variant& v, bool approximate) {
  // The type number comes first, so values of different types never share a key, for example Long
  // 1 and Double 1.
  std::string key = std::to_string(static_cast<int>(v.Type())) + ":";
  switch (v.Type()) {
    case VarType::Null: return key;
    case VarType::Double:
    case VarType::Single: {
      const double d = v.Type() == VarType::Double ? v.AsDouble() : v.AsSingle();
      if (d == 0) return key + "0";  // both zeros together: told apart, where they must be, by Alike
      // Tiny remainders of cancelled sums all share the key of zero, whatever their sign.
      if (approximate && std::fabs(d) <= kNearZero) return key + "0";
      if (approximate && std::isfinite(d)) {
        char buf[40];
        // Six significant digits: 25 and 25.00003 both print as 2.50000e+01 and share a key.
        std::snprintf(buf, sizeof buf, "%.5e", d == 0 ? 0.0 : d);
        return key + buf;
      }
      // The bit pattern makes the key exact, so values that differ only in their last bit differ
      // here.
      return key + std::to_string(std::bit_cast<uint64_t>(d));
    }
    case VarType::Date: return key + std::to_string(std::bit_cast<uint64_t>(v.AsDate().serial));
    case VarType::String:
      if (approximate)
        if (const auto d = ParseNumber(v.AsString()); d && std::isfinite(*d)) {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.5e", *d == 0 ? 0.0 : *d);
          return key + "number " + buf;
        }
      return key + v.AsString();
    case VarType::Bytes: return key + std::string(v.AsBytes().begin(), v.AsBytes().end());
    default: return key + ToText(v);
  }
}

std::string RowKey(const Row& row, bool approximate) {
  std::string key;
  for (const Variant& v : row) {
    const std::string k = ExactKey(v, approximate);
    // Each part carries its length, so ("ab","c") and ("a","bc") get different keys.
    key += std::to_string(k.size()) + "|" + k;
  }
  return key;
}

bool IsZero(const Variant& v) {
  return (v.Type() == VarType::Double && v.AsDouble() == 0) || (v.Type() == VarType::Single && v.AsSingle() == 0);
}

bool Alike(const Variant& a, const Variant& b, Likeness likeness) {
  // Values of different types are never alike, even when they are numerically equal.
  if (a.Type() != b.Type()) return false;
  if (IsZero(a) && IsZero(b)) {
    const bool signA = a.Type() == VarType::Double ? std::signbit(a.AsDouble()) : std::signbit(a.AsSingle());
    const bool signB = b.Type() == VarType::Double ? std::signbit(b.AsDouble()) : std::signbit(b.AsSingle());
    // The two zeros match unless signedZero asks for equal signs.
    return !likeness.signedZero || signA == signB;
  }
  if (a.Type() == VarType::String && likeness.approximate) {
    // A floating sum that a function turned into text ("1.23E+18", Format's digits).
    const auto x = ParseNumber(a.AsString()), y = ParseNumber(b.AsString());
    if (x && y && std::isfinite(*x) && std::isfinite(*y)) return NearlyEqual(*x, *y);
  }
  // With anySpelling, texts match when the driver's text order holds them equal.
  if (likeness.anySpelling && a.Type() == VarType::String) return CompareValues(a, b) == 0;
  if (!likeness.approximate || (a.Type() != VarType::Double && a.Type() != VarType::Single))
    return ExactKey(a, false) == ExactKey(b, false);
  const double x = a.Type() == VarType::Double ? a.AsDouble() : a.AsSingle();
  const double y = b.Type() == VarType::Double ? b.AsDouble() : b.AsSingle();
  // NaN matches only NaN.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  // Variances of large numbers lose digits by cancellation, in an order the plan chooses.
  return NearlyEqual(x, y);
}

std::string Show(const Variant& v) {
  if (v.IsNull()) return "Null";
  // Texts are quoted so that '1' and 1 read differently in messages.
  if (v.Type() == VarType::String) return "'" + v.AsString() + "'";
  return ToRoundTripText(v);
}

std::string FirstDifference(const std::vector<Row>& a, const std::vector<Row>& b) {
  std::string why = "the rows differ (" + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " rows)";
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (CompareRowsStrictly(a[i], b[i]) != 0 || RowKey(a[i], false) != RowKey(b[i], false))
      return why + "; first: " + ShowRow(a[i]) + " against " + ShowRow(b[i]);
  if (a.size() > n) return why + "; first extra: " + ShowRow(a[n]);
  if (b.size() > n) return why + "; first missing: " + ShowRow(b[n]);
  return why;
}

}  // namespace

int CompareValues(const Variant& a, const Variant& b) {
  // Null sorts before every value, and two Nulls are equal.
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : a.IsNull() ? -1 : 1;
  if (IsNumber(a) && IsNumber(b)) {
    // As the dialect compares them: as doubles when either is one.
    const bool floating = a.Type() == VarType::Double || a.Type() == VarType::Single || b.Type() == VarType::Double ||
                          b.Type() == VarType::Single;
    const long double x = floating ? static_cast<long double>(ToDouble(a)) : NumberOf(a);
    const long double y = floating ? static_cast<long double>(ToDouble(b)) : NumberOf(b);
    // NaN sorts above every other number and equals NaN, so the order stays total.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
    return Sign(x - y);
  }
  if (a.Type() == VarType::Date && b.Type() == VarType::Date) {
    const double x = a.AsDate().serial, y = b.AsDate().serial;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.Type() == VarType::String && b.Type() == VarType::String) {
    const int c = driver::CompareTexts(a.AsString(), b.AsString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Values of different kinds: by kind, so that the order stays a total one.
  const int x = static_cast<int>(a.Type()), y = static_cast<int>(b.Type());
  if (x != y) return x < y ? -1 : 1;
  const std::string p = ExactKey(a, false), q = ExactKey(b, false);
  return p < q ? -1 : p > q ? 1 : 0;
}

int CompareValuesStrictly(const Variant& a, const Variant& b) {
  const int c = CompareValues(a, b);
  // Only texts get the extra tie-break, so 'a' and 'A' differ here but are equal under
  // CompareValues.
  if (c != 0 || a.Type() != VarType::String || b.Type() != VarType::String) return c;
  return a.AsString() < b.AsString() ? -1 : a.AsString() > b.AsString() ? 1 : 0;
}

int CompareRows(const Row& a, const Row& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (const int c = CompareValues(a[i], b[i])) return c;
  // When one row is a prefix of the other, the shorter row sorts first.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareRowsStrictly(const Row& a, const Row& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (const int c = CompareValuesStrictly(a[i], b[i])) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

namespace {

// Rows sort by keys that let go of what Alike lets go of: floating values
// rounded, texts folded where any spelling will do. Rows whose rounded keys
// tie sort by their exact values, so that both sides pair them alike (25
// and 25.00003 round the same).
void SortForPairing(std::vector<Row>& rows, Likeness likeness) {
  // The rounded pass compares approximate keys and folds spellings. The exact pass skips such
  // texts entirely, so it only separates rows by their exact floating values.
  auto compare = [&](const Row& x, const Row& y, bool rounded) {
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
      const Variant& p = x[i];
      const Variant& q = y[i];
      if (likeness.anySpelling && p.Type() == VarType::String && q.Type() == VarType::String) {
        if (!rounded) continue;
        if (const int c = CompareValues(p, q)) return c;
        continue;
      }
      const std::string kp = ExactKey(p, rounded && likeness.approximate);
      const std::string kq = ExactKey(q, rounded && likeness.approximate);
      if (kp != kq) return kp < kq ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
  };
  std::sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
    const int c = compare(x, y, true);
    // The exact tie-break is used only when rows are approximate. Without it, rows whose rounded
    // keys tie, such as 25 and 25.00003, could land in different orders on the two sides and pair
    // wrongly.
    return c != 0 ? c < 0 : likeness.approximate && compare(x, y, false) < 0;
  });
}

bool RowsAlike(const Row& x, const Row& y, Likeness likeness) {
  if (x.size() != y.size()) return false;
  for (size_t c = 0; c < x.size(); ++c)
    if (!Alike(x[c], y[c], likeness)) return false;
  return true;
}

// One of each run of rows alike.
std::vector<Row> AlikeDistinct(std::vector<Row> rows, Likeness likeness) {
  SortForPairing(rows, likeness);
  // unique removes only adjacent alike rows, so the sort above must have brought alike rows
  // together.
  rows.erase(std::unique(rows.begin(), rows.end(), [&](const Row& x, const Row& y) { return RowsAlike(x, y, likeness); }),
             rows.end());
  return rows;
}

}  // namespace

std::string MultisetDifference(std::vector<Row> a, std::vector<Row> b, Likeness likeness) {
  // DISTINCT or UNION may merge rows that are alike only after rounding on one side but not the
  // other. When the counts differ, both sides are cut to one row of each alike run before pairing.
  if (likeness.approximate && likeness.mayMerge && a.size() != b.size()) {
    a = AlikeDistinct(std::move(a), likeness);
    b = AlikeDistinct(std::move(b), likeness);
  }
  SortForPairing(a, likeness);
  SortForPairing(b, likeness);
  // After sorting, a difference in count fails at once; otherwise rows are paired index by index.
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i) same = RowsAlike(a[i], b[i], likeness);
  return same ? std::string() : FirstDifference(a, b);
}

std::string DialectMultisetDifference(std::vector<Row> a, std::vector<Row> b, bool strictly) {
  // strictly picks the byte-order tie-break for texts, so rows differing only by case count as
  // different.
  auto compare = [&](const Row& x, const Row& y) { return strictly ? CompareRowsStrictly(x, y) : CompareRows(x, y); };
  auto less = [&](const Row& x, const Row& y) { return compare(x, y) < 0; };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i) same = compare(a[i], b[i]) == 0;
  return same ? std::string() : FirstDifference(a, b);
}

std::vector<Row> DistinctRows(std::vector<Row> rows) {
  // Rows the dialect holds equal, such as 'a' and 'A', collapse to one, and which one stays is not
  // fixed.
  std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return CompareRows(x, y) < 0; });
  rows.erase(std::unique(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return CompareRows(x, y) == 0; }),
             rows.end());
  return rows;
}

std::string DistinctDifference(std::vector<Row> a, std::vector<Row> b, Likeness likeness) {
  a = DistinctRows(std::move(a));
  b = DistinctRows(std::move(b));
  // Approximate rows go through MultisetDifference with mayMerge forced on, so rows alike after
  // rounding merge on both sides.
  if (likeness.approximate) {
    likeness.mayMerge = true;
    const std::string difference = MultisetDifference(std::move(a), std::move(b), likeness);
    return difference.empty() ? difference : "the distinct rows differ: " + difference;
  }
  bool same = a.size() == b.size();
  // Both sides are already sorted by CompareRows, so a pairing by position is enough.
  for (size_t i = 0; same && i < a.size(); ++i) same = CompareRows(a[i], b[i]) == 0;
  if (same) return {};
  std::string why = "the distinct rows differ (" + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ")";
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (CompareRows(a[i], b[i]) != 0) return why + "; first: " + ShowRow(a[i]) + " against " + ShowRow(b[i]);
  return why;
}

std::string ShowRow(const Row& row) {
  std::string out = "(";
  // Values are joined with commas, for example (1, 'x', Null).
  for (size_t i = 0; i < row.size(); ++i) out += (i ? ", " : "") + Show(row[i]);
  return out + ")";
}

}  // namespace vendrel::tester
