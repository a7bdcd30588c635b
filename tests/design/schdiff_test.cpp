// The three-way comparison of schematic, board and BOM: each kind of difference on a small
// derived design, the matching rules, and the fixture projects compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "kicad/bom.hpp"
#include "kicad/design.hpp"
#include "kicad/schdiff.hpp"
#include "support/fixtures.hpp"

using namespace kicad;

namespace {

Symbol sym(std::string ref, std::string value, std::string fp = "R_0603_1608Metric", std::string code = "") {
  Symbol s;
  s.Ref = std::move(ref);
  s.Value = std::move(value);
  s.Footprint = std::move(fp);
  s.LCSC = std::move(code);
  s.LibID = "Device:R";
  return s;
}

Item item(std::vector<std::string> refs, std::string value, std::string fp = "R_0603_1608Metric",
          std::string code = "") {
  Item it;
  it.Designators = refs;
  it.Bases = refs;
  it.Value = std::move(value);
  it.Footprint = std::move(fp);
  it.LCSC = std::move(code);
  it.Quantity = static_cast<int>(refs.size());
  return it;
}

Schematic schOf(std::vector<Symbol> symbols) {
  Schematic s;
  s.Path = "x.kicad_sch";
  s.Symbols = std::move(symbols);
  return s;
}

const Row& rowOf(const SchDiff& d, const std::string& ref) {
  for (const Row& r : d.Rows)
    if (r.Designator == ref) return r;
  static Row none;
  ADD_FAILURE() << "no row " << ref;
  return none;
}

using Kinds = std::vector<DiffKind>;
using Sides = std::vector<Side>;

}  // namespace

TEST(SchDiff, AgreeingBOM) {
  std::vector<Symbol> symbols;
  std::vector<Item> bom;
  for (int i = 1; i <= 12; ++i) {
    symbols.push_back(sym("R" + std::to_string(i), "10k"));
    bom.push_back(item({"r" + std::to_string(i) + " "}, "10K", "0603"));
  }
  SchDiff d = Compare(schOf(symbols), {}, bom, Side::Sch);
  EXPECT_EQ(d.Summary(), "12 designators agree");
  EXPECT_EQ(d.Matched, 12);
  EXPECT_EQ(d.SchCount, 12);
  EXPECT_EQ(d.BOMCount, 12);
  EXPECT_EQ(d.PCBCount, 0);
  EXPECT_TRUE(d.Findings.empty());
  EXPECT_EQ(d.Rows.front().Designator, "R1");
  EXPECT_EQ(d.Rows.front().What(), "agrees");
  EXPECT_TRUE(d.NotCompared.empty());
}

