// How far each rotation of the order can be trusted: the table's word, a guess for a package the
// vendor draws several ways, the vendor's pads once they are in, or the user's override.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "order_builder.hpp"
#include "support/placements.hpp"
#include "verdict/order.hpp"
#include "verdict/rotation.hpp"

namespace verdict {
namespace {

using testsupport::land;
using testsupport::placement;

// Pin 1 at (x, y), the opposite corner the last pin.
std::vector<kicad::Land> pinOneAt(double x, double y) { return {land("1", x, y), land("8", -x, -y)}; }

// A SOIC-8 on the board has pin 1 upper left; the vendor draws some with pins 1-4 along the
// bottom (the quarter turn the table gives) and some with them down the left side (no turn).
const std::vector<kicad::Land> boardSOIC = pinOneAt(-2.5, -1.9);
const std::vector<kicad::Land> alongTheBottom = pinOneAt(-1.9, 2.7);
const std::vector<kicad::Land> downTheLeft = pinOneAt(-2.7, -1.9);

TEST(RotationTrust, EachPlacementByWhatStandsBehindIt) {
  struct Case {
    const char* name;
    kicad::Placement p;
    const std::vector<kicad::Land>* vendor;  // null: the part's pads are not in
    std::optional<int> override;
    RotationBasis want;
    double sends;
    std::optional<double> pads;
    const char* reason;
  };
  const std::string soic = "SOIC-8_3.9x4.9mm_P1.27mm";
  const Case cases[] = {
      {"varying family, no pads", placement("U1", soic, 0),
       nullptr, {}, RotationBasis::Guess, 270, {}, "guess · no pads yet"},
      {"varying family on the bottom", placement("U1", soic, 0, "bottom"),
       nullptr, {}, RotationBasis::Guess, 270, {}, "guess · no pads yet"},
      {"the pads confirm the table", placement("U1", soic, 0),
       &alongTheBottom, {}, RotationBasis::PadsAgree, 270, 270, "vendor's pads"},
      {"the pads call for no turn", placement("U1", soic, 0),
       &downTheLeft, {}, RotationBasis::PadsDiffer, 270, 0, "pads say 0°"},
      {"vendor library footprint", placement("U1", soic, 0, "top", "JLC_parts"),
       nullptr, {}, RotationBasis::Rule, 0, {}, "library rule"},
      {"family drawn one way", placement("Q1", "SOT-23", 90),
       nullptr, {}, RotationBasis::Rule, 270, {}, "library rule"},
      {"no row", placement("R1", "R_0402_1005Metric", 0), nullptr, {}, RotationBasis::Rule, 0, {}, "library rule"},
      {"the user's word stands, pads or not", placement("U1", soic, 0),
       &downTheLeft, 90, RotationBasis::Chosen, 90, 0, "your override"},
  };
  for (const Case& c : cases) {
    verdicttest::Order o;
    Line& l = o.add(c.p.Designator, 1);
    l.BoardLands = &boardSOIC;
    l.VendorLands = c.vendor;
    if (c.override) {
      o.item(0).HasRotOverride = true;
      o.item(0).RotOverride = *c.override;
    }
    RotationCheck got = CheckRotation(c.p, &l);
    EXPECT_EQ(got.Basis, c.want) << c.name;
    EXPECT_DOUBLE_EQ(got.Sends, c.sends) << c.name;
    EXPECT_EQ(got.Pads, c.pads) << c.name;
    EXPECT_EQ(RotationReason(got), c.reason) << c.name;
  }
  // A placement of no line item has nothing but the table.
  EXPECT_EQ(CheckRotation(placement("U9", soic, 0), nullptr).Basis, RotationBasis::Guess);
}

TEST(RotationTrust, TheOrdersReviewCountsEveryGuess) {
  verdicttest::Order o;
  o.add("U1", 1);
  o.add("U2", 1);
  o.add("U3", 1, std::nullopt, true);  // excluded: not in the order, not reviewed
  o.add("R1", 1);
  o.add("Q1", 1);
  std::vector<kicad::Placement> placements = {
      placement("U1", "SOIC-8_3.9x4.9mm_P1.27mm", 0),
      // Mirrored and turned back by the same half turn: sent as designed, so not listed, yet a guess.
      placement("U2", "SOT-23-6", 0, "bottom", "Package_TO_SOT_SMD"),
      placement("U3", "SOIC-8_3.9x4.9mm_P1.27mm", 0),
      placement("R1", "R_0402_1005Metric", 0),
      placement("Q1", "SOT-23", 90, "top", "Package_TO_SOT_SMD"),
  };
  RotationReview r = ReviewRotations(o.lines, placements);
  EXPECT_EQ(r.Fixes, OrderRotations(o.lines, placements));  // the list the order zip is written by
  ASSERT_EQ(r.Fixes.size(), 2u);
  EXPECT_EQ(r.Fixes[0].Designator, "U1");
  EXPECT_EQ(r.Fixes[1].Designator, "Q1");
  ASSERT_EQ(r.Checks.size(), 2u);
  EXPECT_EQ(r.Checks[0].Basis, RotationBasis::Guess);
  EXPECT_EQ(r.Checks[1].Basis, RotationBasis::Rule);
  EXPECT_EQ(r.Guesses, 2);

  // Once U1's and U2's pads are in, nothing is guessed.
  std::vector<kicad::Land> boardSOT = pinOneAt(-1.1, -0.95), vendorSOT = pinOneAt(1.1, 0.95);
  o.lines[0].BoardLands = &boardSOIC;
  o.lines[0].VendorLands = &downTheLeft;
  o.lines[1].BoardLands = &boardSOT;
  o.lines[1].VendorLands = &vendorSOT;
  r = ReviewRotations(o.lines, placements);
  EXPECT_EQ(r.Guesses, 0);
  EXPECT_EQ(r.Checks[0].Basis, RotationBasis::PadsDiffer);
  EXPECT_EQ(r.Checks[0].Pads, 0);
}

}  // namespace
}  // namespace verdict
