// The fit of vendor footprints on the board's lands, and the tally the Export tab and the
// headless check report.
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "verdict/fit.hpp"

namespace verdict {
namespace {

kicad::Land pad(double x, double w) {
  kicad::Land l;
  l.X = x;
  l.W = l.H = w;
  return l;
}

TEST(Fit, NothingToCompareFits) {
  std::vector<kicad::Land> two = {pad(-1, 0.5), pad(1, 0.5)};
  std::vector<kicad::Land> three = {pad(-1, 0.5), pad(0, 0.5), pad(1, 0.5)};
  EXPECT_TRUE(LandFit(nullptr, &three).Fits) << "no land on the board";
  EXPECT_TRUE(LandFit(&two, nullptr).Fits) << "not fetched";
  FitVerdict bad = LandFit(&two, &three);
  EXPECT_FALSE(bad.Fits);
  EXPECT_EQ(bad.Message, "part has 3 pads, the land has 2");
  EXPECT_TRUE(LandFit(&three, &two).Fits);
}

TEST(Fit, Tally) {
  std::vector<kicad::Land> lands = {pad(-1, 0.5), pad(1, 0.5)};
  std::vector<kicad::Land> none;
  FitVerdict misfit{false, "part has 3 pads, the land has 2"};
  std::vector<FitCase> cases = {
      {true, PadsFetch::Fetched, &lands, {}},        // checked
      {true, PadsFetch::Fetched, &lands, misfit},    // checked and bad
      {true, PadsFetch::Fetched, &none, {}},         // no pads published: unchecked
      {true, PadsFetch::Unreachable, nullptr, {}},   // given up: unchecked
      {true, PadsFetch::Pending, nullptr, {}},       // still to come
      {false, PadsFetch::Fetched, &lands, misfit},   // excluded, uncoded or no land: not counted
  };
  FitCounts t = FitTally(cases);
  EXPECT_EQ(t.Checked, 2);
  EXPECT_EQ(t.Bad, 1);
  EXPECT_EQ(t.Unchecked, 2);
  EXPECT_EQ(t.Pending, 1);
}

}  // namespace
}  // namespace verdict
