/*
 * Checks the pricing table from the bottom up: the board counts where a line's unit price changes
 * or its minimum buy is met, the reason given for such a count, the rows built from those counts,
 * and the thinning of a long table. The tests build an Order by hand, add lines with a quantity
 * per board and a part, and pass the order's lines to the pricing functions, so no state carries
 * over from one test to the next. The last test uses random orders instead of fixed figures and
 * compares them with a separate calculation of the price per board.
 */
#include "verdict/pricing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "order_builder.hpp"
#include "support/printers.hpp"

namespace verdict {
namespace {

using verdicttest::Order;
using verdicttest::partWith;

std::vector<int> boardsOf(const std::vector<PriceRow>& rows) {
  std::vector<int> out;
  for (const PriceRow& r : rows) out.push_back(r.Boards);
  return out;
}

TEST(Pricing, BreaksAndMinimumsGiveTheBoardCountsAndTheirReasons) {
  Order o;
  // The break at 100 keeps the price, so it changes nothing.
  o.add("R1", 4, partWith({{1, 0.10}, {10, 0.05}, {100, 0.05}}));
  // With four per board, two boards need 8 and three need 12, so 3 is the first count that reaches
  // the break at 10.
  EXPECT_EQ(BreakBoards(o.lines), (std::vector<int>{1, 3}));
  EXPECT_EQ(WhyBreak(o.lines, 3), "R1 hits 10");
  EXPECT_EQ(WhyBreak(o.lines, 25), "");

  o.add("C7", 2, partWith({{1, 0.02}}, 50));
  // C7 has a single price, so only its minimum adds a count: 50 pieces at two per board are used
  // up at exactly 25 boards.
  EXPECT_EQ(BreakBoards(o.lines), (std::vector<int>{1, 3, 25}));
  EXPECT_EQ(WhyBreak(o.lines, 25), "C7 clears its minimum");
  Overbuy at10 = MOQImpact(o.lines, 10);
  EXPECT_EQ(at10.Count, 1);
  // Ten boards use 20 of the 50 pieces C7 must buy, which leaves 30 paid for and unused. R1 has no
  // minimum and adds nothing.
  EXPECT_DOUBLE_EQ(at10.Extra, 30 * 0.02);
  EXPECT_EQ(MOQImpact(o.lines, 25).Count, 0);

  std::vector<PriceRow> rows = PricingRows(o.lines, 0, 7);
  ASSERT_EQ(boardsOf(rows), (std::vector<int>{1, 3, 25}));
  EXPECT_EQ(rows[0].Why, "");
  // One board still pays for C7's whole minimum: 0.40 for R1 plus 1.00 for C7.
  EXPECT_DOUBLE_EQ(rows[0].Total, 4 * 0.10 + 50 * 0.02);
  EXPECT_DOUBLE_EQ(rows[1].PerBoard, (12 * 0.05 + 50 * 0.02) / 3);
  EXPECT_TRUE(rows[1].Complete);
  EXPECT_EQ(rows[2].Why, "C7 clears its minimum");
}

// The price of one part is the one a run pays: at the quantity it buys, boards × quantity raised to
// the minimum buy, not at the catalog's largest break.
TEST(Pricing, AUnitPriceIsTheOneAtTheQuantityTheRunBuys) {
  // The reel's first break equals its minimum buy, while the loose part has no minimum and can be
  // bought below its first break. Between them they cover both ways a small run gets its price.
  const part::Part reel = partWith({{100, 0.08}, {1000, 0.02}, {10000, 0.0005}}, 100);
  const part::Part loose = partWith({{10, 0.05}, {100, 0.03}});
  struct Case {
    const char* name;
    part::Part part;
    int perBoard, boards;
    long long qty;
    double usd;
    const char* text;
  } cases[] = {
      {"one board buys the minimum", reel, 2, 1, 100, 0.08, "$0.08"},
      {"a run above the minimum", reel, 2, 200, 400, 0.08, "$0.08"},
      {"a run that reaches the next break", reel, 2, 500, 1000, 0.02, "$0.02"},
      {"a run that reaches the largest break", reel, 2, 5000, 10000, 0.0005, "$0.0005"},
      {"below the first break pays the first break's price", loose, 3, 1, 3, 0.05, "$0.05"},
      {"a break reached exactly", loose, 4, 25, 100, 0.03, "$0.03"},
  };
  for (const Case& c : cases) {
    kicad::Item it;
    it.Quantity = c.perBoard;
    std::optional<UnitBought> u = UnitPriceBought(it, c.part, c.boards);
    // The assertion has to come before the reads below, which dereference the optional.
    ASSERT_TRUE(u) << c.name;
    EXPECT_EQ(u->Qty, c.qty) << c.name;
    EXPECT_DOUBLE_EQ(u->USD, c.usd) << c.name;
    EXPECT_EQ(UnitPriceBoughtText(it, c.part, c.boards), c.text) << c.name;
  }
  kicad::Item one;
  one.Quantity = 1;
  EXPECT_FALSE(UnitPriceBought(one, partWith({}), 1)) << "no price breaks, no price";
  EXPECT_EQ(UnitPriceBoughtText(one, partWith({}), 1), "—");
}

TEST(Pricing, AReasonNamesOnlyABreakThatChangesThePrice) {
  Order o;
  // R1's second break keeps its price, so at 5 boards it is U1 that gets cheaper.
  o.add("R1", 2, partWith({{1, 0.10}, {10, 0.10}}));
  // Both parts reach a break at 5 boards, R1 with 10 pieces and U1 with 5. R1 comes first in the
  // order, so the reason cannot simply name the first line that hits a break.
  o.add("U1", 1, partWith({{1, 1.00}, {5, 0.80}}));
  EXPECT_EQ(BreakBoards(o.lines), (std::vector<int>{1, 5}));
  EXPECT_EQ(WhyBreak(o.lines, 5), "U1 hits 5");
}

TEST(Pricing, TheTargetRow) {
  struct Case {
    const char* name;
    int target;
    std::vector<int> wantBoards;
    std::vector<std::string> wantWhy;
  };
  // The price per board stays at 0.20 from 3 boards up, so 7 and 5000 get rows only because they
  // are the target. On a shared count, as with target 3, "your order" replaces the break's reason.
  const Case cases[] = {
      {"no target", 0, {1, 3}, {"", "R1 hits 10"}},
      {"target 1 reads your order", 1, {1, 3}, {"your order", "R1 hits 10"}},
      {"a target at the same price still gets its row", 7, {1, 3, 7}, {"", "R1 hits 10", "your order"}},
      {"a target on a break", 3, {1, 3}, {"", "your order"}},
      {"a target past the last searched count comes last", 5000, {1, 3, 5000}, {"", "R1 hits 10", "your order"}},
  };
  for (const Case& c : cases) {
    Order o;
    o.add("R1", 4, partWith({{1, 0.10}, {10, 0.05}}));
    std::vector<PriceRow> rows = PricingRows(o.lines, c.target, 7);
    EXPECT_EQ(boardsOf(rows), c.wantBoards) << c.name;
    std::vector<std::string> why;
    for (const PriceRow& r : rows) why.push_back(r.Why);
    EXPECT_EQ(why, c.wantWhy) << c.name;
  }
}

TEST(Pricing, BoardCountsAtAnUnchangedPricePerBoardAreDropped) {
  Order o;
  o.add("R1", 1, partWith({{1, 0.10}, {3, 0.10 + 1e-7}, {5, 0.08}}));  // the change at 3 is too small to print
  EXPECT_EQ(BreakBoards(o.lines), (std::vector<int>{1, 3, 5}));
  // The count at 3 is a real change point for BreakBoards, yet PricingRows drops its row because
  // the price per board differs from the row before by only 1e-7. The break at 5 drops it by 0.02
  // and stays.
  EXPECT_EQ(boardsOf(PricingRows(o.lines, 0, 0)), (std::vector<int>{1, 5}));
}

TEST(Pricing, BreakCountsStopAt2000) {
  Order o;
  // One piece per board makes each break quantity a board count too, so these three breaks sit
  // just below, on and just past the limit.
  o.add("R1", 1, partWith({{1, 0.10}, {1999, 0.09}, {2000, 0.08}, {2001, 0.07}}));
  EXPECT_EQ(BreakBoards(o.lines), (std::vector<int>{1, 1999, 2000}));
}

TEST(Pricing, UnpricedItemsMakeRowsIncomplete) {
  Order o;
  o.add("R1", 2, partWith({{1, 0.10}}));
  o.add("R2", 1);                               // nothing assigned
  o.add("R3", 1, partWith({}));                 // a part without prices
  o.add("R4", 1, partWith({{1, 9.0}}), true);   // excluded: not bought
  RunCost c = CostAt(o.lines, 10);
  EXPECT_FALSE(c.Complete);
  // Only R1 is paid for: 20 pieces at 0.10. R2 and R3 add no cost but clear Complete, so the total
  // is not taken for the price of the whole order.
  EXPECT_DOUBLE_EQ(c.Total, 20 * 0.10);
  std::vector<PriceRow> rows = PricingRows(o.lines, 0, 7);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].Complete);

