// positions.csv in KiCad's position-file frame, held against two oracles: KiCad's own position
// exporter on the KiCad 6 boards, and the position files designers uploaded with real orders; and
// the origin it is measured from, as the board's plot setting says in each spelling KiCad writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "kicad/design.hpp"
#include "kicad/kicad.hpp"
#include "support/compare.hpp"
#include "support/fixtures.hpp"
#include "support/kicadoracle.hpp"
#include "ziptest.hpp"

namespace exporter {
namespace {

using testing::entryData;
using testing::readZip;
using testing::ScopedEnv;

struct Row {
  std::string ref;
  double x = 0, y = 0, rot = 0;
  bool bottom = false;
};

std::string describe(const Row& r) {
  return r.ref + " at (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.rot) + "° " +
         (r.bottom ? "bottom" : "top");
}

// Rows of a position csv by header name (each file spells its columns its own way), keyed by designator.
std::map<std::string, Row> rowsOf(std::string text, const char* ref, const char* x, const char* y, const char* rot,
                                  const char* side) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  auto parsed = kicad::parseCSV(text);
  EXPECT_TRUE(parsed.has_value()) << parsed.error().Message();
  std::map<std::string, Row> out;
  if (!parsed || parsed->empty()) return out;
  const std::vector<kicad::CSVRow>& csv = *parsed;
  auto column = [&](const char* name) {
    auto at = std::find(csv[0].begin(), csv[0].end(), name);
    EXPECT_NE(at, csv[0].end()) << "no column " << name;
    return static_cast<size_t>(at - csv[0].begin());
  };
  size_t cr = column(ref), cx = column(x), cy = column(y), ca = column(rot), cs = column(side);
  for (size_t i = 1; i < csv.size(); ++i) {
    const kicad::CSVRow& r = csv[i];
    if (r.size() <= std::max({cr, cx, cy, ca, cs})) continue;
    out[r[cr]] = Row{r[cr], std::stod(r[cx]), std::stod(r[cy]), std::stod(r[ca]), base::ToLower(r[cs]) == "bottom"};
  }
  return out;
}

// The positions.csv of the order the program makes from a board without kicad-cli: every
// placement, no rotation overrides.
std::map<std::string, Row> orderPositions(const kicad::Design& d) {
  testsupport::TempDir emptyBin, dir;
  ScopedEnv path("PATH", emptyBin.path());
  std::string zip = dir.file("order.zip");
  auto st = WriteOrderZip(zip, d.Items, d.Placements, {}, {d.PCBPath, d.PlaceOrigin}, {});
  EXPECT_TRUE(st.has_value()) << st.error().Message();
  return rowsOf(entryData(readZip(zip), "positions.csv").value_or(""), "Designator", "Mid X", "Mid Y", "Rotation",
                "Layer");
}

std::vector<std::string> keys(const std::map<std::string, Row>& rows) {
  std::vector<std::string> out;
  for (const auto& [ref, r] : rows) out.push_back(ref);
  return out;
}

// The same angle, whatever turn each side writes it in (-90 and 270).
bool sameAngle(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360);
  return std::min(d, 360 - d) < 1e-3;
}

class KicadBoards : public ::testing::TestWithParam<const char*> {};

