// The placement check over whole real boards: every line item whose footprint a recorded vendor
// part can stand on gets that part, and the order is seated as positions.csv sends it. What is off
// is printed board by board; the USB-C receptacle anchored on its pin row needs its offset, parts
// that fit need none, and a planted turn or shift is caught on either side of the board. On one
// small part, the shift the check reports carries its sign in the position file's frame.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "kicad/design.hpp"
#include "support/fixtures.hpp"
#include "support/kicadoracle.hpp"
#include "support/vendorparts.hpp"
#include "verdict/placement.hpp"

namespace verdict {
namespace {

// A fixture board's order with the recorded vendor parts on the footprints they stand on.
struct BoardOrder {
  kicad::Design design;
  std::deque<std::vector<kicad::Land>> vendor;
  Lines lines;
  std::set<std::string> padded;  // line items given vendor pads

  explicit BoardOrder(const std::string& project, const std::vector<exporter::VendorPart>& parts) {
    auto d = kicad::Load(testsupport::BoardOf(project));
    EXPECT_TRUE(d) << project;
    if (!d) return;
    design = std::move(*d);
    for (kicad::Item& it : design.Items) {
      Line l;
      l.Item = &it;
      l.Excluded = it.ExcludedByDesign();
      if (auto lands = design.Lands.find(it.Footprint); lands != design.Lands.end()) {
        l.BoardLands = &lands->second;
        for (const exporter::VendorPart& p : parts)
          if (exporter::pairsWith(it.Footprint, it.LCSC, p) && kicad::AlignSeat({}, lands->second, p.lands)) {
            l.VendorLands = &vendor.emplace_back(p.lands);
            padded.insert(it.ID());
            break;
          }
      }
      lines.push_back(l);
    }
  }
  Line* lineOf(const std::string& ref) {
    for (Line& l : lines)
      for (const std::string& d : l.Item->Designators)
        if (d == ref) return &l;
    return nullptr;
  }
  PlacementReview review() const { return ReviewPlacements(lines, design.Placements); }
};

const Seating* seatingOf(const PlacementReview& r, const std::string& ref) {
  for (const Seating& s : r.Parts)
    if (s.Placement->Designator == ref) return &s;
  return nullptr;
}
// The seating points into the review, so a review that is about to go cannot be asked.
const Seating* seatingOf(PlacementReview&& r, const std::string& ref) = delete;

TEST(PlacementCheck, FixtureBoardsSeatedFromTheRecordedParts) {
  REQUIRE_FIXTURES();
  std::vector<exporter::VendorPart> parts = exporter::recordedParts();
  int checkedAll = 0, bottomChecked = 0, offsets = 0;
  for (const std::string& project : testsupport::KicadProjects()) {
    BoardOrder o(project, parts);
    PlacementReview r = o.review();
    std::vector<std::string> needOffset, failing;
    for (const Line& l : o.lines)
      if (!l.Excluded)
        if (auto off = PadsOffset(l); off && OffsetMatters(*off))
          needOffset.push_back(base::Sprintf("%s %.2f mm", l.Item->ID(), std::hypot(off->X, off->Y)));
    for (const Seating& s : r.Parts) {
      if (s.Checked && s.Anchor.Bottom) ++bottomChecked;
      if (s.Fails) failing.push_back(s.Placement->Designator + ": " + FaultText(s));
    }
    std::cout << base::Sprintf("%s: %d checked, %d without vendor pads, %d off their lands\n",
                               testsupport::CaseName(project), r.Checked, r.NoPads, r.Failing);
    for (const std::string& s : needOffset) std::cout << "  offset " << s << "\n";
    for (const std::string& s : failing) std::cout << "  fails  " << s << "\n";
    checkedAll += r.Checked;
    offsets += static_cast<int>(needOffset.size());
  }
  EXPECT_GT(checkedAll, 100);
  EXPECT_GT(bottomChecked, 0);
  EXPECT_GT(offsets, 0);
}

// The Module 17 mainboard carries the recorded USB-C receptacle under its own code.
TEST(PlacementCheck, TheUSBCReceptacleNeedsItsOffsetAndSeatsWithIt) {
  REQUIRE_FIXTURES();
  BoardOrder o(testsupport::FixturesDir() + "/kicad/m17-mainboard", exporter::recordedParts());
  Line* usb = o.lineOf("J402");
  ASSERT_NE(usb, nullptr);
  ASSERT_NE(usb->VendorLands, nullptr);
  auto off = PadsOffset(*usb);
  ASSERT_TRUE(off);
  EXPECT_TRUE(OffsetMatters(*off));
  PlacementReview initial = o.review();
  const Seating* before = seatingOf(initial, "J402");
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->Fails);
  ASSERT_TRUE(before->Shift);
  EXPECT_NEAR(std::hypot(before->Shift->X, before->Shift->Y), std::hypot(off->X, off->Y), 1e-9);
  EXPECT_FALSE(before->Turn);

