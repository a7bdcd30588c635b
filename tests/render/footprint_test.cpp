// The footprint picture (quarter turns, the pixel-per-millimetre cap, pad colours) and the pad
// summary line, on made-up lands and on every footprint of the real boards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cells.hpp"
#include "kicad/design.hpp"
#include "render/footprint.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace {

using render::Kind;
using rendertest::CountPixels;
using rendertest::Of;
using rendertest::PixelColour;

kicad::Land land(std::string name, double x, double y, double w, double h, bool hole = false, std::string net = "") {
  kicad::Land l;
  l.Name = name;
  l.X = x, l.Y = y, l.W = w, l.H = h;
  l.Hole = hole;
  l.Net = std::move(net);
  l.First = name == "1" || name == "A1";
  return l;
}

// Pin 1 at the origin and a 1.0 × 0.5 pad to its right.
const std::vector<kicad::Land> kTwoPads = {land("1", 0, 0, 0.5, 0.5), land("2", 1, 0, 1.0, 0.5)};

TEST(Footprint, QuarterTurns) {
  // Turned by 90 degrees the second pad sits at (0, 1), 0.5 × 1.0: below pin 1, Y growing down.
  text::Block turned = render::Footprint(kTwoPads, 20, 10, "", 90);
  EXPECT_EQ(turned, render::Footprint(std::vector{land("1", 0, 0, 0.5, 0.5), land("2", 0, 1, 0.5, 1.0)}, 20, 10, "", 0));
  EXPECT_EQ(PixelColour(turned, 10, 3), Of(Kind::Selected));
  EXPECT_EQ(PixelColour(turned, 10, 14), Of(Kind::PlainPad));

  const std::vector<kicad::Land> atMinus90 = {land("1", 0, 0, 0.5, 0.5), land("2", 0, -1, 0.5, 1.0)};
  const struct {
    double rotation;
    double sameAs;
  } cases[] = {
      {-90, 270}, {45, 90}, {-45, 270}, {44.9, 0}, {134.9, 90}, {135, 180}, {450, 90}, {-720, 0}, {360, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::Footprint(kTwoPads, 20, 10, "", c.rotation), render::Footprint(kTwoPads, 20, 10, "", c.sameAs))
        << c.rotation;
  }
  EXPECT_EQ(render::Footprint(kTwoPads, 20, 10, "", -90), render::Footprint(atMinus90, 20, 10, "", 0));
  EXPECT_EQ(render::Footprint(kTwoPads, 20, 10, "", std::nan("")), render::Footprint(kTwoPads, 20, 10, "", 0));
}

// A 0402 (two 0.6 mm pads 1 mm apart) is never drawn above 14 px/mm: pin 1 is 8 × 8 pixels
// (−0.8 … −0.2 mm and −0.3 … 0.3 mm) however large the picture.
TEST(Footprint, SmallPartsAreCappedAt14PixelsPerMillimetre) {
  const std::vector<kicad::Land> r0402 = {land("1", -0.5, 0, 0.6, 0.6), land("2", 0.5, 0, 0.6, 0.6)};
  for (auto [w, h] : {std::pair{40, 12}, {120, 40}, {200, 60}}) {
    text::Block pic = render::Footprint(r0402, w, h, "", 0);
    ASSERT_EQ(pic.size(), static_cast<size_t>(h));
    EXPECT_EQ(CountPixels(pic, Kind::Selected), 64) << w << "×" << h;
    EXPECT_EQ(CountPixels(pic, Kind::PlainPad), 64) << w << "×" << h;
  }
  // A picture too small for 14 px/mm scales the part down to fit: 1.6 mm in 18 pixels.
  EXPECT_LT(CountPixels(render::Footprint(r0402, 20, 6, "", 0), Kind::Selected), 64);
}