  Order nothing;
  nothing.add("R1", 1);
  nothing.add("R2", 1, partWith({{1, 0.1}}), true);
  // Without a priced line that is actually bought there is no table, and even a target of 5 does
  // not force a row.
  EXPECT_TRUE(PricingRows(nothing.lines, 5, 7).empty());
}

// Row i holds board count i + 1, so a test can recover the index after thinning as Boards - 1. A
// targetAt of -1 matches no row and gives a table without a target.
std::vector<PriceRow> numbered(int c, int targetAt) {
  std::vector<PriceRow> rows;
  for (int i = 0; i < c; ++i) rows.push_back({i + 1, 0, 0, true, i == targetAt ? YourOrder : "x"});
  return rows;
}

TEST(Pricing, ThinningKeepsFirstLastAndTarget) {
  struct Case {
    int rows, targetAt, n;
    std::vector<int> want;  // indices kept
  };
  // The kept indices are evenly spaced and rounded down, with the target taking one of the n
  // places when it is not already picked. For 20 rows and n = 7, six picks 3.8 apart give 0, 3, 7,
  // 11, 15 and 19, and the target 10 makes seven.
  const Case cases[] = {
      {20, 10, 7, {0, 3, 7, 10, 11, 15, 19}},
      {11, 5, 7, {0, 2, 4, 5, 6, 8, 10}},
      {11, -1, 7, {0, 1, 3, 5, 6, 8, 10}},
      {8, 0, 7, {0, 1, 2, 3, 4, 5, 7}},
      {9, 4, 2, {0, 4, 8}},  // first, last and target stay even past n
  };
  for (const Case& c : cases) {
    std::vector<PriceRow> thin = ThinRows(numbered(c.rows, c.targetAt), c.n);
    std::vector<int> kept;
    for (const PriceRow& r : thin) kept.push_back(r.Boards - 1);
    EXPECT_EQ(kept, c.want) << c.rows << " rows, target at " << c.targetAt;
  }
}

