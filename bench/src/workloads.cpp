/*
 * Builds each benchmark workload in memory and sizes its export text. MakeWorkload seeds one
 * Random from the seed and the name, then picks a generator by name. The generator fills updatable
 * recordsets through RecordsetBuilder and sets the query pair: the dialect text, the plain-SQLite
 * text and the order key that results are compared by. Each generator takes its draws from that
 * one Random in a fixed sequence, so the same name, rows and seed give the same data. W4 reuses
 * W2's data and query and adds queries over the kept result. InputTextBytes walks finished
 * recordsets and leaves each non-empty one at its first row.
 */
#include "workloads.h"

#include <algorithm>
#include <numeric>

#include "random.h"
#include "vendrel/dataaccess/convert.h"
#include "vendrel/dataaccess/enums.h"

namespace vendrel::bench {

namespace {

// One field's definition for RecordsetBuilder: its name, its ad* type constant and the defined
// size passed to Fields().Append, 0 for the numeric and date columns here.
struct Column {
  const char* name;
  int type;
  long definedSize;
};

// An open, updatable recordset with these fields, filled row by row.
class RecordsetBuilder {
 public:
  // Fields are appended before Open, in the order given, and each one may hold null.
  explicit RecordsetBuilder(std::initializer_list<Column> columns) : recordset_(Recordset::Create()) {
    for (const Column& c : columns) recordset_->Fields().Append(c.name, c.type, c.definedSize, adFldMayBeNull);
    recordset_->Open({}, {}, adOpenStatic, adLockOptimistic);
  }
  // Starts a new row and sets its fields by position, the i-th value into the i-th field, so
  // values must come in the constructor's column order.
  void Add(std::initializer_list<Variant> values) {
    recordset_->AddNew();
    size_t i = 0;
    for (const Variant& v : values) recordset_->Fields()[i++].SetValue(v);
  }
  // Commits the last added row if it is still being edited, then rewinds to the first row unless
  // there is none; call it once after the last Add, before the recordset is handed out.
  Ref<Recordset> Finish() {
    if (recordset_->EditMode() != adEditNone) recordset_->Update();
    if (recordset_->RecordCount() > 0) recordset_->MoveFirst();
    return recordset_;
  }

