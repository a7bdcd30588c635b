// The board picture: scale and placement of the extent, colour precedence, part boxes, copper,
// zoom and pan, and real boards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells.hpp"
#include "kicad/design.hpp"
#include "render/board.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace {

using render::Kind;
using rendertest::CountPixels;
using rendertest::Of;
using rendertest::PixelColour;

kicad::Board frame(double w, double h) {
  kicad::Board b;
  b.Min = {0, 0};
  b.Max = {w, h};
  b.Outline = {{{0, 0}, {w, 0}}, {{w, 0}, {w, h}}, {{w, h}, {0, h}}, {{0, h}, {0, 0}}};
  return b;
}

kicad::Placement part(std::string ref, double x, double y, double bw = 0, double bh = 0, std::string layer = "top") {
  kicad::Placement p;
  p.Designator = std::move(ref);
  p.X = x, p.Y = y, p.BodyW = bw, p.BodyH = bh;
  p.Layer = std::move(layer);
  return p;
}

kicad::GerberLayer layer(std::string file, std::string function, std::string role) {
  kicad::GerberLayer l;
  l.File = std::move(file), l.Function = std::move(function), l.Role = std::move(role);
  return l;
}

text::Block draw(const kicad::Board& b, const std::vector<kicad::Placement>& parts, int w, int h,
                 std::vector<std::string> selected = {}, std::vector<std::string> highlighted = {},
                 double zoom = 1, double panX = 0, double panY = 0, bool copper = true) {
  return render::Render(b, parts, w, h, copper, selected, highlighted, zoom, panX, panY);
}

// 100 × 50 mm in 40 × 12 cells: min(36 / 100, 20 / 50) = 0.36 px/mm around the centre pixel
// (20, 12), so the corners land on (2, 3) and (38, 21).
TEST(Render, ExtentFillsThePictureAtItsScale) {
  text::Block pic = draw(frame(100, 50), {}, 40, 12);
  ASSERT_EQ(pic.size(), 12u);
  for (const text::Line& row : pic) EXPECT_EQ(row.Width(), 40);
  EXPECT_EQ(PixelColour(pic, 2, 3), Of(Kind::Outline));
  EXPECT_EQ(PixelColour(pic, 38, 21), Of(Kind::Outline));
  EXPECT_EQ(PixelColour(pic, 20, 3), Of(Kind::Outline));
  EXPECT_EQ(PixelColour(pic, 1, 3), std::nullopt);
  EXPECT_EQ(PixelColour(pic, 2, 2), std::nullopt);
  EXPECT_EQ(PixelColour(pic, 39, 21), std::nullopt);
  EXPECT_EQ(PixelColour(pic, 38, 22), std::nullopt);
  EXPECT_EQ(PixelColour(pic, 20, 12), std::nullopt);  // inside the outline
}

TEST(Render, TooSmallGivesNothing) {
  EXPECT_TRUE(draw(frame(10, 10), {}, 3, 10).empty());
  EXPECT_TRUE(draw(frame(10, 10), {}, 10, 1).empty());
  text::Block tiny = draw(frame(10, 10), {}, 4, 2);
  ASSERT_EQ(tiny.size(), 2u);
  EXPECT_EQ(tiny[0].Width(), 4);
}

TEST(Render, HigherKindWinsWhereThingsMeet) {
  kicad::Board b = frame(100, 50);
  kicad::GerberLayer top = layer("F.Cu", "Top", "copper");
  top.Segments = {{{50, -10}, {50, 60}}};  // crosses the top and bottom edges of the outline
  b.Layers = {top};
  text::Block pic = draw(b, {}, 40, 12);
  EXPECT_EQ(PixelColour(pic, 20, 3), Of(Kind::Outline));
  EXPECT_EQ(PixelColour(pic, 20, 21), Of(Kind::Outline));
  EXPECT_EQ(PixelColour(pic, 20, 10), Of(Kind::TopTrack));

  // A selected part on a highlighted one shows selected, in either order of the placements.
  for (bool selectedFirst : {true, false}) {
    std::vector<kicad::Placement> parts = {part("U1", 50, 25), part("U2", 50, 25)};
    if (!selectedFirst) std::swap(parts[0], parts[1]);
    text::Block p = draw(b, parts, 40, 12, {"U1"}, {"U2"});
    EXPECT_EQ(PixelColour(p, 20, 12), Of(Kind::Selected));
  }
  // Listed in both sets, a part is selected; a highlighted part beats a plain one.
  EXPECT_EQ(PixelColour(draw(b, {part("U1", 50, 25)}, 40, 12, {"U1"}, {"U1"}), 20, 12), Of(Kind::Selected));
  EXPECT_EQ(PixelColour(draw(b, {part("U1", 50, 25), part("U2", 50, 25)}, 40, 12, {}, {"U2"}), 20, 12),
            Of(Kind::Highlighted));
  // A part on the outline covers it.
  EXPECT_EQ(PixelColour(draw(b, {part("R1", 0, 0)}, 40, 12), 2, 3), Of(Kind::TopPart));
}