TEST(Pricing, ElevenCandidatesThinToSeven) {
  Order o;
  std::vector<part::Price> breaks;
  for (int i = 0; i < 10; ++i) breaks.push_back({1 + i * 10, 1.0 - i * 0.05});
  o.add("R1", 1, partWith(breaks));
  // A limit of 0 means no thinning, so this counts all candidates: ten breaks at 1, 11, up to 91,
  // plus the target 45, which has the same price as 41.
  ASSERT_EQ(PricingRows(o.lines, 45, 0).size(), 11u);
  std::vector<PriceRow> rows = PricingRows(o.lines, 45, 7);
  EXPECT_EQ(boardsOf(rows), (std::vector<int>{1, 21, 41, 45, 51, 71, 91}));
}

// The price per board recomputed from first principles, for the property test.
double perBoard(const Order& o, int boards) {
  double total = 0;
  for (const Line& l : o.lines) {
    if (l.Excluded || l.Assigned == nullptr || l.Assigned->Prices.empty()) continue;
    // The product is widened before multiplying, and the minimum buy replaces it when larger, as
    // the run pays for what it buys rather than what it uses.
    long long q = std::max<long long>(static_cast<long long>(boards) * l.Item->Quantity, l.Assigned->MinBuy);
    // Starting from the first price covers quantities below the first break. The loop then lets
    // later breaks overwrite it, which gives the right price only while breaks are in ascending
    // order.
    double unit = l.Assigned->Prices.front().USD;
    for (const part::Price& p : l.Assigned->Prices)
      if (p.Ladder <= q) unit = p.USD;
    total += unit * static_cast<double>(q);
  }
  return total / boards;
}

TEST(Pricing, NoChangePointIsMissed) {
  // The fixed seed repeats the same orders on each run of a build, so the trial number in a
  // failure message is enough to find the case again.
  std::mt19937 rng(20261215);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 300; ++trial) {
    Order o;
    int items = uniform(1, 5);
    for (int k = 0; k < items; ++k) {
      std::vector<part::Price> breaks;
      int ladder = uniform(1, 3) == 1 ? 1 : uniform(1, 60);
      double usd = uniform(10, 5000) / 1000.0;
      for (int b = uniform(1, 6); b > 0; --b) {
        breaks.push_back({ladder, usd});
        // The step is at least 1, which keeps the break quantities strictly ascending.
        ladder += uniform(1, 900);
        if (uniform(0, 3) > 0) usd *= uniform(60, 99) / 100.0;  // some breaks keep the price
      }
      int minBuy = uniform(0, 2) == 0 ? 0 : uniform(1, 3000);
      bool excluded = uniform(0, 9) == 0;
      o.add("P" + std::to_string(k), uniform(1, 12), partWith(breaks, minBuy), excluded);
    }
    std::vector<int> changes = BreakBoards(o.lines);
    ASSERT_TRUE(std::is_sorted(changes.begin(), changes.end()));
    for (int b = 1; b <= MaxBreakBoards; ++b) {
      bool minimumsMet = std::all_of(o.lines.begin(), o.lines.end(), [b](const Line& l) {
        return l.Excluded || static_cast<long long>(b) * l.Item->Quantity >= l.Assigned->MinBuy;
      });
      // Below a minimum buy the cost of that line is fixed and its share per board falls with each
      // extra board, so the price is not flat between change points and the comparison would not
      // hold.
      if (!minimumsMet) continue;
      // The nearest change point at or below b. Stepping back is valid only because the list
      // begins with 1; with changes 1, 5 and 9, b = 7 finds 9 and steps back to 5.
      int at = *std::prev(std::upper_bound(changes.begin(), changes.end(), b));
      double want = perBoard(o, at), got = perBoard(o, b);
      // The tolerance is relative above a price of 1 and absolute below it, which absorbs rounding
      // from summing in floating point.
      ASSERT_NEAR(got, want, 1e-9 * std::max(1.0, want)) << "trial " << trial << ": " << b << " boards against " << at;
    }
  }
}

}  // namespace
}  // namespace verdict