// KiCad 6 is the KiCad whose Python module Debian carries; it reads the KiCad 6 boards.
TEST_P(KicadBoards, PositionsMatchKicadsOwnExport) {
  REQUIRE_FIXTURES();
  std::string board = testsupport::BoardOf(testsupport::FixturesDir() + "/kicad-6-7/" + GetParam());
  auto kicadText = testsupport::KicadDump("positions", board);
  REQUIRE_KICAD(kicadText);
  std::map<std::string, Row> kicadRows = rowsOf(*kicadText, "Ref", "PosX", "PosY", "Rot", "Side");
  ASSERT_FALSE(kicadRows.empty());

  auto design = kicad::Load(board);
  ASSERT_TRUE(design.has_value()) << design.error().Message();
  std::map<std::string, Row> ours = orderPositions(*design);
  ASSERT_TRUE(testsupport::SameItems(keys(kicadRows), keys(ours), std::function([](const std::string& s) { return s; })));

  std::map<std::string, double> designed;
  for (const kicad::Placement& p : design->Placements) designed[p.Designator] = p.Rotation;
  for (const auto& [ref, k] : kicadRows) {
    const Row& o = ours.at(ref);
    // KiCad 6 wrote bottom-side X mirrored; KiCad 7 and later, and the assembler, do not.
    double kicadX = k.bottom ? -k.x : k.x;
    ASSERT_NEAR(o.x, kicadX, 1e-4) << "ours " << describe(o) << ", KiCad's " << describe(k);
    ASSERT_NEAR(o.y, k.y, 1e-4) << "ours " << describe(o) << ", KiCad's " << describe(k);
    ASSERT_EQ(o.bottom, k.bottom) << ref;
    ASSERT_TRUE(sameAngle(designed.at(ref), k.rot)) << ref << " read at " << designed.at(ref) << "°, KiCad " << k.rot;
  }
}

INSTANTIATE_TEST_SUITE_P(Real, KicadBoards, ::testing::Values("smartknob-view-base", "bitaxe-max-v2"),
                         [](const auto& info) { return testsupport::CaseName(info.param); });