 private:
  Ref<Recordset> recordset_;
};

// Puts the prefix before n, with n zero-filled on the left to width digits: Padded("SUP", 42, 6)
// gives SUP000042. A number longer than width is kept whole, so width 2 and 123 give 123.
std::string Padded(std::string_view prefix, uint64_t n, int width) {
  std::string digits = std::to_string(n);
  std::string out(prefix);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
  return out + digits;
}

std::string Letters(Random& random, int count) {
  std::string out;
  // Each of the count letters is 'A' plus a draw of Below(26); count 0 gives an empty text.
  for (int i = 0; i < count; ++i) out += static_cast<char>('A' + random.Below(26));
  return out;
}

// Five letters that stand for the number, as customer codes look.
std::string CustomerCode(uint64_t n) {
  // The code holds the low five base-26 digits of n, the last letter least significant: 27 gives
  // AAABB. Numbers from 26^5 (11881376) on wrap around, so codes differ only while n stays below
  // that.
  std::string out(5, 'A');
  for (int i = 4; i >= 0; --i, n /= 26) out[static_cast<size_t>(i)] = static_cast<char>('A' + n % 26);
  return out;
}

// Gives a random ordering of 0..count-1, used so that key columns are not inserted in ascending
// order.
std::vector<uint64_t> Shuffled(size_t count, Random& random) {
  std::vector<uint64_t> out(count);
  std::iota(out.begin(), out.end(), uint64_t{0});
  // Each position from the last down is swapped with one drawn by random.Below(i). Swaps only
  // rearrange, so every number stays exactly once, and count 0 or 1 returns the numbers in order.
  for (size_t i = count; i > 1; --i) std::swap(out[i - 1], out[random.Below(i)]);
  return out;
}

// The Currency holds cents times 100, so 12345 cents is stored as 1234500. That scaling is why the
// plain-SQL filters use ten thousand times the dialect's amounts, such as 500 against 5000000.
Variant Money(int64_t cents) { return Variant(Currency{cents * 100}); }

Variant DateAt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  // Callers pass months 1..12 and days built as 1 + Below(28), so the date exists in every month.
  return Variant(*MakeDate(year, month, day, hour, minute, second));
}

// Narrows n to a 32-bit Long, the type stored in every adInteger column built here.
Variant Long(uint64_t n) { return Variant::Long(static_cast<int32_t>(n)); }

// Maps a capital to its small letter by offset; every caller passes only capitals A..Z.
char Small(char capital) { return static_cast<char>(capital - 'A' + 'a'); }

// A text of capitals with about a third of its letters made small.
std::string AnyCase(std::string capitals, Random& random) {
  // Each letter gets its own one-in-three draw (Below(3) == 0) of being made small, so any
  // spelling of a town can occur.
  for (char& c : capitals)
    if (random.Below(3) == 0) c = Small(c);
  return capitals;
}

// Twenty-four country names, each drawn with equal chance for W1 and W8.
constexpr const char* kCountries[] = {
    "Germany", "UK",     "Holland", "USA",     "Canada",   "Spain",   "France",    "Italy",
    "Norway",  "Sweden", "Denmark", "Finland", "Poland",   "Austria", "Belgium",   "Ireland",
    "Japan",   "Brazil", "Mexico",  "Chile",   "Portugal", "Greece",  "Australia", "India"};

// W1: products and their suppliers, some of which are unknown.
void MakeSuppliersJoin(Workload& w, Random& random) {
  // Products draw suppliers from suppliers + suppliers/10 + 1 numbers, but rs2 holds only the
  // first suppliers of them. With 2000 rows there are 1000 suppliers and draws run 0..1100, so
  // SUP001000 to SUP001100 find no country and the left join gives nulls for them.
  const size_t suppliers = std::max<size_t>(1, w.rows / 2);
  RecordsetBuilder products({{"PRODUCT", adVarChar, 50}, {"SUPPLIER", adVarChar, 50}});
  for (size_t i = 0; i < w.rows; ++i)
    products.Add({Padded("PRODUCT", i, 7), Padded("SUP", random.Below(suppliers + suppliers / 10 + 1), 6)});
  RecordsetBuilder countries({{"SUPPLIER", adVarChar, 50}, {"COUNTRY", adVarChar, 50}});
  // rs2 holds each supplier number once, in shuffled order.
  for (uint64_t s : Shuffled(suppliers, random))
    countries.Add({Padded("SUP", s, 6), kCountries[random.Below(std::size(kCountries))]});
  // The input names are the table names the SQL uses.
  w.inputs = {{"rs1", products.Finish()}, {"rs2", countries.Finish()}};
  const std::string sql =
      "SELECT rs1.PRODUCT, rs2.SUPPLIER, rs2.COUNTRY FROM rs1 LEFT OUTER JOIN rs2 ON rs1.SUPPLIER=rs2.SUPPLIER";
  // The same text runs on both sides; an empty order key means row order is not compared.
  w.query = {sql, sql, {}};
}

struct OrderRange {
  int64_t first;
  int64_t last;
};

// W2: orders and their lines, summed per order and product over half of the orders.
OrderRange MakeOrderTotals(Workload& w, Random& random) {
  // There is one order per ten lines and one customer per hundred lines, each count at least 1.
  // Order ids run from 10000 up without gaps.
  const size_t orders = std::max<size_t>(1, w.rows / 10);
  const size_t customers = std::max<size_t>(1, w.rows / 100);
  constexpr int64_t kFirstOrder = 10000;
  RecordsetBuilder head({{"OrderID", adInteger, 0}, {"CustomerID", adVarChar, 5}, {"OrderDate", adDate, 0}});
  for (size_t i = 0; i < orders; ++i)
    head.Add({Variant::Long(static_cast<int32_t>(kFirstOrder + static_cast<int64_t>(i))),
              CustomerCode(random.Below(customers)),
              DateAt(2019 + static_cast<int>(random.Below(6)), 1 + static_cast<int>(random.Below(12)),
                     1 + static_cast<int>(random.Below(28)))});
  RecordsetBuilder lines(
      {{"OrderID", adInteger, 0}, {"ProductID", adInteger, 0}, {"UnitPrice", adCurrency, 0}, {"Quantity", adInteger, 0}});
  // Every line names an existing order, 10000 + Below(orders), so each line joins.
  for (size_t i = 0; i < w.rows; ++i)
    lines.Add({Variant::Long(static_cast<int32_t>(kFirstOrder + static_cast<int64_t>(random.Below(orders)))),
               Variant::Long(static_cast<int32_t>(1 + random.Below(100))), Money(random.Between(100, 50000)),
               Variant::Long(static_cast<int32_t>(1 + random.Below(60)))});
  w.inputs = {{"rs1", head.Finish()}, {"rs2", lines.Finish()}};
  // The middle half of the order ids, from a quarter to three quarters of the way: 2000 rows give
  // 200 orders and the range 10050..10150. W4 reuses this range for its drill-downs.
  const OrderRange range{kFirstOrder + static_cast<int64_t>(orders / 4),
                         kFirstOrder + static_cast<int64_t>(orders * 3 / 4)};
  const std::string sql = "SELECT rs1.OrderID, rs2.ProductID, SUM(rs2.UnitPrice) AS SUM_OF_UnitPrice FROM rs1 "
                          "INNER JOIN rs2 ON rs1.OrderID=rs2.OrderID WHERE rs1.OrderID BETWEEN " +
                          std::to_string(range.first) + " AND " + std::to_string(range.last) +
                          " GROUP BY rs1.OrderID, rs2.ProductID ORDER BY rs1.OrderID, SUM(rs2.UnitPrice) DESC";
  // The order key is OrderID then the sum, as in the ORDER BY; lines of one order with equal sums
  // may come in any order.
  w.query = {sql, sql, {0, 2}};
  return range;
}

// W3 and W12: one wide recordset of items.
void MakeItems(Workload& w, Random& random) {
  RecordsetBuilder items({{"ID", adInteger, 0},
                          {"Name", adVarChar, 50},
                          {"Category", adVarChar, 20},
                          {"Amount", adCurrency, 0},
                          {"Weight", adDouble, 0},
                          {"Added", adDate, 0}});
  // ids 1..rows each appear once, in shuffled order. Names have 6 to 10 capitals, categories run
  // CAT00..CAT19, and weights go in steps of 1/1024 below 1024. Timestamps fall in 2015..2024 with
  // a time of day.
  for (uint64_t id : Shuffled(w.rows, random))
    items.Add({Variant::Long(static_cast<int32_t>(id + 1)), Letters(random, 6 + static_cast<int>(random.Below(5))),
               Padded("CAT", random.Below(20), 2), Money(random.Between(0, 100000)),
               Variant::Double(static_cast<double>(random.Below(1 << 20)) / 1024.0),
               DateAt(2015 + static_cast<int>(random.Below(10)), 1 + static_cast<int>(random.Below(12)),
                      1 + static_cast<int>(random.Below(28)), static_cast<int>(random.Below(24)),
                      static_cast<int>(random.Below(60)), static_cast<int>(random.Below(60)))});
  w.inputs = {{"rs1", items.Finish()}};
}

// W3: the items filtered on a text and a money column, sorted by a name.
void MakeFilteredSort(Workload& w, Random& random) {
  MakeItems(w, random);
  // CAT09 and below keeps ten of the twenty categories. The dialect's 500 is the plain side's
  // 5000000 through Money's scaling. Order key {1} is Name, so rows that share a name may come in
  // any order.
  w.query = {"SELECT * FROM rs1 WHERE rs1.Category <= 'CAT09' AND rs1.Amount > 500 ORDER BY rs1.Name",
             "SELECT * FROM rs1 WHERE Category <= 'CAT09' AND Amount > 5000000 ORDER BY Name",
             {1}};
}

// W4: what a user asks of a result kept to be asked again: drill-downs to an
// order, a few orders, a product, a range of orders, with their sums. (Whole-
// table aggregates would cost the same scan kept or exported.)
std::vector<Query> KeptResultQueries(OrderRange range) {
  // at(n, d) is the id n/d of the way through the range, multiplying before an integer divide. For
  // 10050..10150, at(1, 3) is 10083 and at(49, 50) is 10148. plus adds a fixed count, so plus(1,
  // 2, 50) is 10150.
  const int64_t span = range.last - range.first;
  auto at = [&](int64_t numerator, int64_t denominator) { return std::to_string(range.first + span * numerator / denominator); };
  auto plus = [&](int64_t numerator, int64_t denominator, int64_t more) {
    return std::to_string(range.first + span * numerator / denominator + more);
  };
  auto same = [](std::string sql, std::vector<size_t> orderKey) {
    // The dialect names columns through the table; plain SQL takes the same text.
    return Query{sql, sql, std::move(orderKey)};
  };
  // The queries name the kept result w2, matching the keptName that MakeWorkload sets. Its columns
  // are W2's result columns OrderID, ProductID and SUM_OF_UnitPrice, in that order, which is what
  // the order keys index.
  return {
      same("SELECT * FROM w2 WHERE w2.OrderID = " + at(1, 3), {}),
      same("SELECT * FROM w2 WHERE w2.OrderID IN (" + at(1, 5) + ", " + at(1, 2) + ", " + at(4, 5) +
               ") ORDER BY w2.OrderID, w2.ProductID",
           {0, 1}),
      same("SELECT * FROM w2 WHERE w2.ProductID = 7 ORDER BY w2.OrderID", {0}),
      same("SELECT w2.ProductID, SUM(w2.SUM_OF_UnitPrice) AS Total FROM w2 WHERE w2.OrderID BETWEEN " + at(1, 2) +
               " AND " + plus(1, 2, 50) + " GROUP BY w2.ProductID ORDER BY w2.ProductID",
           {0}),
      same("SELECT * FROM w2 WHERE w2.OrderID BETWEEN " + at(1, 7) + " AND " + plus(1, 7, 20) +
               " ORDER BY w2.OrderID, w2.ProductID",
           {0, 1}),
      same("SELECT COUNT(*) AS N, SUM(w2.SUM_OF_UnitPrice) AS Total FROM w2 WHERE w2.ProductID = 42", {}),
      same("SELECT w2.OrderID, MAX(w2.SUM_OF_UnitPrice) AS Highest FROM w2 WHERE w2.ProductID IN (3, 5, 8) "
           "GROUP BY w2.OrderID ORDER BY w2.OrderID",
           {0}),
      same("SELECT w2.ProductID, w2.SUM_OF_UnitPrice FROM w2 WHERE w2.OrderID = " + at(2, 3) +
               " ORDER BY w2.SUM_OF_UnitPrice DESC",
           {1}),
      same("SELECT COUNT(*) AS N FROM w2 WHERE w2.OrderID >= " + at(49, 50), {}),
      same("SELECT MIN(w2.SUM_OF_UnitPrice) AS Lowest, MAX(w2.SUM_OF_UnitPrice) AS Highest FROM w2 "
           "WHERE w2.ProductID = 99",
           {}),
  };
}

// W5: sales lines summed per region and month as a crosstab: a column per
// month the rows hold, which the statement does not say, and a row total.
// The plain SQL names the twelve months, as a program that knows them would.
void MakeCrosstab(Workload& w, Random& random) {
  // One region per hundred rows, held between 1 and 200.
  const size_t regions = std::max<size_t>(1, std::min<size_t>(200, w.rows / 100));
  // Month 7 gives the period text 2023-07.
  auto period = [](uint64_t month) { return "2023-" + Padded("", month, 2); };
  RecordsetBuilder sales({{"Region", adVarChar, 10}, {"Period", adVarChar, 7}, {"Amount", adCurrency, 0}});
  for (size_t i = 0; i < w.rows; ++i)  // every month among the first twelve rows
    sales.Add({Padded("R", random.Below(regions), 3), period(i < 12 ? i + 1 : 1 + random.Below(12)),
               Money(random.Between(100, 50000))});
  w.inputs = {{"rs1", sales.Finish()}};
  std::string sqlite = "SELECT Region, SUM(Amount) AS Total";
  // The plain SQL writes one conditional sum per month, looping only to min(12, rows). With fewer
  // than twelve rows only months 1..rows occur, so both sides get a column for just those months.
  for (uint64_t month = 1; month <= std::min<size_t>(12, w.rows); ++month)
    sqlite += ", SUM(CASE WHEN Period = '" + period(month) + "' THEN Amount END) AS \"" + period(month) + "\"";
  sqlite += " FROM rs1 GROUP BY Region ORDER BY Region";
  // Order key {0} is Region, which the plain side orders by.
  w.query = {"TRANSFORM Sum(rs1.Amount) SELECT rs1.Region, Sum(rs1.Amount) AS Total FROM rs1 GROUP BY rs1.Region "
             "PIVOT rs1.Period",
             sqlite, {0}};
}


// W6, W13, W14: orders that name their customer by number (every order a
// known customer), and as many customers, each in one of 50 regions.
void MakeCustomerOrders(Workload& w, Random& random) {
  // Orders 1..rows each name a customer number below rows, and the customers are exactly
  // 0..rows-1. Customers that no order drew are the rows W14 returns.
  RecordsetBuilder orders({{"ORDERID", adInteger, 0}, {"CUSTID", adInteger, 0}, {"AMOUNT", adDouble, 0}});
  // Quarters, so that a sum is exact in any order of adding.
  for (size_t i = 0; i < w.rows; ++i)
    orders.Add({Long(i + 1), Long(random.Below(w.rows)), Variant::Double(static_cast<double>(random.Between(100, 400000)) / 4)});
  RecordsetBuilder customers({{"CUSTID", adInteger, 0}, {"REGION", adVarChar, 50}});
  // Each customer number appears once, in shuffled order, with a region from Region00 to Region49.
  for (uint64_t c : Shuffled(w.rows, random)) customers.Add({Long(c), Padded("Region", random.Below(50), 2)});
  w.inputs = {{"rs1", orders.Finish()}, {"rs2", customers.Finish()}};
}

// W7: orders that name their customer by a code, a quarter of them in small
// letters; a customer for every ten orders.
void MakeTextKeyJoin(Workload& w, Random& random) {
  // One customer per ten orders, at least 1.
  const size_t count = std::max<size_t>(1, w.rows / 10);
  RecordsetBuilder customers({{"CustCode", adVarChar, 5}, {"Name", adVarChar, 50}, {"City", adVarChar, 30}});
  for (uint64_t c : Shuffled(count, random))
    customers.Add({CustomerCode(c), Padded("Customer ", c, 7), Padded("City", random.Below(30), 2)});
  RecordsetBuilder orders({{"OrderID", adInteger, 0}, {"CustCode", adVarChar, 5}, {"Amount", adCurrency, 0}});
  for (size_t i = 0; i < w.rows; ++i) {
    // Each order takes the code of a random customer. One draw in four turns the whole code small,
    // and the plain side's COLLATE NOCASE still joins these.
    std::string code = CustomerCode(random.Below(count));
    if (random.Below(4) == 0) std::transform(code.begin(), code.end(), code.begin(), Small);
    orders.Add({Long(i + 1), code, Money(random.Between(100, 100000))});
  }
  w.inputs = {{"rs1", orders.Finish()}, {"rs2", customers.Finish()}};
  // The amount thresholds differ by Money's scaling; with no order key, row order is not compared.
  w.query = {"SELECT rs1.OrderID, rs2.Name, rs2.City, rs1.Amount FROM rs1 INNER JOIN rs2 ON rs1.CustCode = rs2.CustCode "
             "WHERE rs1.Amount >= 500",
             "SELECT rs1.OrderID, rs2.Name, rs2.City, rs1.Amount FROM rs1 INNER JOIN rs2 "
             "ON rs1.CustCode = rs2.CustCode COLLATE NOCASE WHERE rs1.Amount >= 5000000",
             {}};
}

// W8: order lines, their customers (one for ten lines) and their products
// (one for a hundred), revenue per country and category.
void MakeThreeTables(Workload& w, Random& random) {
  static constexpr const char* kCategories[] = {"Beverages", "Condiments", "Confections", "Dairy",   "Grains", "Meat",
                                                "Produce",   "Seafood",    "Bakery",      "Frozen", "Snacks", "Spices"};
  // One customer per ten lines and one product per hundred, each at least 1. Lines draw ids below
  // these counts, so every line finds one customer and one product.
  const size_t customerCount = std::max<size_t>(1, w.rows / 10);
  const size_t productCount = std::max<size_t>(1, w.rows / 100);
  RecordsetBuilder lines({{"CustID", adInteger, 0}, {"ProductID", adInteger, 0}, {"Quantity", adInteger, 0}});
  for (size_t i = 0; i < w.rows; ++i)
    lines.Add({Long(random.Below(customerCount)), Long(random.Below(productCount)), Long(1 + random.Below(60))});
  RecordsetBuilder customers({{"CustID", adInteger, 0}, {"Country", adVarChar, 30}});
  for (uint64_t c : Shuffled(customerCount, random)) customers.Add({Long(c), kCountries[random.Below(std::size(kCountries))]});
  RecordsetBuilder products({{"ProductID", adInteger, 0}, {"Category", adVarChar, 30}, {"Price", adCurrency, 0}});
  for (uint64_t p : Shuffled(productCount, random))
    products.Add({Long(p), kCategories[random.Below(std::size(kCategories))], Money(random.Between(100, 50000))});
  w.inputs = {{"rs1", lines.Finish()}, {"rs2", customers.Finish()}, {"rs3", products.Finish()}};
  const std::string sql =
      "SELECT rs2.Country, rs3.Category, COUNT(*) AS N, SUM(rs1.Quantity * rs3.Price) AS Revenue "
      "FROM (rs1 INNER JOIN rs2 ON rs1.CustID = rs2.CustID) INNER JOIN rs3 ON rs1.ProductID = rs3.ProductID "
      "GROUP BY rs2.Country, rs3.Category ORDER BY rs2.Country, rs3.Category";
  // Order key Country then Category, the full ORDER BY.
  w.query = {sql, sql, {0, 1}};
}

// W9, W10, W16: sales, each in one of 20 regions and for one of a customer
// per five sales; no two amounts are the same.
void MakeSales(Workload& w, Random& random) {
  // One customer per five sales, at least 1.
  const size_t customers = std::max<size_t>(1, w.rows / 5);
  RecordsetBuilder sales({{"SaleID", adInteger, 0},
                          {"Region", adVarChar, 20},
                          {"CustID", adInteger, 0},
                          {"Amount", adCurrency, 0},
                          {"Quantity", adInteger, 0}});
  size_t id = 0;
  // rank is a shuffled 0..rows-1, so Amount = 100 + 4 × rank + Below(4) is unique: rank 0 gives
  // 100..103 and rank 1 gives 104..107. SaleID counts up in insertion order instead.
  for (uint64_t rank : Shuffled(w.rows, random))
    sales.Add({Long(++id), Padded("Region", random.Below(20), 2), Long(random.Below(customers)),
               Money(static_cast<int64_t>(100 + rank * 4 + random.Below(4))), Long(1 + random.Below(60))});
  w.inputs = {{"rs1", sales.Finish()}};
}

// W11: towns written in any mix of capitals and small letters, a town for
// every twenty rows.
void MakeMixedCaseTowns(Workload& w, Random& random) {
  // One town per twenty rows. Each row's town is TOWN plus a customer code, with letters made
  // small at random.
  const size_t towns = std::max<size_t>(1, w.rows / 20);
  RecordsetBuilder people({{"ID", adInteger, 0}, {"Town", adVarChar, 30}});
  for (size_t i = 0; i < w.rows; ++i) people.Add({Long(i + 1), AnyCase("TOWN" + CustomerCode(random.Below(towns)), random)});
  w.inputs = {{"rs1", people.Finish()}};
  // The final true is anySpelling: each side returns one row per town, whatever spelling it keeps.
  w.query = {"SELECT DISTINCT rs1.Town FROM rs1", "SELECT DISTINCT Town COLLATE NOCASE AS Town FROM rs1", {}, true};
}

// W12: the items of W3 filtered by a range of amounts, a range of dates and
// a pattern (the dialect's LIKE ignores case).
void MakePatternAndRanges(Workload& w, Random& random) {
  MakeItems(w, random);
  // The plain side compares Added with the serial of 2020-01-01, taken as a whole number.
  const std::string from = std::to_string(static_cast<int64_t>(MakeDate(2020, 1, 1)->serial));
  // Names hold only capitals, so '%ab%' finds rows only because the dialect's LIKE ignores case
  // and the plain side lowers Name first.
  w.query = {"SELECT rs1.ID, rs1.Name, rs1.Amount, rs1.Added FROM rs1 WHERE rs1.Amount BETWEEN 100 AND 400 "
             "AND rs1.Added >= #1/1/2020# AND rs1.Name LIKE '%ab%'",
             "SELECT ID, Name, Amount, Added FROM rs1 WHERE Amount BETWEEN 1000000 AND 4000000 AND Added >= " + from +
                 " AND lower(Name) LIKE '%ab%'",
             {}};
}

// W15: the orders of two years, each half of the rows, with their amounts.
void MakeTwoYears(Workload& w, Random& random) {
  // Builds one year's recordset: count orders with ids from first up, and customers drawn from one
  // per twenty rows of the whole workload.
  auto year = [&](int y, size_t first, size_t count) {
    RecordsetBuilder orders(
        {{"OrderID", adInteger, 0}, {"OrderDate", adDate, 0}, {"Customer", adVarChar, 5}, {"Amount", adCurrency, 0}});
    for (size_t i = 0; i < count; ++i)
      orders.Add({Long(first + i), DateAt(y, 1 + static_cast<int>(random.Below(12)), 1 + static_cast<int>(random.Below(28))),
                  CustomerCode(random.Below(std::max<size_t>(1, w.rows / 20))), Money(random.Between(100, 100000))});
    return orders.Finish();
  };
  const size_t first = w.rows / 2;
  // rs1 takes the first rows/2 ids in 2023 and rs2 the rest in 2024, so ids 1..rows each appear
  // once; an odd row count gives rs2 one more row.
  w.inputs = {{"rs1", year(2023, 1, first)}, {"rs2", year(2024, 1 + first, w.rows - first)}};
  // ORDER BY 4 DESC, 1 sorts by column position, Amount then OrderID, and the order key {3, 0}
  // names the same columns.
  w.query = {"SELECT rs1.OrderID, rs1.OrderDate, rs1.Customer, rs1.Amount FROM rs1 WHERE rs1.Amount >= 250 UNION ALL "
             "SELECT rs2.OrderID, rs2.OrderDate, rs2.Customer, rs2.Amount FROM rs2 WHERE rs2.Amount >= 250 "
             "ORDER BY 4 DESC, 1",
             "SELECT OrderID, OrderDate, Customer, Amount FROM rs1 WHERE Amount >= 2500000 UNION ALL "
             "SELECT OrderID, OrderDate, Customer, Amount FROM rs2 WHERE Amount >= 2500000 ORDER BY 4 DESC, 1",
             {3, 0}};
}

}  // namespace