  const_cast<kicad::Item*>(usb->Item)->PartOffset = off;
  PlacementReview after = o.review();
  EXPECT_FALSE(seatingOf(after, "J402")->Fails) << FaultText(*seatingOf(after, "J402"));
  // positions.csv moves it by the same distance, in the position file's frame.
  exporter::Shifts shifts = PartShifts(o.lines, o.design.Placements);
  ASSERT_TRUE(shifts.contains("J402"));
  EXPECT_NEAR(std::hypot(shifts["J402"].X, shifts["J402"].Y), std::hypot(off->X, off->Y), 1e-9);
}

// On a board with parts on both sides, a part that seats is caught once it is turned by an
// override, or moved by an offset its pads do not call for; a centred part needs no offset.
TEST(PlacementCheck, PlantedTurnsAndShiftsAreCaughtOnBothSides) {
  REQUIRE_FIXTURES();
  std::vector<exporter::VendorPart> parts = exporter::recordedParts();
  int planted = 0;
  for (const std::string& project : testsupport::KicadProjects()) {
    BoardOrder o(project, parts);
    PlacementReview r = o.review();
    std::set<std::string> sides;
    for (const Seating& s : r.Parts) {
      if (!s.Checked || s.Fails || s.LineOf->Item->Designators.size() != 1) continue;
      std::string side = s.Anchor.Bottom ? "bottom" : "top";
      if (sides.contains(side)) continue;
      sides.insert(side);
      std::string ref = s.Placement->Designator;
      auto* item = const_cast<kicad::Item*>(s.LineOf->Item);
      auto off = PadsOffset(*s.LineOf);
      ASSERT_TRUE(off) << ref;
      EXPECT_FALSE(OffsetMatters(*off)) << ref;
      const size_t idx = static_cast<size_t>(s.LineOf - o.lines.data());
      EXPECT_TRUE(SeatItems(o.lines, o.design.Placements)[idx].Seated) << ref;

      item->HasRotOverride = true;
      item->RotOverride = 90;
      PlacementReview withTurn = o.review();
      const Seating* turned = seatingOf(withTurn, ref);
      EXPECT_TRUE(turned->Fails) << project << " " << ref << " " << side;
      EXPECT_TRUE(turned->Turn && std::abs(std::abs(*turned->Turn) - 90) < 1e-6) << FaultText(*turned);
      // The line item as a whole: not seated, and named by the part that is off.
      ItemSeating seat = SeatItems(o.lines, o.design.Placements)[idx];
      EXPECT_FALSE(seat.Seated) << ref;
      EXPECT_TRUE(seat.Fault.starts_with(ref + " turned ")) << seat.Fault;
      item->HasRotOverride = false;

      item->PartOffset = kicad::Point{1.5, 0};
      PlacementReview withShift = o.review();
      const Seating* shifted = seatingOf(withShift, ref);
      EXPECT_TRUE(shifted->Fails) << project << " " << ref << " " << side;
      ASSERT_TRUE(shifted->Shift) << FaultText(*shifted);
      EXPECT_NEAR(std::hypot(shifted->Shift->X, shifted->Shift->Y), 1.5, 1e-6);
      EXPECT_FALSE(shifted->Turn);
      item->PartOffset.reset();
      ++planted;
    }
  }
  EXPECT_GE(planted, 4);
}

// A two-pad part whose vendor pads are its footprint's own, sent with an offset its pads do not
// call for (1.0 mm along the footprint's X, 0.5 mm down its drawing): the check reports the shift
// in the position file's frame (X right, Y up, as seen from the top), the offset turned with the
// footprint and, on the bottom, first mirrored top to bottom as KiCad stores a flipped footprint.
// positions.csv moves the row by the same amount. Worked by hand for each side and turn.
TEST(PlacementCheck, TheShiftIsReportedWithItsSignInThePositionFilesFrameOnBothSides) {
  auto land = [](const char* name, double x) {
    kicad::Land l;
    l.Name = name;
    l.X = x;
    l.W = 0.8;
    l.H = 0.95;
    l.First = std::string(name) == "1";
    return l;
  };
  const std::vector<kicad::Land> lands = {land("1", -0.8), land("2", 0.8)};
  struct Case {
    const char* layer;
    double rotation;
    kicad::Point shift;  // in the position file's frame
    const char* text;
  };
  const Case cases[] = {
      {"top", 0, {1.0, -0.5}, "shifted 1.00 / -0.50 mm · 2 pads over no land"},
      {"bottom", 0, {1.0, 0.5}, "shifted 1.00 / 0.50 mm · 2 pads over no land"},
      {"top", 90, {0.5, 1.0}, "shifted 0.50 / 1.00 mm · 2 pads over no land"},
      {"bottom", 90, {-0.5, 1.0}, "shifted -0.50 / 1.00 mm · 2 pads over no land"},
  };
  for (const Case& c : cases) {
    std::string at = std::string(c.layer) + " at " + std::to_string(c.rotation);
    kicad::Item item;
    item.Designators = {"R1"};
    item.Bases = {"R1"};
    item.Value = "10k";
    item.Quantity = 1;
    item.LCSC = "C1";
    item.PartOffset = kicad::Point{1.0, 0.5};
    Line line;
    line.Item = &item;
    line.BoardLands = &lands;
    line.VendorLands = &lands;
    kicad::Placement p;
    p.Designator = "R1";
    p.X = 40;
    p.Y = 30;
    p.Rotation = c.rotation;
    p.Layer = c.layer;
    p.Package = "R_0603_1608Metric";
    p.PackageLib = "Resistor_SMD";
    const Lines lines = {line};
    const std::vector<kicad::Placement> placements = {p};

    PlacementReview r = ReviewPlacements(lines, placements);
    ASSERT_EQ(r.Parts.size(), 1u) << at;
    const Seating& s = r.Parts.front();
    EXPECT_TRUE(s.Fails) << at;
    EXPECT_FALSE(s.Turn) << at;
    ASSERT_TRUE(s.Shift) << at;
    EXPECT_NEAR(s.Shift->X, c.shift.X, 1e-9) << at;
    EXPECT_NEAR(s.Shift->Y, c.shift.Y, 1e-9) << at;
    EXPECT_EQ(FaultText(s), c.text) << at;

    exporter::Shifts moved = PartShifts(lines, placements);
    ASSERT_TRUE(moved.contains("R1")) << at;
    EXPECT_NEAR(moved["R1"].X, c.shift.X, 1e-9) << at;
    EXPECT_NEAR(moved["R1"].Y, c.shift.Y, 1e-9) << at;
  }
}

// An offset that puts a part's centre on one of its footprint's pads must move the position file's
// row to where KiCad itself puts that pad, seen in the position file's frame (X as on the board,
// Y up): KiCad reads the older fixture boards, bottom sides included, and is the oracle of the sign.
TEST(PartShifts, AnOffsetMovesTheRowWhereKicadPutsThePadOnBothSides) {
  REQUIRE_FIXTURES();
  int bottom = 0, top = 0;
  for (const char* name : {"bitaxe-max-v2", "smartknob-view-base"}) {
    std::string board = testsupport::BoardOf(testsupport::FixturesDir() + "/kicad-6-7/" + name);
    auto dump = testsupport::KicadDump("pads", board);
    REQUIRE_KICAD(dump);
    std::map<std::pair<std::string, std::string>, std::vector<kicad::Point>> kicadPads;
    std::istringstream in(*dump);
    for (std::string ref, pad, side, x, y; std::getline(in, ref, '\t') && std::getline(in, pad, '\t') &&
                                           std::getline(in, side, '\t') && std::getline(in, x, '\t') &&
                                           std::getline(in, y);)
      kicadPads[{ref, pad}].push_back({std::stod(x), std::stod(y)});
    auto d = kicad::Load(board);
    ASSERT_TRUE(d);
    Lines lines;
    std::map<std::string, std::string> padOf;  // the pad each item's offset points at
    for (kicad::Item& it : d->Items) {
      auto lands = d->Lands.find(it.Footprint);
      if (it.ExcludedByDesign() || lands == d->Lands.end()) continue;
      for (const kicad::Land& l : lands->second)
        if (!l.Name.empty() && std::hypot(l.X, l.Y) > 0.5) {
          it.PartOffset = kicad::Point{l.X, l.Y};
          for (const std::string& ref : it.Designators) padOf[ref] = l.Name;
          break;
        }
      Line line;
      line.Item = &it;
      lines.push_back(line);
    }
    exporter::Shifts shifts = PartShifts(lines, d->Placements);
    for (const kicad::Placement& p : d->Placements) {
      auto pad = padOf.find(p.Designator);
      if (pad == padOf.end()) continue;
      auto k = kicadPads.find({p.Designator, pad->second});
      if (k == kicadPads.end() || k->second.size() != 1) continue;
      ASSERT_TRUE(shifts.contains(p.Designator)) << p.Designator;
      kicad::Point want{k->second.front().X - p.X, -(k->second.front().Y - p.Y)};
      EXPECT_NEAR(shifts[p.Designator].X, want.X, 1e-3) << name << " " << p.Designator << " " << p.Layer;
      EXPECT_NEAR(shifts[p.Designator].Y, want.Y, 1e-3) << name << " " << p.Designator << " " << p.Layer;
      (p.Layer == "bottom" ? bottom : top)++;
    }
  }
  EXPECT_GE(bottom, 10);
  EXPECT_GE(top, 20);
}

}  // namespace
}  // namespace verdict