// A small board with its auxiliary (drill/place) origin at (100, 80) and two parts, R1 on the top
// at (112.5, 70.25) turned 90° and C1 on the bottom at (95.5, 90) turned 180°, written as KiCad 8
// and later or as KiCad 6 and 7 write a board; `plot` is the plot setting's element, or none.
std::string originBoard(bool kicad8, const std::string& plot, bool auxOrigin = true) {
  std::string aux = auxOrigin ? "(aux_axis_origin 100 80)" : "";
  if (kicad8)
    return "(kicad_pcb\n\t(version 20240108)\n\t(generator \"pcbnew\")\n\t(general\n\t\t(thickness 1.6)\n\t)\n"
           "\t(paper \"A4\")\n\t(layers\n\t\t(0 \"F.Cu\" signal)\n\t\t(31 \"B.Cu\" signal)\n\t)\n"
           "\t(setup\n\t\t(pad_to_mask_clearance 0)\n\t\t" + aux + "\n\t\t(pcbplotparams\n"
           "\t\t\t(layerselection 0x00010fc_ffffffff)\n\t\t\t" + plot + "\n\t\t\t(outputdirectory \"\")\n\t\t)\n\t)\n"
           "\t(footprint \"Resistor_SMD:R_0603_1608Metric\"\n\t\t(layer \"F.Cu\")\n"
           "\t\t(uuid \"11111111-0000-4000-8000-000000000001\")\n\t\t(at 112.5 70.25 90)\n"
           "\t\t(property \"Reference\" \"R1\"\n\t\t\t(at 0 -1.43 90)\n\t\t\t(layer \"F.SilkS\")\n\t\t)\n"
           "\t\t(property \"Value\" \"10k\"\n\t\t\t(at 0 1.43 90)\n\t\t\t(layer \"F.Fab\")\n\t\t)\n\t\t(attr smd)\n"
           "\t\t(pad \"1\" smd roundrect\n\t\t\t(at -0.825 0 90)\n\t\t\t(size 0.8 0.95)\n\t\t\t(layers \"F.Cu\")\n\t\t)\n"
           "\t\t(pad \"2\" smd roundrect\n\t\t\t(at 0.825 0 90)\n\t\t\t(size 0.8 0.95)\n\t\t\t(layers \"F.Cu\")\n\t\t)\n\t)\n"
           "\t(footprint \"Capacitor_SMD:C_0402_1005Metric\"\n\t\t(layer \"B.Cu\")\n"
           "\t\t(uuid \"11111111-0000-4000-8000-000000000002\")\n\t\t(at 95.5 90 180)\n"
           "\t\t(property \"Reference\" \"C1\"\n\t\t\t(at 0 1.16 180)\n\t\t\t(layer \"B.SilkS\")\n\t\t)\n"
           "\t\t(property \"Value\" \"100n\"\n\t\t\t(at 0 -1.16 180)\n\t\t\t(layer \"B.Fab\")\n\t\t)\n\t\t(attr smd)\n"
           "\t\t(pad \"1\" smd roundrect\n\t\t\t(at -0.48 0 180)\n\t\t\t(size 0.56 0.62)\n\t\t\t(layers \"B.Cu\")\n\t\t)\n"
           "\t\t(pad \"2\" smd roundrect\n\t\t\t(at 0.48 0 180)\n\t\t\t(size 0.56 0.62)\n\t\t\t(layers \"B.Cu\")\n\t\t)\n\t)\n)\n";
  return "(kicad_pcb (version 20211014) (generator pcbnew)\n  (general (thickness 1.6))\n  (paper \"A4\")\n"
         "  (layers\n    (0 \"F.Cu\" signal)\n    (31 \"B.Cu\" signal)\n    (36 \"B.SilkS\" user \"B.Silkscreen\")\n"
         "    (37 \"F.SilkS\" user \"F.Silkscreen\")\n    (48 \"B.Fab\" user)\n    (49 \"F.Fab\" user)\n  )\n"
         "  (setup\n    (pad_to_mask_clearance 0)\n    " + aux + "\n    (pcbplotparams\n"
         "      (layerselection 0x00010fc_ffffffff)\n      " + plot + "\n      (outputdirectory \"\")\n    )\n  )\n"
         "  (net 0 \"\")\n"
         "  (footprint \"Resistor_SMD:R_0603_1608Metric\" (layer \"F.Cu\")\n"
         "    (tedit 5F68FEEE) (tstamp 11111111-0000-0000-0000-000000000001)\n    (at 112.5 70.25 90)\n"
         "    (attr smd)\n"
         "    (fp_text reference \"R1\" (at 0 -1.43 90) (layer \"F.SilkS\") (effects (font (size 1 1) (thickness 0.15))))\n"
         "    (fp_text value \"10k\" (at 0 1.43 90) (layer \"F.Fab\") (effects (font (size 1 1) (thickness 0.15))))\n"
         "    (pad \"1\" smd roundrect (at -0.825 0 90) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (roundrect_rratio 0.25))\n"
         "    (pad \"2\" smd roundrect (at 0.825 0 90) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\") (roundrect_rratio 0.25))\n"
         "  )\n"
         "  (footprint \"Capacitor_SMD:C_0402_1005Metric\" (layer \"B.Cu\")\n"
         "    (tedit 5F68FEEE) (tstamp 11111111-0000-0000-0000-000000000002)\n    (at 95.5 90 180)\n"
         "    (attr smd)\n"
         "    (fp_text reference \"C1\" (at 0 1.16) (layer \"B.SilkS\") (effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
         "    (fp_text value \"100n\" (at 0 -1.16) (layer \"B.Fab\") (effects (font (size 1 1) (thickness 0.15)) (justify mirror)))\n"
         "    (pad \"1\" smd roundrect (at -0.48 0 180) (size 0.56 0.62) (layers \"B.Cu\" \"B.Paste\" \"B.Mask\") (roundrect_rratio 0.25))\n"
         "    (pad \"2\" smd roundrect (at 0.48 0 180) (size 0.56 0.62) (layers \"B.Cu\" \"B.Paste\" \"B.Mask\") (roundrect_rratio 0.25))\n"
         "  )\n)\n";
}

// positions.csv measured from the auxiliary origin, (100, 80), Y up: R1 12.5 right of it and 9.75
// above, C1 4.5 left of it and 10 below (a bottom part's X as seen from the top, not mirrored).
const std::string kFromAuxOrigin =
    "Designator,Mid X,Mid Y,Layer,Rotation\nC1,-4.5000,-10.0000,Bottom,0\nR1,12.5000,9.7500,Top,90\n";
// The same parts from the page origin.
const std::string kFromPageOrigin =
    "Designator,Mid X,Mid Y,Layer,Rotation\nC1,95.5000,-90.0000,Bottom,0\nR1,112.5000,-70.2500,Top,90\n";