TEST(SchDiff, EachKindOfDifference) {
  Symbol offBOM = sym("R20", "1k");
  offBOM.InBOM = false;
  Symbol offListed = sym("R21", "1k");
  offListed.InBOM = false;
  Symbol dnp = sym("R30", "1k");
  dnp.DNP = true;
  Symbol dnpListed = sym("R31", "1k");
  dnpListed.DNP = true;
  Schematic sch = schOf({sym("R1", "4k7"), sym("R2", "4k7"), sym("R3", "10k", "R_0603_1608Metric"),
                         sym("R4", "10k", "R_0603_1608Metric", "C25804"), sym("R5", "10k"), offBOM, offListed, dnp,
                         dnpListed, sym("C1", "100nF", "C_0402"), sym("#PWR1", "GND", "")});

  std::vector<Item> pcb = {item({"R1"}, "4.7k"),         item({"R2"}, "10k"),
                           item({"R3"}, "10k", "R_0805_2012Metric"), item({"R4"}, "10k", "R_0603_1608Metric", "c25804"),
                           item({"R5"}, "10k"),          item({"R20", "R21"}, "1k"),
                           item({"R30", "R31"}, "1k"),   item({"C1"}, "0.1uF", "Capacitor_SMD:C_0402"),
                           item({"R99"}, "1k")};
  std::vector<Item> bom = {item({"R1"}, "4k7"),  item({"R2"}, "10k"), item({"R3"}, "10k", "0603"),
                           item({"R4"}, "10k", "0603", "C99"), item({"R21"}, "1k"), item({"R31"}, "1k"),
                           item({"C1"}, "0.1uF", "0402")};
  SchDiff d = Compare(sch, pcb, bom, Side::Sch);

  struct Want {
    const char* ref;
    Kinds kinds;
    Sides sides;
    const char* what;
  } wants[] = {
      {"R1", {}, {}, "agrees"},  // 4k7 = 4.7k
      {"R2", {DiffKind::Value, DiffKind::Value}, {Side::PCB, Side::BOM}, "sch value stale"},
      {"R3", {DiffKind::Footprint}, {Side::PCB}, "pcb footprint"},  // the bare 0603 matches
      {"R4", {DiffKind::PartCode}, {Side::BOM}, "bom part code"},  // c25804 = C25804
      {"R5", {DiffKind::Missing}, {Side::BOM}, "bom missing"},
      {"R20", {}, {}, "off the bom"},
      {"R21", {DiffKind::ExcludedListed}, {Side::BOM}, "bom excluded but listed"},
      {"R30", {}, {}, "dnp, left out"},
      {"R31", {DiffKind::DNPListed}, {Side::BOM}, "bom dnp but listed"},
      {"C1", {}, {}, "agrees"},  // 100nF = 0.1uF, library and bare size ignored
      {"R99", {DiffKind::NotInSchematic}, {Side::PCB}, "pcb not in schematic"},
      {"#PWR1", {}, {}, "off the bom"},
  };
  for (const auto& w : wants) {
    const Row& r = rowOf(d, w.ref);
    EXPECT_EQ(r.Kinds, w.kinds) << w.ref;
    EXPECT_EQ(r.Sides, w.sides) << w.ref;
    EXPECT_EQ(r.What(), w.what) << w.ref;
  }
  EXPECT_EQ(d.SkippedDNP, 1);
  EXPECT_EQ(d.SchCount, 8);
  EXPECT_EQ(d.PCBCount, 11);
  EXPECT_EQ(d.BOMCount, 7);
  EXPECT_EQ(d.Matched, 5);
  EXPECT_EQ(d.Summary(), "5 of 12 agree · 3 in the pcb · 5 in the bom · 1 dnp not expected in the bom");

  // Rows with differences first, severe ones first, each group in designator order.
  std::vector<std::string> order;
  for (const Row& r : d.Rows) order.push_back(r.Designator);
  EXPECT_EQ(order, (std::vector<std::string>{"R2", "R4", "R5", "R31", "R99", "R3", "R21", "#PWR1", "C1", "R1", "R20",
                                             "R30"}));
  ASSERT_EQ(d.Findings.size(), 8u);
  const Finding& f = d.Findings[0];
  EXPECT_EQ(f.Kind, DiffKind::Value);
  EXPECT_EQ(f.Side, Side::PCB);
  EXPECT_EQ(f.Ref, "R2");
  EXPECT_EQ(f.Sch, "4k7");
  EXPECT_EQ(f.Other, "10k");
  const Finding& missing = d.Findings[3];
  EXPECT_EQ(missing.Kind, DiffKind::Missing);
  EXPECT_EQ(missing.Sch, "10k · R_0603_1608Metric") << "other kinds show the whole cell";
  EXPECT_EQ(missing.Other, "—");
}

