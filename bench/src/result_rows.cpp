/*
 * Turns a recordset into text for comparison with the baseline, or only reads it for timing.
 * CanonicalText gives each value type one fixed spelling. CollectRows applies it to every field of
 * every row. WalkRows reads the same values but folds them into a checksum instead of keeping
 * them. Difference compares the collected rows: first their count, then the order-key columns row
 * by row, then the rows as sorted multisets. InSmallLetters lets the comparison ignore ASCII case.
 */
#include "result_rows.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string_view>

namespace vendrel::bench {

std::string CanonicalReal(double value) {
  char buffer[40];
  // 17 significant digits keep any two different doubles apart, so equal text means equal values;
  // 0.1 prints as 0.10000000000000001. A Single is widened first and prints the float's exact
  // value.
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::string CanonicalText(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    // Empty and Null give the same text, so both match a NULL on the baseline side.
    case VarType::Null: return "\\N";
    case VarType::Integer: return std::to_string(v.AsInteger());
    case VarType::Long: return std::to_string(v.AsLong());
    case VarType::BigInt: return std::to_string(v.AsBigInt());
    case VarType::Byte: return std::to_string(v.AsByte());
    case VarType::Boolean: return v.AsBoolean() ? "-1" : "0";
    case VarType::Currency: return std::to_string(v.AsCurrency().scaled);
    case VarType::Single: return CanonicalReal(v.AsSingle());
    case VarType::Double: return CanonicalReal(v.AsDouble());
    case VarType::Date: return CanonicalReal(v.AsDate().serial);
    case VarType::String: return v.AsString();
    // The bytes are copied as they are, with no escaping.
    case VarType::Bytes: return std::string(v.AsBytes().begin(), v.AsBytes().end());
    case VarType::Object: return "(object)";
  }
  return {};
}

ResultRows CollectRows(Recordset& result) {
  ResultRows rows;
  // An empty result yields no rows without moving the cursor.
  if (result.RecordCount() == 0) return rows;
  FieldCollection& fields = result.Fields();
  const size_t count = static_cast<size_t>(fields.Count());
  // Starts from the first record whatever the current position, and leaves the cursor at Eof.
  for (result.MoveFirst(); !result.Eof(); result.MoveNext()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (size_t i = 0; i < count; ++i) row.push_back(CanonicalText(fields[i].Value()));
  }
  return rows;
}

// Long, Currency, Double, Date and String values feed their contents into the checksum; every
// other type feeds only its type code.
uint64_t WalkRows(Recordset& result) {
  uint64_t sum = 0;
  if (result.RecordCount() == 0) return sum;
  FieldCollection& fields = result.Fields();
  const size_t count = static_cast<size_t>(fields.Count());
  for (result.MoveFirst(); !result.Eof(); result.MoveNext()) {
    for (size_t i = 0; i < count; ++i) {
      const Variant& v = fields[i].Value();
      switch (v.Type()) {
        case VarType::Long: sum = Mix(sum, static_cast<uint64_t>(v.AsLong())); break;
        case VarType::Currency: sum = Mix(sum, static_cast<uint64_t>(v.AsCurrency().scaled)); break;
        case VarType::Double: sum = Mix(sum, std::bit_cast<uint64_t>(v.AsDouble())); break;
        case VarType::Date: sum = Mix(sum, std::bit_cast<uint64_t>(v.AsDate().serial)); break;
        // Only the length and the first byte are read. For an empty string, [0] is the terminating
        // null, so it adds 0.
        case VarType::String: sum = Mix(sum, v.AsString().size() + static_cast<unsigned char>(v.AsString()[0])); break;
        default: sum = Mix(sum, static_cast<uint64_t>(v.Type())); break;
      }
    }
  }
  return sum;
}

// Only A to Z change; every other byte, including non-ASCII letters, stays as it is.
ResultRows InSmallLetters(ResultRows rows) {
  for (auto& row : rows)
    for (std::string& value : row)
      for (char& c : value)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return rows;
}

namespace {

std::string Shown(const std::vector<std::string>& row) {
  std::string out;
  // {"1", "a"} gives "1 | a".
  for (const std::string& v : row) out += (out.empty() ? "" : " | ") + v;
  return out;
}

}  // namespace

std::string Difference(const ResultRows& execute, const ResultRows& baseline, const std::vector<size_t>& orderKey) {
  if (execute.size() != baseline.size())
    return std::to_string(execute.size()) + " rows through Execute, " + std::to_string(baseline.size()) +
           " through the baseline";
  for (size_t r = 0; r < execute.size(); ++r) {
    // The order-key columns are checked in the row sequence as given, before any sorting. A key
    // index beyond a row's width also counts as out of order.
    for (size_t k : orderKey) {
      if (k >= execute[r].size() || k >= baseline[r].size() || execute[r][k] != baseline[r][k])
        return "row " + std::to_string(r + 1) + " is out of order: " + Shown(execute[r]) + " against " +
               Shown(baseline[r]);
    }
  }
  // Copies sort lexicographically, so the same rows in any order compare equal. The sizes already
  // match, so itb is valid wherever ita stops.
  ResultRows a = execute, b = baseline;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  const auto [ita, itb] = std::mismatch(a.begin(), a.end(), b.begin());
  if (ita != a.end()) return "a row differs: " + Shown(*ita) + " against " + Shown(*itb);
  return {};
}

}  // namespace vendrel::bench
