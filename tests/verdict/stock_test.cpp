/*
 * Checks whether stock covers an order, per line and over all lines. The need is boards times
 * quantity, raised to the minimum buy, and it is compared with the assembler's stock when there is
 * an answer from it, otherwise with the shop's. Lines that fall short and lines that are covered
 * but only thinly are separate groups, and excluded or unassigned lines belong to neither.
 */
#include "verdict/stock.hpp"

#include <gtest/gtest.h>

#include "order_builder.hpp"

namespace verdict {
namespace {

using verdicttest::Order;
using verdicttest::listed;
using verdicttest::partWith;

TEST(StockShort, ComparesTheServingStockWithTheNeed) {
  struct Case {
    const char* name;
    int qty, minBuy, stock, boards;
    std::optional<int> asmStock;
    bool wantShort;
    const char* wantText;
  };
  // Four per board for 100 boards need 400, so 399 is the first stock that is short. In the last
  // row 3 × 2,000,000,000 exceeds a 32-bit int, so the need must be computed in a wider type.
  const Case cases[] = {
      {"stock equals need", 4, 0, 400, 100, std::nullopt, false, ""},
      {"one short", 4, 0, 399, 100, std::nullopt, true, "shop stock 399, the order needs 400"},
      {"thousands grouped", 10, 0, 1200, 1000, std::nullopt, true, "shop stock 1,200, the order needs 10,000"},
      {"minimum buy above one board's need", 1, 5000, 4000, 1, std::nullopt, true,
       "shop stock 4,000, the order needs 5,000"},
      {"the assembler's stock serves", 1, 0, 1000000, 50, 20, true, "assembly stock 20, the order needs 50"},
      {"out of stock is not short", 1, 0, 0, 50, std::nullopt, false, ""},
      {"a huge run does not overflow", 3, 0, 1000, 2000000000, std::nullopt, true,
       "shop stock 1,000, the order needs 6,000,000,000"},
  };
  for (const Case& c : cases) {
    Order o;
    Line& l = o.add("C1", c.qty, partWith({{1, 0.1}}, c.minBuy, c.stock));
    if (c.asmStock) o.answer(l, listed(*c.asmStock));
    Shortfall s = StockShort(l, c.boards);
    EXPECT_EQ(s.IsShort, c.wantShort) << c.name;
    EXPECT_EQ(s.Text, c.wantText) << c.name;
  }
  Order o;
  EXPECT_FALSE(StockShort(o.add("C1", 1), 10).IsShort) << "nothing assigned";
}

TEST(StockShort, CountsOnlyActiveItems) {
  Order o;
  o.add("C1", 1, partWith({{1, 0.1}}, 0, 5));
  o.add("C2", 1, partWith({{1, 0.1}}, 0, 5), true);
  o.add("C3", 1, partWith({{1, 0.1}}, 0, 50));
  // At ten boards C1 has 5 of 10 and is short, and C3 has 50. C2 has the same gap as C1 but is
  // excluded.
  EXPECT_EQ(ShortCount(o.lines, 10), 1);
}

TEST(ThinStock, CountsItemsCoveredLessThanTwiceAndNamesTheTightest) {
  Order o;
  o.add("C1", 1, partWith({{1, 0.1}}, 0, 15));         // 1.5×
  o.add("C2", 1, partWith({{1, 0.1}}, 0, 10));         // 1.0×: the tightest
  o.add("C3", 1, partWith({{1, 0.1}}, 0, 20));         // exactly twice: not thin
  o.add("C4", 1, partWith({{1, 0.1}}, 0, 10), true);   // excluded
  o.add("C5", 1, partWith({{1, 0.1}}, 0, 5));          // short, not thin
  o.add("C6", 1, partWith({{1, 0.1}}, 0, 10));         // ties with C2, which came first
  o.add("C7", 1);                                      // nothing assigned
  Thinness t = ThinStock(o.lines, 10);
  // C1, C2 and C6 lie in the thin range, from exactly covered up to but not including twice the
  // need of 10.
  EXPECT_EQ(t.Count, 3);
  EXPECT_EQ(t.Text, "C2 at 1.0×");
  // For a single board even the smallest stock, 5, covers the need five times.
  EXPECT_EQ(ThinStock(o.lines, 1).Count, 0);
}

}  // namespace
}  // namespace verdict