// A 20 mm board in 104 × 52 cells is drawn at 5 px/mm.
TEST(Render, PartBoxes) {
  kicad::Board b = frame(20, 20);
  // No pads: ±trunc(0.3 × 5) = ±1 pixel, filled.
  text::Block bare = draw(b, {part("TP1", 10, 10)}, 104, 52);
  EXPECT_EQ(CountPixels(bare, Kind::TopPart), 9);
  EXPECT_EQ(PixelColour(bare, 51, 51), Of(Kind::TopPart));
  // At 0.36 px/mm the same part still shows as one pixel.
  EXPECT_EQ(CountPixels(draw(frame(100, 50), {part("TP1", 50, 25)}, 40, 12), Kind::TopPart), 1);

  // 4 × 2 mm body: half extents 10 and 5 pixels, so only the outline is drawn.
  text::Block big = draw(b, {part("U1", 10, 10, 4, 2, "bottom")}, 104, 52);
  EXPECT_EQ(PixelColour(big, 42, 47), Of(Kind::BottomPart));
  EXPECT_EQ(PixelColour(big, 62, 57), Of(Kind::BottomPart));
  EXPECT_EQ(PixelColour(big, 52, 52), std::nullopt);
  EXPECT_EQ(CountPixels(big, Kind::BottomPart), 2 * 21 + 2 * 9);

  // 4 × 0.4 mm: the narrow side is below 2 pixels, so the whole box is filled.
  text::Block flat = draw(b, {part("R1", 10, 10, 4, 0.4)}, 104, 52);
  EXPECT_EQ(CountPixels(flat, Kind::TopPart), 21 * 3);
}

TEST(Render, CopperOnlyWhenAsked) {
  kicad::Board b = frame(100, 50);
  kicad::GerberLayer inner = layer("In1.Cu", "Inner", "copper");
  inner.Segments = {{{10, 25}, {90, 25}}};
  kicad::GerberLayer bottom = layer("B.Cu", "Bottom", "copper");
  bottom.Segments = {{{50, 10}, {50, 20}}};
  kicad::GerberLayer vias = layer("vias", "", "via");
  vias.Pads = {{.At = {75, 40}, .W = 0.4, .H = 0.4, .Round = true}};
  b.Layers = {inner, bottom, vias};

  text::Block with = draw(b, {}, 40, 12);
  EXPECT_EQ(PixelColour(with, 11, 12), Of(Kind::InnerTrack));
  EXPECT_EQ(PixelColour(with, 20, 8), Of(Kind::BottomTrack));
  EXPECT_EQ(PixelColour(with, 29, 17), Of(Kind::Via));
  EXPECT_EQ(CountPixels(with, Kind::Via), 1);

  text::Block without = draw(b, {}, 40, 12, {}, {}, 1, 0, 0, false);
  for (Kind k : {Kind::InnerTrack, Kind::BottomTrack, Kind::Via}) EXPECT_EQ(CountPixels(without, k), 0);
  EXPECT_GT(CountPixels(without, Kind::Outline), 0);
}

TEST(Render, ZoomAndPan) {
  kicad::Board b = frame(100, 50);
  std::vector<kicad::Placement> parts = {part("R1", 75, 25)};  // 25 mm right of the centre
  EXPECT_EQ(PixelColour(draw(b, parts, 40, 12), 29, 12), Of(Kind::TopPart));
  EXPECT_EQ(text::Plain(draw(b, parts, 40, 12, {}, {}, 0)), text::Plain(draw(b, parts, 40, 12)));
  EXPECT_EQ(text::Plain(draw(b, parts, 40, 12, {}, {}, -3)), text::Plain(draw(b, parts, 40, 12)));
  EXPECT_EQ(PixelColour(draw(b, parts, 40, 12, {}, {}, 2), 38, 12), Of(Kind::TopPart));
  EXPECT_EQ(PixelColour(draw(b, parts, 40, 12, {}, {}, 1, -5, 3), 24, 15), Of(Kind::TopPart));
}