Workload MakeWorkload(std::string_view name, size_t rows, uint64_t seed) {
  Workload w;
  w.name = std::string(name);
  w.rows = rows;
  // Each workload draws from its own sequence: the seed mixed with the name's hash. std::hash is
  // not fixed across standard libraries, so a seed repeats the data only with the same library.
  Random random(seed ^ std::hash<std::string_view>()(name));
  // A name that matches no branch also leaves the query empty.
  if (name == "W1") {
    MakeSuppliersJoin(w, random);
  } else if (name == "W2") {
    MakeOrderTotals(w, random);
  } else if (name == "W3") {
    MakeFilteredSort(w, random);
  } else if (name == "W4") {
    // W4 builds W2's inputs and query, keeps that result as w2, and runs KeptResultQueries inside
    // the order range that W2 returned.
    w.keptName = "w2";
    w.keptQueries = KeptResultQueries(MakeOrderTotals(w, random));
  } else if (name == "W5") {
    MakeCrosstab(w, random);
  } else if (name == "W6") {
    // Revenue per region, as a new user first asks it.
    MakeCustomerOrders(w, random);
    const std::string sql =
        "SELECT rs2.REGION, COUNT(*) AS N, SUM(rs1.AMOUNT) AS TOTAL FROM rs1 INNER JOIN rs2 ON rs1.CUSTID = rs2.CUSTID "
        "GROUP BY rs2.REGION ORDER BY SUM(rs1.AMOUNT) DESC, rs2.REGION";
    // The order key is TOTAL then REGION. Sums of quarters are exact, so equal totals tie exactly
    // and fall back to REGION.
    w.query = {sql, sql, {2, 0}};
  } else if (name == "W7") {
    MakeTextKeyJoin(w, random);
  } else if (name == "W8") {
    MakeThreeTables(w, random);
  } else if (name == "W9") {
    MakeSales(w, random);
    const std::string sql =
        "SELECT rs1.Region, COUNT(*) AS N, SUM(rs1.Amount) AS Total, MIN(rs1.Amount) AS Lowest, "
        "MAX(rs1.Amount) AS Highest FROM rs1 GROUP BY rs1.Region ORDER BY rs1.Region";
    w.query = {sql, sql, {0}};
  } else if (name == "W10") {
    MakeSales(w, random);
    const std::string sql =
        "SELECT rs1.CustID, COUNT(*) AS N, SUM(rs1.Amount) AS Total, MAX(rs1.Amount) AS Highest FROM rs1 "
        "GROUP BY rs1.CustID";
    // With no ORDER BY there is no order key, and rows may come in any order.
    w.query = {sql, sql, {}};
  } else if (name == "W11") {
    MakeMixedCaseTowns(w, random);
  } else if (name == "W12") {
    MakePatternAndRanges(w, random);
  } else if (name == "W13") {
    MakeCustomerOrders(w, random);
    const std::string sql =
        "SELECT rs1.ORDERID, rs1.AMOUNT FROM rs1 WHERE rs1.CUSTID IN (SELECT rs2.CUSTID FROM rs2 WHERE rs2.REGION = "
        "'Region07')";
    w.query = {sql, sql, {}};
  } else if (name == "W14") {
    // Customers who never ordered.
    MakeCustomerOrders(w, random);
    const std::string sql =
        "SELECT rs2.CUSTID, rs2.REGION FROM rs2 LEFT JOIN rs1 ON rs2.CUSTID = rs1.CUSTID WHERE rs1.CUSTID IS NULL";
    // The IS NULL on the joined side keeps only customers that no order names.
    w.query = {sql, sql, {}};
  } else if (name == "W15") {
    MakeTwoYears(w, random);
  } else if (name == "W16") {
    // No two amounts are the same, so that LIMIT asks what TOP asks.
    MakeSales(w, random);
    // TOP 10 and LIMIT 10 pick the same rows because amounts are distinct; key {2} is Amount.
    w.query = {"SELECT TOP 10 rs1.SaleID, rs1.Region, rs1.Amount FROM rs1 ORDER BY rs1.Amount DESC",
               "SELECT SaleID, Region, Amount FROM rs1 ORDER BY Amount DESC LIMIT 10", {2}};
  }
  return w;
}