// The plot setting says whether position files are measured from the auxiliary origin: KiCad 8
// and later write it yes or no, KiCad 6 and 7 true or false, and a board without it uses the page
// origin, as does a board that names no auxiliary origin.
TEST(PositionOrigin, ThePlotSettingInEverySpellingKicadWrites) {
  struct Case {
    const char* name;
    bool kicad8;
    std::string plot;
    bool auxOrigin;
    bool aux;  // measured from the auxiliary origin
  };
  const Case cases[] = {
      {"KiCad 8 and later, yes", true, "(useauxorigin yes)", true, true},
      {"KiCad 8 and later, no", true, "(useauxorigin no)", true, false},
      {"KiCad 8 and later, no setting", true, "", true, false},
      {"KiCad 6 and 7, true", false, "(useauxorigin true)", true, true},
      {"KiCad 6 and 7, false", false, "(useauxorigin false)", true, false},
      {"KiCad 6 and 7, no setting", false, "", true, false},
      {"yes, but no auxiliary origin on the board", true, "(useauxorigin yes)", false, false},
  };
  testsupport::TempDir emptyBin, dir;
  ScopedEnv path("PATH", emptyBin.path());
  for (const Case& c : cases) {
    std::string board = dir.write("b.kicad_pcb", originBoard(c.kicad8, c.plot, c.auxOrigin));
    auto d = kicad::Load(board);
    ASSERT_TRUE(d) << c.name << ": " << d.error().Message();
    EXPECT_EQ(d->PlaceOrigin.Aux, c.aux) << c.name << ": kicad-cli is asked for the drill/place origin exactly then";
    std::string zip = dir.file("order.zip");
    auto st = WriteOrderZip(zip, d->Items, d->Placements, {}, {d->PCBPath, d->PlaceOrigin}, {});
    ASSERT_TRUE(st) << c.name << ": " << st.error().Message();
    EXPECT_EQ(entryData(readZip(zip), "positions.csv").value_or(""), c.aux ? kFromAuxOrigin : kFromPageOrigin)
        << c.name;
  }
}

// KiCad 6 itself reads "true" as measuring its position file from the auxiliary origin; its file
// agrees with ours once its mirrored bottom-side X is turned back.
TEST(PositionOrigin, KicadMeasuresFromTheAuxiliaryOriginWhenTheSettingIsTrue) {
  testsupport::TempDir dir;
  std::string board = dir.write("b.kicad_pcb", originBoard(false, "(useauxorigin true)"));
  auto kicadText = testsupport::KicadDump("positions", board);
  REQUIRE_KICAD(kicadText);
  std::map<std::string, Row> theirs = rowsOf(*kicadText, "Ref", "PosX", "PosY", "Rot", "Side");
  ASSERT_EQ(theirs.size(), 2u) << *kicadText;
  EXPECT_NEAR(theirs["R1"].x, 12.5, 1e-4);
  EXPECT_NEAR(theirs["R1"].y, 9.75, 1e-4);
  EXPECT_NEAR(-theirs["C1"].x, -4.5, 1e-4);
  EXPECT_NEAR(theirs["C1"].y, -10, 1e-4);
  EXPECT_TRUE(theirs["C1"].bottom);
}

struct DesignersOrder {
  const char* project;    // under the fixtures folder
  const char* positions;  // their position file, Designator, Mid X, Mid Y, Rotation and Layer columns
  const char* bom;        // their BOM, one row per part with its designators in one cell
  const char* code;       // the BOM's part-code column
};

// The designators their BOM gives a part code: the parts the assembler placed from their order.
std::vector<std::string> assembled(std::string text, const char* codeColumn) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  auto parsed = kicad::parseCSV(text);
  EXPECT_TRUE(parsed.has_value()) << parsed.error().Message();
  std::vector<std::string> out;
  if (!parsed || parsed->empty()) return out;
  const std::vector<kicad::CSVRow>& csv = *parsed;
  size_t refs = std::find(csv[0].begin(), csv[0].end(), "Designator") - csv[0].begin();
  size_t code = std::find(csv[0].begin(), csv[0].end(), codeColumn) - csv[0].begin();
  for (size_t i = 1; i < csv.size(); ++i) {
    if (csv[i].size() <= std::max(refs, code) || base::TrimSpace(csv[i][code]).empty()) continue;
    for (const std::string& ref : base::Split(csv[i][refs], ',')) out.emplace_back(base::TrimSpace(ref));
  }
  return out;
}

