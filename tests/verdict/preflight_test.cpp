#include "verdict/preflight.hpp"

#include <gtest/gtest.h>

#include "order_builder.hpp"
#include "support/printers.hpp"
#include "value/value.hpp"
#include "verdict/issues.hpp"
#include "verdict/order.hpp"

namespace verdict {
namespace {

using verdicttest::Order;
using verdicttest::listed;
using verdicttest::partWith;
using verdicttest::unlisted;

CheckLine pass(std::string t) { return {CheckKind::Passed, std::move(t)}; }
CheckLine fail(std::string t) { return {CheckKind::Failed, std::move(t)}; }
CheckLine note(std::string t) { return {CheckKind::Note, std::move(t)}; }

const std::string matching = "RES 10kΩ ±1% 0402";

TEST(Issues, OnePerItemNotReadyWithItsLabel) {
  Order o;
  o.add("R1", 1);
  Line& fit = o.add("R2", 1, partWith({{1, 0.1}}, 0, 100, matching));
  fit.Fit = {false, "part has 6 pads, land has 4"};
  Line& gone = o.add("R3", 1, partWith({{1, 0.1}}, 0, 100, matching));
  o.answer(gone, unlisted());
  o.add("R4", 1, partWith({{1, 0.1}}, 0, 0, matching));
  o.add("R5", 1, partWith({{1, 0.1}}, 0, 5, matching));
  o.add("R6", 1, partWith({{1, 0.1}}, 0, 100, "RES 1kΩ ±1% 0402"));
  o.add("R7", 1, partWith({{1, 0.1}}, 0, 100, matching));  // ready
  o.add("R8", 1, std::nullopt, true);                      // excluded
  std::vector<Issue> list = Issues(o.lines, 10);
  ASSERT_EQ(list.size(), 6u);
  const std::pair<ItemState, std::string> want[] = {
      {stateUnassigned, "no LCSC part assigned"},
      {stateWrongFootprint, "part has 6 pads, land has 4"},
      {stateNoAsm, "the assembler has no record of this part — it will come back unmatched"},
      {stateOutOfStock, "assigned part is out of stock"},
      {stateShort, "shop stock 5, the order needs 10"},
      {stateMismatch, value::Check("10k", "RES 1kΩ ±1% 0402").Message},
  };
  for (size_t k = 0; k < list.size(); ++k) {
    EXPECT_EQ(list[k].Idx, static_cast<int>(k));
    EXPECT_EQ(list[k].Ref, "R" + std::to_string(k + 1));
    EXPECT_EQ(list[k].Kind, want[k].first) << k;
    EXPECT_EQ(list[k].Label, want[k].second) << k;
  }
  EXPECT_FALSE(list[5].Label.empty());
  KindCounts kinds = CountKinds(list);
  EXPECT_EQ(kinds[stateUnassigned], 1);
  EXPECT_EQ(kinds[stateMismatch], 1);
}

TEST(Preflight, BoardDesignReadyToOrder) {
  Order o;
  o.add("R1", 2, partWith({{1, 0.1}}, 0, 100, matching));
  o.add("R2", 1, std::nullopt, true);
  DesignFacts d;
  d.FromBoard = true;
  d.Outline = true;
  d.BoardW = 50;
  d.BoardH = 31.75;
  d.KicadCLI = true;
  d.Fits = {0, 1, 0, 0};
  d.AsmLib = {true, 1, 0, 0};
  std::vector<CheckLine> want = {
      pass("all 1 line items assigned"),
      pass("all assigned parts in stock"),
      pass("all 1 parts are in the assembly library"),
      pass("stock covers 50 boards"),
      note("– 1 part only just covers it, R1 at 1.0×"),
      pass("values match the schematic"),
      pass("all 1 parts fit their footprints"),
      pass("board outline 50.0 × 31.8 mm"),
      pass("kicad-cli ready for gerbers"),
  };
  EXPECT_EQ(PreflightChecks(o.lines, 50, d), want);
  want[3] = pass("stock covers one board — press q to check a real run");
  want.erase(want.begin() + 4);
  EXPECT_EQ(PreflightChecks(o.lines, 1, d), want);
  d.BoardCountHint = "pass -boards N to check a real run";
  want[3] = pass("stock covers one board — pass -boards N to check a real run");
  EXPECT_EQ(PreflightChecks(o.lines, 1, d), want) << "a command line names its own way to ask for a run";
}

TEST(Preflight, FailuresAndTheCsvDesign) {
  Order o;
  o.add("R1", 1);
  o.add("R2", 1);
  o.add("R3", 1, partWith({{1, 0.1}}, 0, 0, matching));
  o.add("R4", 1, partWith({{1, 0.1}}, 0, 3, matching));
  o.add("R5", 1, partWith({{1, 0.1}}, 0, 100, "RES 1kΩ ±1% 0402"));
  DesignFacts d;
  d.Placements = 12;
  d.CPLName = "amp-pos.csv";
  std::vector<CheckLine> want = {
      fail("2 line items need an LCSC part"),
      fail("1 part out of stock"),
      fail("1 part cannot fill an order of 5 boards"),
      fail("1 value mismatch"),
      note("– no board — bom csv, so no gerbers"),
      pass("12 placements from amp-pos.csv"),
  };
  EXPECT_EQ(PreflightChecks(o.lines, 5, d), want);
  d.Placements = 0;
  EXPECT_EQ(PreflightChecks(o.lines, 5, d).back(), fail("no placements — pass a cpl csv for positions.csv"));

  Order excluded;
  excluded.add("R1", 1, std::nullopt, true);
  EXPECT_EQ(PreflightChecks(excluded.lines, 0, d).front(), fail("0 line items need an LCSC part"));
}

// Codes no catalog has confirmed yet: nothing about their stock or values may pass.
TEST(Preflight, UncheckedCodesPassNothingAboutStockOrValues) {
  Order o;
  o.add("R1", 1, partWith({{1, 0.1}}, 0, 100, matching));
  o.add("R2", 1).Unchecked = "catalog unreachable";
  o.item(1).LCSC = "C2";
  DesignFacts d;
  std::vector<CheckLine> got = PreflightChecks(o.lines, 1, d);
  std::vector<CheckLine> want = {
      pass("all 2 line items assigned"),
      note("· 1 part unchecked — no catalog record yet, so stock and values are not known"),
  };
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<CheckLine>(got.begin(), got.begin() + 2), want);
  for (const CheckLine& c : got) {
    EXPECT_NE(c.Text, "values match the schematic");
    EXPECT_FALSE(c.Text.starts_with("stock covers")) << c.Text;
  }
  std::vector<Issue> list = Issues(o.lines, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Kind, stateUnchecked);
  EXPECT_EQ(list[0].Label, "unchecked — catalog unreachable");
}

TEST(Preflight, BoardLinesWithoutOutlineOrTool) {
  Order o;
  DesignFacts d;
  d.FromBoard = true;
  std::vector<CheckLine> got = PreflightChecks(o.lines, 0, d);
  std::vector<CheckLine> tail(got.end() - 3, got.end());
  EXPECT_EQ(tail, (std::vector<CheckLine>{note("– no land geometry to check parts against"), fail("no board outline"),
                                          fail("kicad-cli not found — gerbers skipped")}));
}

TEST(Preflight, AssemblerAnswersCountEachCodeOnceOverTheOrder) {
  Order o;
  o.answer(o.add("R1", 1, partWith({{1, 0.1}})), listed(100));
  o.answer(o.add("R2", 1, partWith({{1, 0.1}})), listed(100));  // the same code as R1
  Line& other = o.add("U1", 1, partWith({{1, 0.1}}));
  o.item(2).LCSC = "C2";
  o.answer(other, unlisted());
  Line& gone = o.add("U2", 1, partWith({{1, 0.1}}), true);
  o.item(3).LCSC = "C3";
  o.answer(gone, unlisted());
  o.add("U3", 1, partWith({{1, 0.1}}));  // not answered
  o.item(4).LCSC = "C4";
  AsmTally t = AsmAnswers(o.lines, true);
  EXPECT_TRUE(t.Provider);
  EXPECT_EQ(t.OK, 1);
  EXPECT_EQ(t.Bad, 1);
  EXPECT_EQ(t.Pending, 0);
  EXPECT_EQ(AsmCheck(t), (std::vector<CheckLine>{fail("1 part the assembler cannot place")}));
  EXPECT_FALSE(AsmAnswers(o.lines, false).Provider);
}

TEST(Preflight, AssemblyAndFitLines) {
  EXPECT_TRUE(AsmCheck({false, 0, 5, 0}).empty());
  EXPECT_EQ(AsmCheck({true, 3, 2, 1}), (std::vector<CheckLine>{fail("2 parts the assembler cannot place")}));
  EXPECT_EQ(AsmCheck({true, 3, 1, 1}), (std::vector<CheckLine>{fail("1 part the assembler cannot place")}));
  EXPECT_EQ(AsmCheck({true, 3, 0, 4}),
            (std::vector<CheckLine>{note("· checking 4 parts against the assembly library…")}));
  EXPECT_TRUE(AsmCheck({true, 0, 0, 0}).empty());
  // Codes the library could not be asked about are neither in it nor refused by it.
  EXPECT_EQ(AsmCheck({true, 3, 0, 0, 2}),
            (std::vector<CheckLine>{note("· 2 parts unchecked — the assembly library could not be reached")}));

  EXPECT_EQ(FitCheck({2, 5, 1, 1}, false), (std::vector<CheckLine>{fail("2 parts have more pads than their land"),
                                                                   note("– 1 unchecked, no vendor geometry")}));
  EXPECT_EQ(FitCheck({0, 5, 3, 0}, true),
            (std::vector<CheckLine>{note("· 3 parts unchecked — the vendor is rate-limiting, waiting it out")}));
  EXPECT_EQ(FitCheck({0, 5, 3, 0}, false), (std::vector<CheckLine>{note("· checking 3 parts against their lands…")}));
  EXPECT_EQ(FitCheck({0, 0, 0, 2}, false), (std::vector<CheckLine>{note("– 2 unchecked, no vendor geometry")}));
}

TEST(Manifest, CountsWhatThePackageHolds) {
  Order o;
  o.add("R1", 2);
  o.item(0).Designators = {"R1", "R2"};
  o.add("C1", 1, std::nullopt, true);
  std::vector<kicad::Placement> placements(4);
  placements[0].Designator = "R1";
  placements[1].Designator = "R2";
  placements[2].Designator = "C1";
  placements[3].Designator = "H1";  // a mounting hole on no line item is still placed
  Manifest m = ManifestOf(o.lines, placements, true, false);
  EXPECT_EQ(m.BOMLines, 1);
  EXPECT_EQ(m.Placed, 3);
  EXPECT_EQ(m.LeftOut, 1);
  EXPECT_EQ(m.Components, 4);
  EXPECT_EQ(m.Gerbers, GerberSource::MissingTool);
  EXPECT_EQ(ManifestOf(o.lines, placements, true, true).Gerbers, GerberSource::KicadCLI);
  EXPECT_EQ(ManifestOf(o.lines, placements, false, true).Gerbers, GerberSource::NoBoard);
}

TEST(Library, ClassesOfTheActiveParts) {
  Order o;
  part::Part basic = partWith({{1, 0.1}});
  basic.Lib = part::Basic;
  part::Part extended = basic;
  extended.Lib = part::Extended;
  o.add("R1", 1, basic);
  o.add("R2", 1, extended);
  o.add("R3", 1, extended, true);
  Line& fromAsm = o.add("R4", 1, partWith({{1, 0.1}}));
  o.answer(fromAsm, listed(10, part::Preferred));
  o.add("R5", 1);
  LibraryTally t = LibraryOf(o.lines);
  EXPECT_EQ(t.Basic, 1);
  EXPECT_EQ(t.Extended, 1);
  EXPECT_EQ(t.Preferred, 1);
  EXPECT_EQ(t.Unknown, 1);
  EXPECT_TRUE(t.AnyKnown());
}

TEST(OrderPackage, ItemsSkipsAndOverrides) {
  Order o;
  o.add("R1", 1);
  o.item(0).HasRotOverride = true;
  o.item(0).RotOverride = 90;
  o.item(0).Designators = {"R1", "R2"};
  o.add("C1", 1, std::nullopt, true);
  std::vector<kicad::Item> items = OrderItems(o.lines);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ID(), "R1");
  EXPECT_EQ(ExcludedDesignators(o.lines), (exporter::SkipSet{"C1"}));
  EXPECT_EQ(RotationOverrides(o.lines), (exporter::Overrides{{"R1", 90}, {"R2", 90}}));
  std::vector<kicad::Placement> placements(2);
  placements[0].Designator = "R1";
  placements[0].Layer = "top";
  placements[1].Designator = "C1";
  placements[1].Layer = "top";
  std::vector<exporter::RotationFix> fixes = OrderRotations(o.lines, placements);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_EQ(fixes[0].Designator, "R1");
  EXPECT_TRUE(fixes[0].Manual);
}

}  // namespace
}  // namespace verdict