// A board with no height (parts in one row, no outline) keeps the scale of its width.
TEST(Render, FlatExtentKeepsTheOtherSidesScale) {
  kicad::Board b;
  b.Min = {0, 0};
  b.Max = {100, 0};
  text::Block pic = draw(b, {part("R1", 0, 0), part("R2", 100, 0)}, 40, 12);
  EXPECT_EQ(PixelColour(pic, 2, 12), Of(Kind::TopPart));
  EXPECT_EQ(PixelColour(pic, 38, 12), Of(Kind::TopPart));

  // Everything at one spot: 1 × 1 mm around it, so 20 px/mm and a part box ±6 pixels around the
  // middle.
  kicad::Board point;
  point.Min = point.Max = {5, 5};
  text::Block one = draw(point, {part("R1", 5, 5)}, 40, 12);
  EXPECT_EQ(PixelColour(one, 14, 12), Of(Kind::TopPart));
  EXPECT_EQ(PixelColour(one, 26, 18), Of(Kind::TopPart));
}

TEST(Render, ExtremeInputStaysBounded) {
  kicad::Board b = frame(100, 50);
  kicad::GerberLayer top = layer("F.Cu", "Top", "copper");
  top.Segments = {{{0, 25}, {100, 25}}, {{std::nan(""), 0}, {1e300, -1e300}}};
  b.Layers = {top};
  std::vector<kicad::Placement> parts = {part("U1", 50, 25, 1e308, 1e308), part("U2", std::nan(""), 1, -1, 2)};
  text::Block pic = draw(b, parts, 40, 12, {}, {}, 1e9, 0, 0);
  ASSERT_EQ(pic.size(), 12u);
  EXPECT_EQ(PixelColour(pic, 0, 12), Of(Kind::TopTrack));
  EXPECT_EQ(PixelColour(pic, 39, 12), Of(Kind::TopTrack));
}

TEST(Render, RealBoards) {
  REQUIRE_FIXTURES();
  for (const std::string& dir : testsupport::KicadProjects()) {
    SCOPED_TRACE(dir);
    auto d = kicad::Load(testsupport::BoardOf(dir));
    ASSERT_TRUE(d) << d.error().Message();
    ASSERT_TRUE(d->Board);
    ASSERT_FALSE(d->Placements.empty());

    text::Block plain = render::Render(*d->Board, d->Placements, 200, 60, true, {}, {}, 1, 0, 0);
    ASSERT_EQ(plain.size(), 60u);
    for (const text::Line& row : plain) EXPECT_EQ(row.Width(), 200);
    if (!d->Board->Outline.empty()) {
      EXPECT_GT(CountPixels(plain, Kind::Outline), 0);
    }
    EXPECT_GT(CountPixels(plain, Kind::TopPart) + CountPixels(plain, Kind::BottomPart), 0);
    EXPECT_EQ(CountPixels(plain, Kind::Selected), 0);

    std::vector<std::string> one = {d->Placements.front().Designator};
    text::Block marked = render::Render(*d->Board, d->Placements, 200, 60, true, one, {}, 1, 0, 0);
    EXPECT_GT(CountPixels(marked, Kind::Selected), 0);
  }
}

TEST(Render, RealBoardSides) {
  REQUIRE_FIXTURES();
  // The tinytapeout demo board has five parts on its back.
  auto d = kicad::Load(testsupport::BoardOf(testsupport::FixturesDir() + "/kicad/tt-demoboard"));
  ASSERT_TRUE(d) << d.error().Message();
  text::Block pic = render::Render(*d->Board, d->Placements, 200, 60, false, {}, {}, 1, 0, 0);
  EXPECT_GT(CountPixels(pic, Kind::BottomPart), 0);
  EXPECT_EQ(CountPixels(pic, Kind::TopTrack), 0);
}

}  // namespace