TEST(Footprint, PadColours) {
  const struct {
    kicad::Land pad;
    std::string net;
    Kind want;
  } cases[] = {
      {land("1", 0, 0, 1, 1, true, "GND"), "GND", Kind::Selected},
      {land("A1", 0, 0, 1, 1), "", Kind::Selected},
      {land("2", 0, 0, 1, 1, true, "GND"), "GND", Kind::Highlighted},
      {land("2", 0, 0, 1, 1, false, "GND"), "gnd", Kind::PlainPad},  // net names match exactly
      {land("2", 0, 0, 1, 1, true, "VCC"), "GND", Kind::DrilledPad},
      {land("2", 0, 0, 1, 1, false, ""), "", Kind::PlainPad},  // no net given highlights nothing
      {land("01", 0, 0, 1, 1), "", Kind::PlainPad},
  };
  for (const auto& c : cases) {
    text::Block pic = render::Footprint(std::vector{c.pad}, 20, 10, c.net, 0);
    EXPECT_EQ(PixelColour(pic, 10, 10), Of(c.want)) << c.pad.Name << " net " << c.net;
  }
}

TEST(Footprint, TooSmallOrNoLandsGivesNothing) {
  EXPECT_TRUE(render::Footprint({}, 40, 20, "", 0).empty());
  EXPECT_TRUE(render::Footprint(kTwoPads, 5, 20, "", 0).empty());
  EXPECT_TRUE(render::Footprint(kTwoPads, 40, 2, "", 0).empty());
  text::Block least = render::Footprint(kTwoPads, 6, 3, "", 0);
  ASSERT_EQ(least.size(), 3u);
  EXPECT_EQ(least[0].Width(), 6);
  // Pads of no size still show as a pixel each.
  text::Block dots = render::Footprint(std::vector{land("1", 0, 0, 0, 0), land("2", 2, 0, 0, 0)}, 20, 10, "", 0);
  EXPECT_EQ(CountPixels(dots, Kind::Selected), 1);
  EXPECT_EQ(CountPixels(dots, Kind::PlainPad), 1);
}

TEST(FootprintSummary, CountsSizeAndDrilled) {
  EXPECT_EQ(render::FootprintSummary({}), "");
  EXPECT_EQ(render::FootprintSummary(std::vector{land("1", 3, 4, 1.0, 0.6)}), "1 pad · 1.0×0.6mm");
  std::vector<kicad::Land> dip;
  for (int i = 0; i < 4; ++i) {
    dip.push_back(land(std::to_string(i + 1), 0, i * 1.0, 1.0, 1.0, true));
    dip.push_back(land(std::to_string(8 - i), 5, i * 1.0, 1.0, 2.0, i == 0));
  }
  EXPECT_EQ(render::FootprintSummary(dip), "8 pads · 6.0×5.0mm · 5 drilled");
}

// Every footprint of every real board: pin 1 always shows in its colour, a pad's net lights up
// when asked, and the picture has the size asked for at every quarter turn.
TEST(Footprint, RealFootprints) {
  REQUIRE_FIXTURES();
  int withPin1 = 0;
  for (const std::string& dir : testsupport::KicadProjects()) {
    auto d = kicad::Load(testsupport::BoardOf(dir));
    ASSERT_TRUE(d) << d.error().Message();
    for (const auto& [name, lands] : d->Lands) {
      SCOPED_TRACE(dir + " " + name);
      bool pin1 = false, drilled = false;
      std::string net;
      for (const kicad::Land& l : lands) {
        pin1 |= l.First;
        drilled |= l.Hole && !l.First;
        if (!l.First && net.empty()) net = l.Net;
      }
      for (double rot : {0.0, 90.0, 180.0, 270.0}) {
        text::Block pic = render::Footprint(lands, 32, 12, "", rot);
        ASSERT_EQ(pic.size(), 12u);
        for (const text::Line& row : pic) ASSERT_EQ(row.Width(), 32);
        EXPECT_EQ(CountPixels(pic, Kind::Selected) > 0, pin1);
      }
      withPin1 += pin1;
      if (!net.empty()) {
        EXPECT_GT(CountPixels(render::Footprint(lands, 32, 12, net, 0), Kind::Highlighted), 0);
      }
      if (drilled && net.empty()) {
        EXPECT_GT(CountPixels(render::Footprint(lands, 32, 12, "", 0), Kind::DrilledPad), 0);
      }
      EXPECT_FALSE(render::FootprintSummary(lands).empty());
    }
  }
  EXPECT_GT(withPin1, 20);
}

}  // namespace
