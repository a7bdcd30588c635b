/*
 * Checks the price, text and quantity rules of a catalog part, and the defaults of a search query.
 * Parts are filled in by hand and changed step by step, so later expectations in a test depend on
 * the fields set before them.
 */
#include <gtest/gtest.h>

#include "part/part.hpp"
#include "support/printers.hpp"

using part::Part;

TEST(Part, PriceBreaks) {
  Part p;
  EXPECT_EQ(p.PriceLabel(), "—");
  EXPECT_EQ(p.UnitPrice(), 0);
  p.Prices = {{1, 0.010}, {100, 0.006}, {1000, 0.004}};
  // The last break not above the quantity applies: 50 falls under the break at 1.
  EXPECT_DOUBLE_EQ(p.PriceAt(50), 0.010);
  EXPECT_DOUBLE_EQ(p.PriceAt(100), 0.006);
  EXPECT_DOUBLE_EQ(p.PriceAt(5000), 0.004);
  EXPECT_DOUBLE_EQ(p.UnitPrice(), 0.004);
  EXPECT_EQ(p.PriceLabel(), "$0.004");
  p.Prices = {{10, 1.5}, {100, 1.23456}};
  // Below the first break its price still applies.
  EXPECT_DOUBLE_EQ(p.PriceAt(3), 1.5);
  EXPECT_EQ(p.PriceLabel(), "$1.235");
}

TEST(Part, TextsAndQuantities) {
  Part p;
  EXPECT_EQ(p.Description(), "—");
  p.MPN = "RC0603FR-0710KL";
  EXPECT_EQ(p.Description(), "RC0603FR-0710KL");
  p.Desc = "10kΩ ±1% 100mW";
  EXPECT_EQ(p.Description(), "10kΩ ±1% 100mW");
  p.Params = {{"Resistance", "10kΩ"}, {"Tolerance", "±1%"}, {"Power", "100mW"}, {"Type", ""}};
  // Resistance and the empty Type are left out.
  EXPECT_EQ(p.Specs(), "±1% 100mW");
  p.MinBuy = 100;
  EXPECT_EQ(p.BuyQty(20), 100);
  // The minimum only raises small quantities.
  EXPECT_EQ(p.BuyQty(250), 250);
  EXPECT_FALSE(p.InStock());
  EXPECT_EQ(part::String(part::Preferred), "Preferred");
  EXPECT_EQ(part::String(static_cast<part::LibKind>(7)), "unknown");
  EXPECT_FALSE(part::Known(part::Unknown));
}

TEST(Part, QueryNormFillsDefaults) {
  auto q = part::Query{"10k", 0, -3, true}.Norm();
  EXPECT_EQ(q.Page, 1);
  EXPECT_EQ(q.Size, 25);
  auto kept = part::Query{"10k", 3, 50, false}.Norm();
  EXPECT_EQ(kept.Page, 3);
  EXPECT_EQ(kept.Size, 50);
}