TEST(SchDiff, ReferenceAndCodeSides) {
  Schematic sch = schOf({sym("R1", "10k"), sym("R2", "10k"), sym("R3", "10k")});
  std::vector<Item> pcb = {item({"R1"}, "10k", "R_0603_1608Metric", "C1"), item({"R2"}, "10k", "R_0603_1608Metric", "C2"),
                           item({"R3"}, "10k")};
  std::vector<Item> bom = {item({"R1"}, "10k", "", "c1"), item({"R2"}, "10k", "", "C3"), item({"R3"}, "10k", "", "C4")};

  // No codes in the schematic: codes are compared between board and BOM. A code on one side and
  // none on the other differs (an order made from choices never saved to the board).
  SchDiff d = Compare(sch, pcb, bom, Side::Sch);
  EXPECT_EQ(d.CodeRef, Side::PCB);
  EXPECT_TRUE(rowOf(d, "R1").Agrees());
  EXPECT_EQ(rowOf(d, "R2").Kinds, Kinds{DiffKind::PartCode});
  EXPECT_EQ(rowOf(d, "R3").Kinds, Kinds{DiffKind::PartCode});
  EXPECT_EQ(rowOf(d, "R3").Sides, Sides{Side::BOM});
  // Whichever side is the reference.
  for (Side ref : {Side::PCB, Side::BOM}) {
    SchDiff other = Compare(sch, pcb, bom, ref);
    EXPECT_EQ(rowOf(other, "R3").Kinds, Kinds{DiffKind::PartCode}) << String(ref);
    EXPECT_TRUE(rowOf(other, "R1").Agrees()) << String(ref);
  }
  EXPECT_EQ(d.NotCompared, (std::vector<std::string>{"bom footprint"})) << "the BOM has no footprints to compare";

  // The board asked for as reference without a board falls back to the schematic.
  SchDiff noBoard = Compare(sch, {}, bom, Side::PCB);
  EXPECT_EQ(noBoard.Ref, Side::Sch);
  EXPECT_EQ(noBoard.CodeRef, Side::Sch);

  SchDiff byBoard = Compare(schOf({sym("R1", "10k")}), pcb, {}, Side::PCB);
  EXPECT_EQ(byBoard.Ref, Side::PCB);
  EXPECT_EQ(rowOf(byBoard, "R2").Kinds, Kinds{DiffKind::Missing});
  EXPECT_EQ(rowOf(byBoard, "R2").Sides, Sides{Side::Sch});
  EXPECT_EQ(byBoard.NotCompared, std::vector<std::string>{});
}

TEST(SchDiff, SymbolsKeptOffTheBoardAreExpectedInTheBOMOnly) {
  Symbol spring = sym("U11", "Spring", "");
  spring.OnBoard = false;
  Schematic sch = schOf({sym("R1", "10k"), spring});
  std::vector<Item> pcb = {item({"R1"}, "10k")};
  std::vector<Item> bom = {item({"R1"}, "10k"), item({"U11"}, "Spring", "")};
  for (Side ref : {Side::Sch, Side::PCB, Side::BOM}) {
    SchDiff d = Compare(sch, pcb, bom, ref);
    EXPECT_TRUE(d.Findings.empty()) << "reference " << String(ref) << ": " << d.Summary();
  }
  // Missing from the BOM it is still missing.
  SchDiff noBOM = Compare(sch, pcb, {item({"R1"}, "10k")}, Side::Sch);
  EXPECT_EQ(rowOf(noBOM, "U11").Kinds, Kinds{DiffKind::Missing});
  EXPECT_EQ(rowOf(noBOM, "U11").Sides, Sides{Side::BOM});
}