const std::vector<std::string>& WorkloadNames() {
  // Built once, on first call; the smoke test expects exactly this order.
  static const std::vector<std::string> names = {"W1", "W2",  "W3",  "W4",  "W5",  "W6",  "W7",  "W8",
                                                 "W9", "W10", "W11", "W12", "W13", "W14", "W15", "W16"};
  return names;
}

size_t InputTextBytes(const std::vector<Input>& inputs) {
  size_t bytes = 0;
  for (const Input& input : inputs) {
    Recordset& rs = *input.recordset;
    FieldCollection& fields = rs.Fields();
    const size_t count = static_cast<size_t>(fields.Count());
    // Header size: each name plus one separator, then the one more byte below. Fields A, BB and C
    // give 4 + 3 + 1 = 8, the length of A TAB BB TAB C CR LF.
    for (size_t i = 0; i < count; ++i) bytes += fields[i].Name().size() + 1;
    bytes += 1;  // the header's last value has CR LF instead of a TAB
    // An empty recordset adds only its header and its cursor is not moved.
    if (rs.RecordCount() == 0) continue;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
      for (size_t i = 0; i < count; ++i) {
        const Variant& v = fields[i].Value();
        // A null writes nothing between its separators.
        if (v.IsNull()) continue;
        const int type = fields[i].Type();
        // Dates are measured in short date-time form, and every other value by its round-trip
        // text.
        bytes += type == adDate ? FormatShortDateTime(ToDate(v)).size() : ToRoundTripText(v).size();
      }
      // Each row has count-1 TABs and a two-byte CR LF, which make count+1.
      bytes += count + 1;
    }
    // Leaves the recordset at its first row, as Finish did.
    rs.MoveFirst();
  }
  return bytes;
}

}  // namespace vendrel::bench
