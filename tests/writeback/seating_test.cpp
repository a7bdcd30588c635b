// Seating vendor parts on real boards: the board's pads where KiCad itself puts them (both sides),
// every recorded vendor footprint aligned to the board footprints of its package, the offset a
// connector anchored off its centre needs, and planted wrong seats caught by the pads.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "kicad/write.hpp"
#include "export/rotation.hpp"
#include "kicad/seating.hpp"
#include "support/fixtures.hpp"
#include "support/kicadoracle.hpp"
#include "support/vendorparts.hpp"

namespace kicad {
namespace {

using exporter::VendorPart;

Anchor anchorOf(const Component& c) { return {{c.X, c.Y}, c.Rot, c.Layer == "bottom"}; }

double length(Point p) { return std::hypot(p.X, p.Y); }

// KiCad 6 reads the older fixture boards; its pads on the board are the oracle for how a
// footprint's lands, bottom side included, turn and mirror onto the board.
TEST(Seating, LandsLieWhereKicadPutsThemOnBothSides) {
  REQUIRE_FIXTURES();
  int bottom = 0, compared = 0;
  for (const char* name : {"bitaxe-max-v2", "smartknob-view-base"}) {
    std::string board = testsupport::BoardOf(testsupport::FixturesDir() + "/kicad-6-7/" + name);
    auto dump = testsupport::KicadDump("pads", board);
    REQUIRE_KICAD(dump);
    std::map<std::pair<std::string, std::string>, std::vector<Point>> kicadPads;
    std::istringstream in(*dump);
    for (std::string ref, pad, side, x, y; std::getline(in, ref, '\t') && std::getline(in, pad, '\t') &&
                                           std::getline(in, side, '\t') && std::getline(in, x, '\t') &&
                                           std::getline(in, y);)
      kicadPads[{ref, pad}].push_back({std::stod(x), std::stod(y)});
    auto project = LoadProject(board);
    ASSERT_TRUE(project) << project.error().Message();
    for (const Component& c : project->Components) {
      Anchor a = anchorOf(c);
      for (const Land& l : LibraryLands(c.Lands, a.Bottom)) {
        auto k = kicadPads.find({c.Ref, l.Name});
        if (k == kicadPads.end() || k->second.size() != 1) continue;
        Point ours = OnBoard(a, {l.X, l.Y}), theirs = k->second.front();
        EXPECT_NEAR(ours.X, theirs.X, 1e-3) << name << " " << c.Ref << " pad " << l.Name;
        EXPECT_NEAR(ours.Y, theirs.Y, 1e-3) << name << " " << c.Ref << " pad " << l.Name;
        Point back = InFootprint(a, ours);
        EXPECT_NEAR(back.X, l.X, 1e-9);
        EXPECT_NEAR(back.Y, l.Y, 1e-9);
        ++compared;
        bottom += a.Bottom;
      }
    }
  }
  EXPECT_GT(bottom, 100);
  EXPECT_GT(compared, 500);
}

struct Pairing {
  std::string code, ref, side, footprint;
  std::optional<Seat> seat;
  Point offset;  // the vendor's centre in the footprint's drawing
  std::optional<double> padRotation;
};

std::vector<Pairing> pairings() {
  std::vector<Pairing> out;
  std::vector<Component> boards = exporter::boardFootprints();
  for (const VendorPart& part : exporter::recordedParts())
    for (const Component& c : boards) {
      if (!exporter::pairsWith(c.Footprint, c.LCSC, part)) continue;
      Anchor a = anchorOf(c);
      std::vector<Land> lands = LibraryLands(c.Lands, a.Bottom);
      Pairing p{part.code, c.Ref, c.Layer, c.Footprint, AlignSeat(a, lands, part.lands), {}, {}};
      if (p.seat) p.offset = InFootprint(a, p.seat->At);
      p.padRotation = exporter::PadRotation(lands, part.lands, a.Bottom, c.Rot);
      out.push_back(std::move(p));
    }
  return out;
}

TEST(Seating, RecordedPartsAlignToTheirBoardFootprints) {
  REQUIRE_FIXTURES();
  std::vector<Pairing> all = pairings();
  ASSERT_FALSE(all.empty());
  std::cout << "| part | footprint | ref | side | seat | offset mm | pads' rotation |\n|---|---|---|---|---|---|---|\n";
  std::map<std::string, int> aligned, offset;
  bool usbBottom = false, smallTop = false, smallBottom = false;
  for (const Pairing& p : all) {
    std::cout << base::Sprintf("| %s | %s | %s | %s | %s | %s | %s |\n", p.code, p.footprint, p.ref, p.side,
                               p.seat ? base::Sprintf("%g°", p.seat->Rotation) : std::string("—"),
                               p.seat ? base::Sprintf("%.3f, %.3f", p.offset.X, p.offset.Y) : std::string("—"),
                               p.padRotation ? base::Sprintf("%g°", *p.padRotation) : std::string("—"));
    if (!p.seat) continue;
    ++aligned[p.code];
    if (length(p.offset) > kOffsetTolerance) ++offset[p.code];
    // Where the pin-1 direction gives a rotation, aligning every pad gives the same.
    if (p.padRotation) {
      EXPECT_NEAR(*p.padRotation, p.seat->Rotation, 1e-6) << p.code << " " << p.ref;
    }
    usbBottom = usbBottom || (p.code == "C165948" && p.side == "bottom");
    if (p.code == "C25744" || p.code == "C1525") (p.side == "bottom" ? smallBottom : smallTop) = true;
  }
  // The USB-C receptacle's board footprints are anchored away from the part's centre.
  EXPECT_GT(aligned["C165948"], 0);
  EXPECT_EQ(offset["C165948"], aligned["C165948"]);
  // Passives and small packages sit centred: no offset, on either side.
  for (const char* code : {"C25744", "C1525", "C2929994", "C8545", "C9972", "C57759"}) {
    EXPECT_GT(aligned[code], 0) << code;
    EXPECT_EQ(offset[code], 0) << code;
  }
  EXPECT_TRUE(smallTop);
  EXPECT_TRUE(smallBottom);
  (void)usbBottom;
}

// Every pairing that aligns, seated where it aligned, has all its pads home; turned a quarter or
// half turn, or shifted a millimetre, it does not.
TEST(Seating, WrongSeatsAreCaughtByThePads) {
  REQUIRE_FIXTURES();
  std::vector<Component> boards = exporter::boardFootprints();
  int caughtTurn = 0, caughtShift = 0, seated = 0;
  for (const VendorPart& part : exporter::recordedParts())
    for (const Component& c : boards) {
      if (!exporter::pairsWith(c.Footprint, c.LCSC, part)) continue;
      Anchor a = anchorOf(c);
      std::vector<Land> lands = LibraryLands(c.Lands, a.Bottom);
      auto seat = AlignSeat(a, lands, part.lands);
      if (!seat) continue;
      ++seated;
      EXPECT_EQ(CheckSeat(a, lands, part.lands, *seat).WrongPin, 0) << part.code << " " << c.Ref;
      Seat turned = *seat, shifted = *seat;
      turned.Rotation += 90;
      shifted.At.X += 1.0;
      EXPECT_TRUE(CheckSeat(a, lands, part.lands, turned).Any()) << part.code << " " << c.Ref << " turned";
      caughtTurn += CheckSeat(a, lands, part.lands, turned).Any();
      caughtShift += CheckSeat(a, lands, part.lands, shifted).Any();
    }
  EXPECT_GT(seated, 20);
  EXPECT_EQ(caughtTurn, seated);
  // A millimetre is less than some connectors' pads are long; it moves every smaller part off.
  EXPECT_GE(caughtShift, seated * 9 / 10);
}

// A header whose board footprint is anchored on pin 1, as connector libraries draw them: the
// board's lands are the vendor's own pads moved so pin 1 sits on the anchor, so the part's centre
// lies exactly where the vendor's pin 1 is not.
TEST(Seating, AConnectorAnchoredOnPinOneGetsItsOffsetOnBothSides) {
  REQUIRE_FIXTURES();
  const VendorPart* jst = nullptr;
  std::vector<VendorPart> parts = exporter::recordedParts();
  for (const VendorPart& p : parts)
    if (p.code == "C160354") jst = &p;
  ASSERT_NE(jst, nullptr);
  Point pin1;
  for (const Land& l : jst->lands)
    if (l.First) pin1 = {l.X, l.Y};
  std::vector<Land> board = jst->lands;
  for (Land& l : board) l.X -= pin1.X, l.Y -= pin1.Y;
  for (bool bottom : {false, true})
    for (double rot : {0.0, 90.0, 135.0, 270.0}) {
      Anchor a{{120.5, 80.25}, rot, bottom};
      auto seat = AlignSeat(a, board, jst->lands);
      ASSERT_TRUE(seat) << bottom << " " << rot;
      Point off = InFootprint(a, seat->At);
      EXPECT_NEAR(off.X, -pin1.X, 1e-6) << bottom << " " << rot;
      EXPECT_NEAR(off.Y, -pin1.Y, 1e-6) << bottom << " " << rot;
      EXPECT_FALSE(CheckSeat(a, board, jst->lands, *seat).Any());
      // Seated on the anchor instead, as a position file without the offset sends it, it misses.
      Seat onAnchor = *seat;
      onAnchor.At = a.At;
      EXPECT_TRUE(CheckSeat(a, board, jst->lands, onAnchor).Any());
    }
}

// An applied offset is kept on the footprint like a rotation override, read back as the same
// offset, and taken away again without a trace.
TEST(Seating, AnOffsetIsWrittenIntoTheBoardAndReadBack) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/m17-mainboard", dir.path());
  auto before = base::ReadFile(board);
  ASSERT_TRUE(before);
  auto project = LoadProject(board);
  ASSERT_TRUE(project);
  FootprintKey usb;
  for (const Component& c : project->Components)
    if (c.Ref == "J402") usb = c.Key();
  ASSERT_EQ(usb.Ref, "J402");