// The KiCad 6 and 7 projects compared whole, with the board and with the BOM made for one of them.
// Every difference left is in the files themselves, and the reason is written beside it.
TEST(SchDiff, KiCad6And7ProjectsShowOnlyRealDifferences) {
  REQUIRE_FIXTURES();
  struct Want {
    const char* project;
    const char* bom;
    std::vector<std::pair<std::string, std::string>> rows;  // designator, What()
  } wants[] = {
      // The schematic names the replacement code C15850; the board still carries C2922480. R18 to
      // R21 have codes in the schematic (C19866…) and none on the board, so an order from the board
      // leaves them unmatched.
      {"smartknob-view-base", "",
       {{"C9", "pcb part code"}, {"C10", "pcb part code"}, {"C16", "pcb part code"}, {"C18", "pcb part code"},
        {"C24", "pcb part code"}, {"C26", "pcb part code"}, {"R18", "pcb part code"}, {"R19", "pcb part code"},
        {"R20", "pcb part code"}, {"R21", "pcb part code"}}},
      // Four resistor values were changed in the schematic and not carried over to the board
      // (3.32k vs 10k, 49.9k vs 5.62k, 80k and DNP vs R). Its silkscreen labels live only on the
      // board and are no difference.
      {"bitaxe-max-v2", "", {{"R14", "pcb value"}, {"R15", "pcb value"}, {"R16", "pcb value"}, {"R17", "pcb value"}}},
      // The open-hardware logo lives only on the board: no difference.
      {"tkey-tk1", "", {}},
      // J1's footprint was swapped on the board alone, and the schematic's code C168688 for the old
      // one is on neither board nor BOM.
      {"ctf2023-badge", "", {{"J1", "pcb footprint + pcb part code"}}},
      // The shipped BOM lists both switches as BOOT, while SW2 is RESET in schematic and board.
      {"ctf2023-badge", "production/BOM-rp-micro.csv",
       {{"SW2", "bom value"}, {"J1", "sch footprint stale + sch part code stale"}}},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(std::string(w.project) + " " + w.bom);
    std::string dir = testsupport::FixturesDir() + "/kicad-6-7/" + w.project;
    auto design = Load(dir);
    ASSERT_TRUE(design) << design.error().Message();
    auto sch = LoadSchematic(design->PCBPath);
    ASSERT_TRUE(sch) << sch.error().Message();
    EXPECT_TRUE(sch->Skipped.empty());
    std::vector<Item> bom;
    if (*w.bom) {
      auto rows = ImportBOM(dir + "/" + w.bom);
      ASSERT_TRUE(rows) << rows.error().Message();
      bom = GroupItems(*rows);
    }
    SchDiff d = Compare(*sch, design->Items, bom, Side::Sch);
    std::vector<std::pair<std::string, std::string>> got;
    for (const Row& r : d.Rows)
      if (!r.Agrees()) got.emplace_back(r.Designator, r.What());
    std::sort(got.begin(), got.end());
    auto want = w.rows;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << d.Summary();
    EXPECT_EQ(d.PCBCount, static_cast<int>(design->Placements.size()));
  }
}

TEST(SchDiff, EachSideIsExpectedToHoldOnlyWhatBelongsOnIt) {
  Symbol dnp = sym("R5", "1k"), power = sym("#PWR1", "GND", ""), offBOM = sym("R6", "1k");
  dnp.DNP = true;
  power.LibID = "power:GND";
  offBOM.InBOM = false;
  Schematic sch = schOf({sym("R1", "10k"), dnp, power, offBOM});
  Item hole = item({"H1"}, "MountingHole", "MountingHole_3.2mm_M3"), logo = item({"LOGO1"}, "LOGO", "Logo");
  hole.ExcludeBOM = true;
  logo.BoardOnly = true;
  std::vector<Item> pcb = {item({"R1"}, "10k"), hole, logo, item({"R9"}, "1k")};
  std::vector<Item> bom = {item({"R1"}, "10k"), item({"R7"}, "1k")};

  struct Want {
    const char* ref;
    const char* what;  // "" for no row
  };
  struct Case {
    Side ref;
    std::vector<Want> wants;
  } cases[] = {
      {Side::Sch,
       {{"R1", "agrees"},
        {"R5", "pcb missing"},  // a do-not-populate part still has its footprint on the board
        {"#PWR1", "off the bom"},
        {"R6", "off the bom"},
        {"H1", ""},
        {"LOGO1", ""},
        {"R9", "pcb not in schematic"},
        {"R7", "bom not in schematic"}}},
      {Side::PCB,
       {{"R1", "agrees"},
        {"R5", "schematic not in pcb"},
        {"#PWR1", ""},
        {"R6", ""},
        {"H1", "off the bom"},
        {"LOGO1", "agrees"},
        {"R9", "schematic missing + bom missing"},
        {"R7", "bom not in pcb"}}},
  };
  for (const Case& c : cases) {
    SchDiff d = Compare(sch, pcb, bom, c.ref);
    for (const Want& w : c.wants) {
      SCOPED_TRACE(String(c.ref) + " as reference, " + w.ref);
      auto row = std::find_if(d.Rows.begin(), d.Rows.end(), [&](const Row& r) { return r.Designator == w.ref; });
      if (*w.what == '\0') {
        EXPECT_TRUE(row == d.Rows.end()) << "a row it should not have: " << row->Designator << " " << row->What();
      } else {
        ASSERT_TRUE(row != d.Rows.end()) << "no row";
        EXPECT_EQ(row->What(), w.what);
      }
    }
    EXPECT_EQ(d.SkippedDNP, c.ref == Side::Sch ? 1 : 0);
  }
}

