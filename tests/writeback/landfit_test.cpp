// Land fit verdicts and pin-1 alignment on the cases the UI relies on.
#include <gtest/gtest.h>

#include <vector>

#include "kicad/landfit.hpp"
#include "kicad/padalign.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

// Hand-built pads go through the fit verdict, the span and the pin-1 angle, and the results are
// compared with fixed values. A pad is marked First only when its name is "1", so box and pin1
// supply a pin 1 while pads supplies none.
Land land(const char* name, double x, double y, double w, double h) {
  Land l;
  l.Name = name;
  l.X = x, l.Y = y, l.W = w, l.H = h;
  l.First = l.Name == "1";
  return l;
}

// Two pads whose outer edges span w by h, centred on the origin.
std::vector<Land> box(double w, double h) { return {land("1", -w / 2 + 0.25, 0, 0.5, h), land("2", w / 2 - 0.25, 0, 0.5, h)}; }

std::vector<Land> pads(int n) { return std::vector<Land>(static_cast<size_t>(n), land("", 0, 0, 1, 1)); }

Land pin1(double x, double y) { return land("1", x, y, 0.5, 0.5); }

TEST(LandFit, Verdicts) {
  struct Case {
    const char* name;
    std::vector<Land> board, part;
    Fit want;
  };
  // The diagonal of box(3.0, 4.0) is 5.0. At about 3.2, box(2.0, 2.5) is below the 3.5 limit and
  // fails; box(2.0, 3.0), at about 3.61, fits.
  const Case cases[] = {
      {"more part pads than land pads", pads(2), pads(3), {false, "part has 3 pads, the land has 2"}},
      {"fewer part pads", pads(8), pads(5), {}},
      {"empty board list", {}, pads(3), {}},
      {"empty part list", pads(3), {}, {}},
      {"part far smaller", box(3.0, 4.0), box(2.0, 2.5), {false, "part is 3.2mm across, the land is 5.0mm"}},
      {"part a little smaller", box(3.0, 4.0), box(2.0, 3.0), {}},
      {"part larger", box(3.0, 4.0), box(6.0, 8.0), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LandFit(c.board, c.part), c.want) << c.name;
}

TEST(LandFit, PadCountsAndSpan) {
  // A count of zero or less gives the passing verdict, not a mismatch.
  EXPECT_EQ(FitsLand(0, 5), Fit{});
  EXPECT_EQ(FitsLand(4, -1), Fit{});
  EXPECT_EQ(FitsLand(4, 4), Fit{});
  EXPECT_EQ(FitsLand(1, 2), (Fit{false, "part has 2 pads, the land has 1"}));
  EXPECT_DOUBLE_EQ(Span({}), 0);
  EXPECT_DOUBLE_EQ(Span(box(3.0, 4.0)), 5.0);
  // A part spanning 3.6 against a 5.0 land: 3.6 is not below 3.5.
  std::vector<Land> part = {land("", 0, 0, 3.6, 0)};
  EXPECT_NEAR(Span(part), 3.6, 1e-12);
  // The pad is passed twice so both lists hold two pads and only the span can decide.
  EXPECT_TRUE(LandFit(box(3.0, 4.0), {part[0], part[0]}).Fits);
}

TEST(PadAlign, Pin1Angles) {
  struct Case {
    const char* name;
    std::vector<Land> board, part;
    double want;
  };
  // The result is board angle minus part angle, rounded to a quarter turn and not wrapped: 180 -
  // (-90) = 270, and 174.3 - (-174.3) = 348.6 becomes 360. With no pin-1 direction on one side it
  // is 0.
  const Case cases[] = {
      {"quarter turns", {pin1(-1, 0)}, {pin1(0, -1)}, 270},
      {"no wrap-around", {pin1(-1, 0.1)}, {pin1(-1, -0.1)}, 360},
      {"same direction", {pin1(1, 1)}, {pin1(2, 2)}, 0},
      {"board pin 1 on the origin", {pin1(0, 0), pin1(1, 0)}, {pin1(0, 1)}, 0},
      {"part without pin 1", {pin1(1, 0)}, pads(2), 0},
      {"negative difference", {pin1(0, -1)}, {pin1(1, 0)}, -90},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(PadAlign(c.board, c.part), c.want) << c.name;

  EXPECT_FALSE(Pad1Angle({pin1(0, 0)}).has_value());
  EXPECT_FALSE(Pad1Angle(pads(4)).has_value());
  EXPECT_DOUBLE_EQ(*Pad1Angle({pin1(-1, 0)}), 180);
  // For a negative zero Y, atan2 gives -180; the expected angle is still 180.
  EXPECT_DOUBLE_EQ(*Pad1Angle({pin1(-1, -0.0)}), 180);
  EXPECT_DOUBLE_EQ(*Pad1Angle({pin1(0, 1)}), 90);  // Y grows downwards
}

}  // namespace
}  // namespace kicad