  auto set = WriteBack(board, {}, {}, {}, {}, OffsetMap{{usb, Point{0, -1.5708}}});
  ASSERT_TRUE(set) << set.error().Message();
  EXPECT_EQ(set->OffsetSet, 1);
  auto again = LoadProject(board);
  ASSERT_TRUE(again);
  for (const Component& c : again->Components) {
    if (c.Ref != "J402") {
      EXPECT_FALSE(c.PartOffset) << c.Ref;
      continue;
    }
    ASSERT_TRUE(c.PartOffset);
    EXPECT_EQ(*c.PartOffset, (Point{0, -1.5708}));
  }
  auto cleared = WriteBack(board, {}, {}, {}, {}, OffsetMap{{usb, std::nullopt}});
  ASSERT_TRUE(cleared) << cleared.error().Message();
  EXPECT_EQ(cleared->OffsetCleared, 1);
  EXPECT_EQ(*base::ReadFile(board), *before);
}

TEST(Seating, OffsetTextReadsOnlyTwoNumbers) {
  EXPECT_EQ(ParsePartOffset(" 0 -1.5708 "), (Point{0, -1.5708}));
  EXPECT_EQ(ParsePartOffset("1.25 2"), (Point{1.25, 2}));
  for (const char* bad : {"", "1", "1 2 3", "x 2", "1,2", "nan 1", "1 inf"}) EXPECT_FALSE(ParsePartOffset(bad)) << bad;
  EXPECT_EQ(FormatPartOffset({0, -1.57079}), "0 -1.5708");
  EXPECT_EQ(FormatPartOffset({-0.00001, 2.5}), "0 2.5");
}

}  // namespace
}  // namespace kicad
