// The pixel canvas: precedence of kinds, lines, boxes, the millimetre-to-pixel transform and the
// half-block composition into styled text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "cells.hpp"
#include "render/canvas.hpp"
#include "support/printers.hpp"

namespace {

using render::Canvas;
using render::Kind;
using render::Px;
using rendertest::Of;

// Collects the pixels whose final kind is k; one that a higher kind has covered is not counted. A
// set makes the comparisons independent of drawing order.
std::set<std::pair<Px, Px>> pixelsOf(const Canvas& c, Kind k) {
  std::set<std::pair<Px, Px>> out;
  for (Px y = 0; y < c.Height(); ++y)
    for (Px x = 0; x < c.Width(); ++x)
      if (c.At(x, y) == k) out.insert({x, y});
  return out;
}

TEST(Colour, TableOfKinds) {
  EXPECT_FALSE(render::Colour(Kind::Empty));
  const std::pair<Kind, const char*> table[] = {
      {Kind::InnerTrack, "#3a3626"}, {Kind::BottomTrack, "#2f4f6f"}, {Kind::TopTrack, "#7a4a1e"},
      {Kind::Via, "#caa63c"},        {Kind::Outline, "#a7c957"},     {Kind::BottomPart, "#b06de0"},
      {Kind::TopPart, "#4cc9f0"},    {Kind::Highlighted, "#f6bd60"}, {Kind::Selected, "#ff477e"},
  };
  for (auto [kind, hex] : table) EXPECT_EQ(render::Colour(kind), text::ParseHex(hex)) << hex;
  // A value beyond the listed kinds gets no colour, just as Empty does.
  EXPECT_FALSE(render::Colour(static_cast<Kind>(10)));
}

TEST(Canvas, HigherKindWinsWhateverTheOrder) {
  Canvas a(4, 4), b(4, 4);
  a.set(1, 1, Kind::TopTrack);
  a.set(1, 1, Kind::Outline);
  b.set(1, 1, Kind::Outline);
  b.set(1, 1, Kind::TopTrack);
  EXPECT_EQ(a.At(1, 1), Kind::Outline);
  EXPECT_EQ(b.At(1, 1), Kind::Outline);
  a.set(-1, 0, Kind::Selected);  // outside: ignored
  a.set(4, 3, Kind::Selected);
  EXPECT_EQ(pixelsOf(a, Kind::Selected).size(), 0u);
}

TEST(Canvas, LineIncludesBothEndsAndSteps) {
  Canvas c(8, 8);
  c.line(0, 0, 4, 2, Kind::TopTrack);
  // The line climbs 2 over 4 columns, so its exact heights are 0, 0.5, 1, 1.5 and 2. The halves go
  // to the larger y, which puts column 1 on row 1 and column 3 on row 2.
  EXPECT_EQ(pixelsOf(c, Kind::TopTrack), (std::set<std::pair<Px, Px>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  Canvas d(8, 8);
  d.line(5, 6, 5, 6, Kind::TopTrack);
  EXPECT_EQ(pixelsOf(d, Kind::TopTrack), (std::set<std::pair<Px, Px>>{{5, 6}}));
  Canvas e(8, 8);
  e.line(2, 7, 2, 3, Kind::Outline);  // upwards, vertical
  EXPECT_EQ(pixelsOf(e, Kind::Outline).size(), 5u);
}

// A zoomed-in board puts tracks far beyond the canvas; only the visible stretch is walked, and it
// must be exactly the stretch the whole line would have drawn there.
TEST(Canvas, LinesCutByTheEdgeDrawTheSamePixels) {
  // Shifts the small canvas's window to pixels 50 to 69 of the big one. The second, fourth and
  // fifth lines fit the big canvas whole; the others are cut there too, but at different points,
  // so a cut that altered the slope or rounding would show up as a mismatch.
  const Px kOff = 50;
  const std::pair<Px, Px> ends[][2] = {
      {{-40, -13}, {70, 31}}, {{69, 2}, {-30, 17}}, {{5, -60}, {12, 90}},
      {{-45, 40}, {30, -41}}, {{-7, -7}, {40, 40}}, {{3, -100}, {3, 100}},
  };
  for (const auto& e : ends) {
    Canvas small(20, 20), big(120, 120);
    small.line(e[0].first, e[0].second, e[1].first, e[1].second, Kind::TopTrack);
    big.line(e[0].first + kOff, e[0].second + kOff, e[1].first + kOff, e[1].second + kOff, Kind::TopTrack);
    for (Px y = 0; y < 20; ++y)
      for (Px x = 0; x < 20; ++x) EXPECT_EQ(small.At(x, y), big.At(x + kOff, y + kOff)) << x << "," << y;
  }
  Canvas far(10, 10);
  // This line is about a billion pixels long, of which ten are visible.
  far.line(-(Px{1} << 29), 5, Px{1} << 29, 5, Kind::TopTrack);
  EXPECT_EQ(pixelsOf(far, Kind::TopTrack).size(), 10u);
}

// The corners are put in order first, so (4, 3) to (1, 1) covers columns 1 to 3 and rows 1 to 2,
// six pixels. Where both bounds of an axis are equal, that axis still gets one pixel; otherwise a
// very small box would vanish.
TEST(Canvas, BoxExcludesTheLargerBoundsUnlessEqual) {
  Canvas c(8, 8);
  c.box(4, 3, 1, 1, Kind::TopPart);  // corners in any order
  EXPECT_EQ(pixelsOf(c, Kind::TopPart),
            (std::set<std::pair<Px, Px>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
  Canvas d(8, 8);
  d.box(2, 5, 2, 5, Kind::TopPart);
  EXPECT_EQ(pixelsOf(d, Kind::TopPart), (std::set<std::pair<Px, Px>>{{2, 5}}));
  Canvas e(8, 8);
  e.box(-100, 6, 100, 6, Kind::TopPart);  // one row, clipped
  EXPECT_EQ(pixelsOf(e, Kind::TopPart).size(), 8u);
}

TEST(Canvas, RectOutlineIncludesItsBounds) {
  Canvas c(10, 10);
  // Takes a centre and half extents, not corners: centre (4, 4) with 2 and 1 gives columns 2 to 6
  // and rows 3 to 5, both bounds drawn.
  c.rectOutline(4, 4, 2, 1, Kind::BottomPart);
  auto px = pixelsOf(c, Kind::BottomPart);
  EXPECT_EQ(px.size(), 12u);  // two rows of 5, and the two columns add the middle row's ends
  EXPECT_TRUE(px.count({2, 3}) && px.count({6, 5}) && px.count({2, 4}) && px.count({6, 4}));
  EXPECT_FALSE(px.count({4, 4}));
}

TEST(Transform, RoundsHalvesAwayFromZeroAndPinsNonsense) {
  render::Transform t{.Scale = 1, .Centre = {0, 0}, .HalfW = 0, .HalfH = 0};
  EXPECT_EQ(t.apply({0.5, -0.5}), (render::Pixel{1, -1}));
  EXPECT_EQ(t.apply({1.49, -2.5}), (render::Pixel{1, -3}));
  // Each axis is (point - centre) × scale + half size + pan, then rounded. For x = 0 that is -50 ×
  // 0.36 + 20 + 3 = 5, and for y = 0 it is -25 × 0.36 + 12 - 2 = 1.
  render::Transform m{.Scale = 0.36, .Centre = {50, 25}, .HalfW = 20, .HalfH = 12, .PanX = 3, .PanY = -2};
  EXPECT_EQ(m.apply({0, 0}), (render::Pixel{5, 1}));
  EXPECT_EQ(m.apply({100, 50}), (render::Pixel{41, 19}));
  // Converting NaN or infinity to an integer is undefined in C++, so such coordinates are pinned
  // to values far outside a canvas: NaN to the negative side, positive infinity to the positive
  // side.
  render::Pixel nan = t.apply({std::nan(""), std::numeric_limits<double>::infinity()});
  EXPECT_LT(nan.X, -1000000);
  EXPECT_GT(nan.Y, 1000000);
}

// Each text cell stacks two pixels, so 6 × 4 pixels become two rows of six cells. A lone pixel is
// drawn as the upper or lower half block in the foreground colour, leaving the background unset.
// With both set, the upper is the foreground and the lower the background.
TEST(Compose, HalfBlocksAndRuns) {
  Canvas c(6, 4);
  c.set(0, 0, Kind::TopPart);  // upper only
  c.set(1, 1, Kind::BottomTrack);  // lower only
  c.set(2, 0, Kind::Outline);  // both
  c.set(2, 1, Kind::Via);
  c.set(3, 0, Kind::Outline);
  c.set(3, 1, Kind::Via);
  text::Block rows = render::compose(c);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Plain(), "▀▄▀▀  ");
  EXPECT_EQ(rows[1].Plain(), "      ");
  EXPECT_EQ(rows[0].Width(), 6);

  auto upperOnly = rendertest::CellAt(rows[0], 0);
  EXPECT_EQ(upperOnly->Style, text::Style{}.Foreground("#4cc9f0"));
  auto lowerOnly = rendertest::CellAt(rows[0], 1);
  EXPECT_EQ(lowerOnly->Style, text::Style{}.Foreground("#2f4f6f"));
  EXPECT_EQ(rendertest::PixelColour(rows, 1, 0), std::nullopt);
  EXPECT_EQ(rendertest::PixelColour(rows, 1, 1), Of(Kind::BottomTrack));
  auto both = rendertest::CellAt(rows[0], 2);
  EXPECT_EQ(both->Style, text::Style{}.Foreground("#a7c957").Background("#caa63c"));
  // A row without pixels is a single unstyled span of spaces, which keeps its full width.
  EXPECT_TRUE(rows[1].Spans().size() == 1 && rows[1].Spans()[0].Style.IsPlain());

  // One span per run of equal cells, not one per cell.
  EXPECT_EQ(rows[0].Spans().size(), 4u);
  // Columns 2 and 3 have the same two colours and share a span. The other three spans are the
  // upper half, the lower half and the two trailing blanks.
  EXPECT_EQ(rows[0].Spans()[2].Text, "▀▀");
}

}  // namespace