void PrintTo(const DesignersOrder& o, std::ostream* os) { *os << o.project; }

class DesignersOrders : public ::testing::TestWithParam<DesignersOrder> {};

// The designers had these boards assembled from their own files: after the one shift of their
// origin, every part the assembler placed sits where ours puts it, on the same side, turned the
// same way wherever our turn comes from a rule rather than a guess. (Parts their BOM leaves without
// a code were not placed, and their tools moved some of those, such as pin headers, to a centre.)
TEST_P(DesignersOrders, PlacedPartsAgreeAfterOneShiftOfTheOrigin) {
  REQUIRE_FIXTURES();
  const DesignersOrder& o = GetParam();
  std::string project = testsupport::FixturesDir() + "/" + o.project;
  auto positions = base::ReadFile(project + "/" + o.positions);
  ASSERT_TRUE(positions.has_value()) << positions.error().Message();
  auto bom = base::ReadFile(project + "/" + o.bom);
  ASSERT_TRUE(bom.has_value()) << bom.error().Message();
  std::map<std::string, Row> theirs = rowsOf(*positions, "Designator", "Mid X", "Mid Y", "Rotation", "Layer");
  std::vector<std::string> placedByThem = assembled(*bom, o.code);
  ASSERT_FALSE(placedByThem.empty());

  auto design = kicad::Load(testsupport::BoardOf(project));
  ASSERT_TRUE(design.has_value()) << design.error().Message();
  std::map<std::string, Row> ours = orderPositions(*design);
  std::map<std::string, const kicad::Placement*> placed;
  for (const kicad::Placement& p : design->Placements) placed[p.Designator] = &p;

  std::optional<kicad::Point> shift;
  int turnsCompared = 0;
  for (const std::string& ref : placedByThem) {
    ASSERT_TRUE(theirs.contains(ref)) << ref << " is in their BOM but not in their positions";
    ASSERT_TRUE(ours.contains(ref)) << ref << " is in their order but not in positions.csv";
    const Row &t = theirs.at(ref), &r = ours.at(ref);
    if (!shift) shift = kicad::Point{r.x - t.x, r.y - t.y};
    ASSERT_NEAR(r.x - t.x, shift->X, 0.01) << "ours " << describe(r) << ", theirs " << describe(t);
    ASSERT_NEAR(r.y - t.y, shift->Y, 0.01) << "ours " << describe(r) << ", theirs " << describe(t);
    ASSERT_EQ(r.bottom, t.bottom) << ref;
    const kicad::Placement& p = *placed.at(ref);
    if (RotationGuessed(p.Package, p.PackageLib)) continue;
    ++turnsCompared;
    EXPECT_TRUE(sameAngle(r.rot, t.rot)) << "ours " << describe(r) << ", theirs " << describe(t) << ", " << p.Package;
  }
  RecordProperty("placed", static_cast<int>(placedByThem.size()));
  RecordProperty("turns_compared", turnsCompared);
  RecordProperty("shift", std::to_string(shift->X) + "," + std::to_string(shift->Y));
}

INSTANTIATE_TEST_SUITE_P(Real, DesignersOrders,
                         ::testing::Values(DesignersOrder{"kicad/m17-hmi", "production/positions.csv",
                                                          "production/bom.csv", "LCSC Part #"},
                                           DesignersOrder{"kicad-6-7/ctf2023-badge", "production/CPL-rp-micro.csv",
                                                          "production/BOM-rp-micro.csv", "LCSC"}),
                         [](const auto& info) { return testsupport::CaseName(info.param.project); });

}  // namespace
}  // namespace exporter