TEST(SchDiff, MatchingRules) {
  struct Pair {
    const char* a;
    const char* b;
    bool same;
  };
  const Pair values[] = {{"10k", "10K", true},   {"10k", "10000Ω", true}, {" 100nF", "0.1uF", true},
                         {"DNP", "dnp", true},   {"DNP", "10k", false},   {"4k7", "10k", false},
                         {"", "10k", false},     {"1k", "1.02k", false}};
  for (const auto& p : values) EXPECT_EQ(sameValue(p.a, p.b), p.same) << p.a << " / " << p.b;

  const Pair footprints[] = {{"R_0603_1608Metric", "0603", true},
                             {"R_0603_1608Metric", "R_0805_2012Metric", false},
                             {"Package_SO:SOIC-8_3.9x4.9mm_P1.27mm", "SOIC-8", true},
                             {"C_0402_1005Metric", "R0402", true},
                             {"C_0402_1005Metric", "C_0402_1005Metric_Pad0.74x0.62mm", true},
                             {"R_0603_1608Metric", "C_0603_1608Metric", false},
                             {"R_10603", "0603", false},
                             {"Lib:", "x", false},
                             {" lib:SOT-23 ", "sot-23", true}};
  for (const auto& p : footprints) EXPECT_EQ(sameFootprint(p.a, p.b), p.same) << p.a << " / " << p.b;

  EXPECT_TRUE(bareSize("0603"));
  EXPECT_TRUE(bareSize("C_0805"));
  EXPECT_FALSE(bareSize("R_0603_1608Metric"));
  EXPECT_FALSE(bareSize("SOIC-8"));
  EXPECT_EQ(upRef(" r10 "), "R10");
  EXPECT_EQ(String(static_cast<DiffKind>(9)), "?");
  EXPECT_FALSE(Severe(DiffKind::Footprint));
  EXPECT_EQ(shortName(Side::Sch), "sch");
  EXPECT_EQ(String(Side::Sch), "schematic");

  Cell c{.Present = true, .Value = "10k", .Footprint = "R_0603_1608Metric", .Code = "C25804"};
  EXPECT_EQ(c.Text(), "10k · R_0603_1608Metric · C25804");
  c.Value = " ";
  c.Footprint = c.Code = "";
  EXPECT_EQ(c.Text(), "—");
  EXPECT_EQ(Cell{}.Text(), "—");
}

TEST(SchDiff, GatherCountsEveryDesignator) {
  Item ex = item({"R1", " ", "r1"}, "", "", " C5 ");
  ex.ExcludeBOM = true;
  sideData d = gather({ex, item({"R2"}, "1k")});
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.byRef.size(), 2u);
  EXPECT_TRUE(d.byRef.at("R1").OffBOM);
  EXPECT_TRUE(d.hasValues);
  EXPECT_TRUE(d.hasFootprint);
  EXPECT_TRUE(d.hasCodes);
}

