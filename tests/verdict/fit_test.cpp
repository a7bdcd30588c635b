// The fit of vendor footprints on the board's lands, and the tally the Export tab and the
// headless check report.
#include <gtest/gtest.h>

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
  EXPECT_TRUE(landFit(nullptr, &three).fits) << "no land on the board";
  EXPECT_TRUE(landFit(&two, nullptr).fits) << "not fetched";
  fitVerdict bad = landFit(&two, &three);
  EXPECT_FALSE(bad.fits);
  EXPECT_EQ(bad.message, "part has 3 pads, the land has 2");
  EXPECT_TRUE(landFit(&three, &two).fits);
}

TEST(Fit, Tally) {
  std::vector<kicad::Land> lands = {pad(-1, 0.5), pad(1, 0.5)};
  std::vector<kicad::Land> none;
  fitVerdict misfit{false, "part has 3 pads, the land has 2"};
  std::vector<fitCase> cases = {
      {true, padsFetch::fetched, &lands, {}},        // checked
      {true, padsFetch::fetched, &lands, misfit},    // checked and bad
      {true, padsFetch::fetched, &none, {}},         // no pads published: unchecked
      {true, padsFetch::unreachable, nullptr, {}},   // given up: unchecked
      {true, padsFetch::pending, nullptr, {}},       // still to come
      {false, padsFetch::fetched, &lands, misfit},   // excluded, uncoded or no land: not counted
  };
  fitCounts t = fitTally(cases);
  EXPECT_EQ(t.checked, 2);
  EXPECT_EQ(t.bad, 1);
  EXPECT_EQ(t.unchecked, 2);
  EXPECT_EQ(t.pending, 1);
}

}  // namespace
}  // namespace verdict