// Every fixture project compared with either side as reference shows no difference a designer
// would call false; those that remain are listed with the reason they are real.
TEST(SchDiff, FixtureProjects) {
  REQUIRE_FIXTURES();
  struct Want {
    const char* project;
    const char* bom;  // production BOM compared as the third side, or ""
    Side ref;
    const char* summary;
    std::vector<std::string> findings;  // "designator kind side"
  } wants[] = {
      {"m17-hmi", "", Side::Sch, "122 designators agree", {}},
      {"m17-hmi", "", Side::PCB, "59 designators agree", {}},
      // Real: the BOM's plain 1008 is not a chip size it knows, so the inductor's footprint differs.
      {"m17-hmi", "production/bom.csv", Side::Sch, "121 of 122 agree · 1 in the bom", {"L1 footprint bom"}},
      // Real: the schematic still names C83916 for the switches; board and BOM agree on C221869.
      {"m17-mainboard", "production/bom-digipot.csv", Side::Sch,
       "367 of 374 agree · 7 in the pcb · 7 in the bom · 4 dnp not expected in the bom",
       {"SW201 part code pcb", "SW201 part code bom", "SW203 part code pcb", "SW203 part code bom",
        "SW204 part code pcb", "SW204 part code bom", "SW205 part code pcb", "SW205 part code bom",
        "SW206 part code pcb", "SW206 part code bom", "SW207 part code pcb", "SW207 part code bom",
        "SW208 part code pcb", "SW208 part code bom"}},
      {"m17-mainboard", "production/bom-digipot.csv", Side::PCB,
       "201 of 208 agree · 7 in the sch · 4 dnp not expected in the bom",
       {"SW201 part code schematic", "SW203 part code schematic", "SW204 part code schematic",
        "SW205 part code schematic", "SW206 part code schematic", "SW207 part code schematic",
        "SW208 part code schematic"}},
      {"glasgow-revc3", "", Side::Sch, "470 designators agree", {}},
      {"glasgow-revc3", "", Side::PCB, "266 designators agree", {}},
      {"tt-demoboard", "", Side::Sch, "280 designators agree", {}},
      {"tt-demoboard", "", Side::PCB, "195 designators agree", {}},
      {"kaseta", "", Side::Sch, "163 designators agree", {}},
      {"kaseta", "", Side::PCB, "71 designators agree", {}},
      {"thunderscope-back-endcap", "", Side::Sch, "14 designators agree", {}},
      {"thunderscope-back-endcap", "", Side::PCB, "9 designators agree", {}},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(std::string(w.project) + " " + w.bom + " by " + String(w.ref));
    std::string dir = testsupport::FixturesDir() + "/kicad/" + w.project;
    auto design = Load(dir);
    ASSERT_TRUE(design) << design.error().Message();
    auto sch = LoadSchematic(design->PCBPath);
    ASSERT_TRUE(sch) << sch.error().Message();
    std::vector<Item> bom;
    if (*w.bom) {
      auto rows = ImportBOM(dir + "/" + w.bom);
      ASSERT_TRUE(rows) << rows.error().Message();
      bom = GroupItems(*rows);
    }
    SchDiff d = Compare(*sch, design->Items, bom, w.ref);
    EXPECT_EQ(d.Summary(), w.summary);
    std::vector<std::string> findings;
    for (const Finding& f : d.Findings) findings.push_back(f.Ref + " " + String(f.Kind) + " " + String(f.Side));
    EXPECT_EQ(findings, w.findings);
    EXPECT_EQ(d.PCBCount, static_cast<int>(design->Placements.size()));
    EXPECT_TRUE(d.Unread.empty());
  }
}

TEST(SchDiff, MainboardStalePartCodes) {
  REQUIRE_FIXTURES();
  std::string dir = testsupport::FixturesDir() + "/kicad/m17-mainboard";
  auto design = Load(dir);
  auto sch = LoadSchematic(dir);
  auto bom = ImportBOM(dir + "/production/bom-digipot.csv");
  ASSERT_TRUE(design && sch && bom);
  SchDiff d = Compare(*sch, design->Items, GroupItems(*bom), Side::Sch);
  // The schematic still names C83916 for the switches; board and BOM agree on C221869.
  const Row& sw = rowOf(d, "SW201");
  EXPECT_EQ(sw.What(), "sch part code stale");
  EXPECT_EQ(sw.Field(DiffKind::PartCode, Side::Sch), "C83916");
  EXPECT_EQ(sw.Field(DiffKind::PartCode, Side::BOM), "C221869");
  // The board's code " C506573" carries a leading space and still names the BOM's part.
  EXPECT_TRUE(rowOf(d, "L201").Agrees());
}
