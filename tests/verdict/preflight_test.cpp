/*
 * Checks the report shown before an order is placed: the pass, fail and note lines, the issue per
 * line item, and the tallies and package contents behind them. Each test builds an Order, adjusts
 * its lines, items or records, and compares the resulting texts and counts exactly. Order.add
 * returns a reference into a growing vector, so it must be used before the next add; items and
 * parts sit in deques and stay put. PreflightChecks sums up the whole order, while Issues names
 * the items that are not ready.
 */
#include "verdict/preflight.hpp"

#include <gtest/gtest.h>

#include "order_builder.hpp"
#include "support/printers.hpp"
#include "value/value.hpp"
#include "verdict/age.hpp"
#include "verdict/issues.hpp"
#include "verdict/order.hpp"

namespace verdict {
namespace {

using verdicttest::Order;
using verdicttest::listed;
using verdicttest::partWith;
using verdicttest::unlisted;

// These three build expected lines, so a whole report can be compared as one vector: order, kind
// and wording all count.
CheckLine pass(std::string t) { return {CheckKind::Passed, std::move(t)}; }
CheckLine fail(std::string t) { return {CheckKind::Failed, std::move(t)}; }
CheckLine note(std::string t) { return {CheckKind::Note, std::move(t)}; }

// Order.add gives every item the value 10k, so this description agrees with any line it is put on.
const std::string matching = "RES 10kΩ ±1% 0402";

TEST(Issues, OnePerItemNotReadyWithItsLabel) {
  Order o;
  o.add("R1", 1);
  // The reference is good only until the next add, which may move the vector's elements, so the
  // fit is set straight away.
  Line& fit = o.add("R2", 1, partWith({{1, 0.1}}, 0, 100, matching));
  fit.Fit = {false, "part has 6 pads, land has 4"};
  Line& gone = o.add("R3", 1, partWith({{1, 0.1}}, 0, 100, matching));
  o.answer(gone, unlisted());
  o.add("R4", 1, partWith({{1, 0.1}}, 0, 0, matching));
  o.add("R5", 1, partWith({{1, 0.1}}, 0, 5, matching));
  // The stock of 100 covers the 10 boards, which leaves the 1k value as the only thing wrong with
  // R6.
  o.add("R6", 1, partWith({{1, 0.1}}, 0, 100, "RES 1kΩ ±1% 0402"));
  o.add("R7", 1, partWith({{1, 0.1}}, 0, 100, matching));  // ready
  o.add("R8", 1, std::nullopt, true);                      // excluded
  std::vector<Issue> list = Issues(o.lines, 10);
  ASSERT_EQ(list.size(), 6u);
  // One quantity on each line and 10 boards make the need 10, so R5 with 5 in stock is short, and
  // R4 with none is out of stock rather than short.
  const std::pair<ItemState, std::string> want[] = {
      {stateUnassigned, "no LCSC part assigned"},
      {stateWrongFootprint, "part has 6 pads, land has 4"},
      {stateNoAsm, "the assembler has no record of this part — it will come back unmatched"},
      {stateOutOfStock, "assigned part is out of stock"},
      {stateShort, "shop stock 5, the order needs 10"},
      {stateMismatch, value::Check("10k", "RES 1kΩ ±1% 0402").Message},
  };
  for (size_t k = 0; k < list.size(); ++k) {
    // Idx is compared with k because the six lines that raise an issue come first; the ready R7
    // and the excluded R8 follow and add nothing.
    EXPECT_EQ(list[k].Idx, static_cast<int>(k));
    EXPECT_EQ(list[k].Ref, "R" + std::to_string(k + 1));
    EXPECT_EQ(list[k].Kind, want[k].first) << k;
    EXPECT_EQ(list[k].Label, want[k].second) << k;
  }
  // The mismatch label is expected to equal the message of value::Check, and two empty strings
  // would also be equal, so this rules that case out.
  EXPECT_FALSE(list[5].Label.empty());
  KindCounts kinds = CountKinds(list);
  EXPECT_EQ(kinds[stateUnassigned], 1);
  EXPECT_EQ(kinds[stateMismatch], 1);
}

TEST(Preflight, BoardDesignReadyToOrder) {
  Order o;
  // Two per board times 50 boards is 100, exactly the stock, hence "only just covers" at 1.0×
  // beside the pass.
  o.add("R1", 2, partWith({{1, 0.1}}, 0, 100, matching));
  o.add("R2", 1, std::nullopt, true);
  DesignFacts d;
  d.FromBoard = true;
  d.Outline = true;
  d.BoardW = 50;
  // Sizes are printed with one decimal, so 31.75 comes out as 31.8.
  d.BoardH = 31.75;
  d.KicadCLI = true;
  // In order: bad, checked, pending, unchecked. One part was checked and none is bad.
  d.Fits = {0, 1, 0, 0};
  // In order: provider present, in the library, refused, pending.
  d.AsmLib = {true, 1, 0, 0};
  std::vector<CheckLine> want = {
      pass("1 line item assigned"),
      pass("all assigned parts in stock"),
      pass("1 part is in the assembly library"),
      pass("stock covers 50 boards"),
      note("– 1 part only just covers it, R1 at 1.0×"),
      pass("values match the schematic"),
      pass("1 part fits its footprint"),
      pass("board outline 50.0 × 31.8 mm"),
      pass("kicad-cli ready for gerbers"),
  };
  EXPECT_EQ(PreflightChecks(o.lines, 50, d), want);
  // One board needs 2 of the 100 in stock, a 50-fold margin, so the "only just covers" note must
  // go as well. It is entry 4, right after the stock line replaced here.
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
  // R3 to R5 each bring one failure of their own: nothing in stock, 3 where 5 boards need 5, and
  // 1k against 10k. Each is counted in its own line of the report, and no "values match" or "in
  // stock" claim appears beside them.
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
  // Without a board the placements have to come from the csv, so having none turns the last line
  // from a pass into a failure.
  d.Placements = 0;
  EXPECT_EQ(PreflightChecks(o.lines, 5, d).back(), fail("no placements — pass a cpl csv for positions.csv"));

  Order excluded;
  excluded.add("R1", 1, std::nullopt, true);
  // With nothing left to order, the report opens with this note instead of a claim about assigned
  // items.
  EXPECT_EQ(PreflightChecks(excluded.lines, 0, d).front(), note("– every line item is left out of the order"));
}

// Codes no record confirms (no reason given, unreachable, stale) are counted apart: each claim
// covers only the checked ones and says how many were not; with none checked nothing is claimed.
TEST(Preflight, ClaimsCoverOnlyWhatWasChecked) {
  Order o;
  o.add("R1", 1, partWith({{1, 0.1}}, 0, 100, matching));
  o.add("R2", 1, partWith({{1, 0.1}}, 0, 100, matching));
  // Setting the code on the item without giving a part makes the line assigned but without a
  // record. That is why the first expected line counts all 5 as assigned while only R1 and R2 are
  // judged.
  o.add("R3", 1).Unchecked = "catalog unreachable";
  o.item(2).LCSC = "C3";
  o.add("R4", 1);  // a code with no record, and no reason given
  o.item(3).LCSC = "C4";
  part::Part old = partWith({{1, 0.1}}, 0, 100, matching);
  old.Stale = true;
  o.add("R5", 1, old);
  const std::vector<CheckLine> want = {
      pass("all 5 line items assigned"),
      pass("2 of 5 in stock · 3 not checked"),
      pass("stock covers one board for 2 of 5 parts · 3 not checked"),
      pass("2 of 5 values match the schematic · 3 not checked"),
      note("– no board — bom csv, so no gerbers"),
      fail("no placements — pass a cpl csv for positions.csv"),
  };
  EXPECT_EQ(PreflightChecks(o.lines, 1, DesignFacts{}), want);
  // R1 and R2 are ready, so the list starts at R3, whose own reason is quoted; R4 has no reason
  // and gets the general wording.
  std::vector<Issue> list = Issues(o.lines, 1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Label, "unchecked — catalog unreachable");
  EXPECT_EQ(list[1].Label, "unchecked — no catalog record of this code");

  // Accepting stale data makes the old record count.
  o.lines[4].StaleAccepted = true;
  // R5 now joins R1 and R2, so the count goes from 2 to 3 and only R3 and R4 stay unchecked. Index
  // 1 is the stock line, after the one on assignment.
  EXPECT_EQ(PreflightChecks(o.lines, 1, DesignFacts{})[1], pass("3 of 5 in stock · 2 not checked"));

  // With no record to judge by, a single note replaces the stock and value lines, so the report
  // cannot read "0 of 1".
  Order none;
  none.add("R1", 1).Unchecked = "checking…";
  none.item(0).LCSC = "C1";
  const std::vector<CheckLine> nothing = {
      pass("1 line item assigned"),
      note("· 1 part not checked — no current catalog record, so stock and values are not known"),
      note("– no board — bom csv, so no gerbers"),
      fail("no placements — pass a cpl csv for positions.csv"),
  };
  EXPECT_EQ(PreflightChecks(none.lines, 1, DesignFacts{}), nothing);
}

// A record past its freshness window that the caller did not accept judges nothing: stale records
// that are out of stock and of another value, short of the run, or only just covering it give
// neither a claim nor a failure; beside a fresh record the claims cover that one alone. The same
// records accepted make every failure show, so the order is one where a judgement would show.
TEST(Preflight, AStaleRecordNotAcceptedJudgesNothing) {
  struct Case {
    const char* name;
    bool fresh;     // a fresh, ready R4 beside the stale R1–R3
    bool accepted;  // -allow-stale
    std::vector<CheckLine> want;
  };
  // The third row shows what the stale records hold back. R1 is out of stock and of the wrong
  // value, so it counts in two failures; R2 has 5 of the 10 needed, and R3 has 15, which is the
  // 1.5× in the note. In the second row only R4 is judged, hence "1 of 4".
  const Case cases[] = {
      {"stale records alone", false, false,
       {pass("all 3 line items assigned"),
        note("· 3 parts not checked — no current catalog record, so stock and values are not known"),
        note("– no board — bom csv, so no gerbers"), fail("no placements — pass a cpl csv for positions.csv")}},
      {"beside a fresh record", true, false,
       {pass("all 4 line items assigned"), pass("1 of 4 in stock · 3 not checked"),
        pass("stock covers 10 boards for 1 of 4 parts · 3 not checked"),
        pass("1 of 4 values match the schematic · 3 not checked"), note("– no board — bom csv, so no gerbers"),
        fail("no placements — pass a cpl csv for positions.csv")}},
      {"accepted, the same records are judged", true, true,
       {pass("all 4 line items assigned"), fail("1 part out of stock"), fail("1 part cannot fill an order of 10 boards"),
        note("– 1 part only just covers it, R3 at 1.5×"), fail("1 value mismatch"),
        note("– no board — bom csv, so no gerbers"), fail("no placements — pass a cpl csv for positions.csv")}},
  };
  // The extra hour keeps the age clear of the 40-day edge, so the label reads 40 d however long
  // the test takes.
  const long long fortyDaysAgo = NowSeconds() - 40 * 86400 - 3600;
  auto stale = [&](int stock, const std::string& desc) {
    part::Part p = partWith({{1, 0.1}}, 0, stock, desc);
    // Two fields work together: the flag marks the record as out of date, and FetchedAt gives the
    // age named in the issue label. Whether it is used anyway is decided on the line, through
    // StaleAccepted.
    p.Stale = true;
    p.FetchedAt = fortyDaysAgo;
    return p;
  };
  for (const Case& c : cases) {
    Order o;
    o.add("R1", 1, stale(0, "RES 1kΩ ±1% 0402"));  // out of stock, and 1k against the design's 10k
    o.add("R2", 1, stale(5, matching));            // 5 of the 10 the run needs
    o.add("R3", 1, stale(15, matching));           // 1.5 times the need
    // A stock of 1000000 against a need of 10 keeps R4 from adding an "only just covers" note of
    // its own.
    if (c.fresh) o.add("R4", 1, partWith({{1, 0.1}}, 0, 1000000, matching));
    for (Line& l : o.lines) l.StaleAccepted = c.accepted;
    EXPECT_EQ(PreflightChecks(o.lines, 10, DesignFacts{}), c.want) << c.name;
    if (c.accepted) continue;
    std::vector<Issue> list = Issues(o.lines, 10);
    // Three in both remaining rows, since the fresh R4 is ready and raises no issue.
    ASSERT_EQ(list.size(), 3u) << c.name;
    for (const Issue& is : list) {
      // R1 has no stock and the wrong value, yet its state must be unchecked: staleness comes
      // before what the record says.
      EXPECT_EQ(is.Kind, stateUnchecked) << c.name << " " << is.Ref;
      EXPECT_EQ(is.Label, "unchecked — the catalog record is 40 d old and the vendor could not be asked")
          << c.name << " " << is.Ref;
    }
  }
}

// Lines that would contradict each other cannot stand together, and an empty design claims nothing.
TEST(Preflight, NoContradictionsAndNoClaimsOverNothing) {
  Order o;
  o.add("R1", 1, partWith({{1, 0.1}}, 0, 0, "RES 1kΩ ±1% 0402"));  // out of stock, and the wrong value
  o.add("R2", 1, partWith({{1, 0.1}}, 0, 100, matching));
  std::vector<CheckLine> got = PreflightChecks(o.lines, 1, DesignFacts{});
  EXPECT_EQ(got[1], fail("1 part out of stock"));
  // The whole report is searched rather than one index, because a claim that contradicts a failure
  // would be wrong at any position.
  for (const CheckLine& c : got) {
    EXPECT_FALSE(c.Text.starts_with("stock covers")) << "beside a part out of stock: " << c.Text;
    EXPECT_NE(c.Text, "values match the schematic") << "a wrong value hidden behind a worse state";
  }
  // One part may count in two failures. R1 has a single state, out of stock, but its wrong value
  // must still be reported, directly after the stock line.
  EXPECT_EQ(got[2], fail("1 value mismatch"));

  // An order with no lines differs from one whose lines are all excluded, and has a note of its
  // own.
  EXPECT_EQ(PreflightChecks({}, 1, DesignFacts{}), (std::vector<CheckLine>{note("– no line items to check")}));
}

TEST(Preflight, BoardLinesWithoutOutlineOrTool) {
  Order o;
  o.add("R1", 1, std::nullopt, true);
  DesignFacts d;
  // Everything else keeps its default, so the board has no outline, no fit counts and no
  // kicad-cli. The missing fit data is only a note, while the other two are failures.
  d.FromBoard = true;
  std::vector<CheckLine> got = PreflightChecks(o.lines, 0, d);
  EXPECT_EQ(got, (std::vector<CheckLine>{note("– every line item is left out of the order"),
                                         note("– no land geometry to check parts against"), fail("no board outline"),
                                         fail("kicad-cli not found — gerbers skipped")}));
}

TEST(Preflight, AssemblerAnswersCountEachCodeOnceOverTheOrder) {
  Order o;
  o.answer(o.add("R1", 1, partWith({{1, 0.1}})), listed(100));
  o.answer(o.add("R2", 1, partWith({{1, 0.1}})), listed(100));  // the same code as R1
  Line& other = o.add("U1", 1, partWith({{1, 0.1}}));
  // Only the item's code changes; the part made by partWith still says C1. The tally therefore has
  // to go by the item's code, or U1 would fall together with R1 and R2.
  o.item(2).LCSC = "C2";
  o.answer(other, unlisted());
  // The line is excluded, so its refusal must not raise Bad to 2.
  Line& gone = o.add("U2", 1, partWith({{1, 0.1}}), true);
  o.item(3).LCSC = "C3";
  o.answer(gone, unlisted());
  // A line without an answer shows up in none of OK, Bad and Pending.
  o.add("U3", 1, partWith({{1, 0.1}}));  // not answered
  o.item(4).LCSC = "C4";
  AsmTally t = AsmAnswers(o.lines, true);
  EXPECT_TRUE(t.Provider);
  EXPECT_EQ(t.OK, 1);
  EXPECT_EQ(t.Bad, 1);
  EXPECT_EQ(t.Pending, 0);
  EXPECT_EQ(AsmCheck(t), (std::vector<CheckLine>{fail("1 part the assembler cannot place")}));
  // Whether there is a provider comes from the caller, not from the answers found on the lines.
  EXPECT_FALSE(AsmAnswers(o.lines, false).Provider);
}

TEST(Preflight, AssemblyAndFitLines) {
  // With no provider there is nothing to report, even though 5 are counted as refused.
  EXPECT_TRUE(AsmCheck({false, 0, 5, 0}).empty());
  // A refusal takes the whole report: neither the 3 that were found nor the 1 pending is
  // mentioned.
  EXPECT_EQ(AsmCheck({true, 3, 2, 1}), (std::vector<CheckLine>{fail("2 parts the assembler cannot place")}));
  EXPECT_EQ(AsmCheck({true, 3, 1, 1}), (std::vector<CheckLine>{fail("1 part the assembler cannot place")}));
  // The total is the 3 found plus the 4 pending, so 7; the claim itself covers only the 3.
  EXPECT_EQ(AsmCheck({true, 3, 0, 4}),
            (std::vector<CheckLine>{pass("3 of 7 parts are in the assembly library · 4 not checked")}));
  // With none found yet, the pending part is shown as work in progress instead of "0 of 1".
  EXPECT_EQ(AsmCheck({true, 0, 0, 1}),
            (std::vector<CheckLine>{note("· checking 1 part against the assembly library…")}));
  EXPECT_TRUE(AsmCheck({true, 0, 0, 0}).empty());
  // Codes the library could not be asked about are neither in it nor refused by it.
  EXPECT_EQ(AsmCheck({true, 3, 0, 0, 2}),
            (std::vector<CheckLine>{pass("3 of 5 parts are in the assembly library · 2 not checked")}));
  // The fifth count holds codes that could not be asked about. On their own they give a note,
  // neither a pass nor a failure.
  EXPECT_EQ(AsmCheck({true, 0, 0, 0, 2}),
            (std::vector<CheckLine>{note("· 2 parts unchecked — the assembly library could not be reached")}));

  // Misfits and unchecked parts are reported side by side, while the one still pending is left
  // unmentioned beside a failure.
  EXPECT_EQ(FitCheck({2, 5, 1, 1}, false), (std::vector<CheckLine>{fail("2 parts have more pads than their land"),
                                                                   note("– 1 unchecked, no vendor geometry")}));
  // The second argument tells whether the vendor is rate-limiting. It changes only the wording for
  // the 3 pending parts, and no pass is claimed for the 5 checked while others are outstanding.
  EXPECT_EQ(FitCheck({0, 5, 3, 0}, true),
            (std::vector<CheckLine>{note("· 3 parts unchecked — the vendor is rate-limiting, waiting it out")}));
  EXPECT_EQ(FitCheck({0, 5, 3, 0}, false), (std::vector<CheckLine>{note("· checking 3 parts against their lands…")}));
  EXPECT_EQ(FitCheck({1, 5, 0, 0}, false), (std::vector<CheckLine>{fail("1 part has more pads than its land")}));
  EXPECT_EQ(FitCheck({0, 0, 0, 2}, false), (std::vector<CheckLine>{note("– 2 unchecked, no vendor geometry")}));
}

TEST(Manifest, CountsWhatThePackageHolds) {
  Order o;
  o.add("R1", 2);
  // One BOM line may stand for several parts, so lines and placements are counted separately
  // below.
  o.item(0).Designators = {"R1", "R2"};
  o.add("C1", 1, std::nullopt, true);
  std::vector<kicad::Placement> placements(4);
  placements[0].Designator = "R1";
  placements[1].Designator = "R2";
  placements[2].Designator = "C1";
  placements[3].Designator = "H1";  // a mounting hole on no line item is still placed
  Manifest m = ManifestOf(o.lines, placements, true, false);
  EXPECT_EQ(m.BOMLines, 1);
  // R1, R2 and H1 make 3. C1 is excluded and counts as left out, which brings the components to 4.
  EXPECT_EQ(m.Placed, 3);
  EXPECT_EQ(m.LeftOut, 1);
  EXPECT_EQ(m.Components, 4);
  EXPECT_TRUE(m.ListedNotPlaced.empty());
  EXPECT_EQ(NotPlacedText(m), "");
  EXPECT_EQ(m.Gerbers, GerberSource::MissingTool);
  EXPECT_EQ(ManifestOf(o.lines, placements, true, true).Gerbers, GerberSource::KicadCLI);
  // Without a board there are no gerbers to make, so this reason wins even when the tool is
  // present.
  EXPECT_EQ(ManifestOf(o.lines, placements, false, true).Gerbers, GerberSource::NoBoard);
}

// The position file leaves out footprints the board excludes from position files: they are no
// rows, and the BOM lines that get none are named.
TEST(Manifest, CountsThePositionRowsAndNamesWhatIsListedButNotPlaced) {
  Order o;
  o.add("R1", 2);
  o.item(0).Designators = {"R1", "R2"};
  o.add("J1", 1);
  o.add("TP1", 1);
  std::vector<kicad::Placement> placements(3);
  placements[0].Designator = "R1";
  placements[1].Designator = "R2";
  placements[2].Designator = "J1";
  placements[2].ExcludePos = true;  // TP1 has no placement at all
  Manifest m = ManifestOf(o.lines, placements, true, true);
  EXPECT_EQ(m.Placed, 2);
  // Only J1 is left out of the position file. TP1 has no row to leave out, but both are named as
  // listed and not placed.
  EXPECT_EQ(m.LeftOut, 1);
  EXPECT_EQ(m.ListedNotPlaced, (std::vector<std::string>{"J1", "TP1"}));
  EXPECT_EQ(PositionsText(m), "2 placed · 1 excluded");
  EXPECT_EQ(NotPlacedText(m), "2 listed but not placed: J1, TP1");
  // Six names in all: the text gives the full count but spells out only the first four, with an
  // ellipsis for the rest.
  for (int i = 0; i < 4; ++i) m.ListedNotPlaced.push_back("X" + std::to_string(i));
  EXPECT_EQ(NotPlacedText(m), "6 listed but not placed: J1, TP1, X0, X1…");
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
  // The part itself is given no class, so Preferred can only come from the assembler's record.
  Line& fromAsm = o.add("R4", 1, partWith({{1, 0.1}}));
  o.answer(fromAsm, listed(10, part::Preferred));
  o.add("R5", 1);
  LibraryTally t = LibraryOf(o.lines);
  // The extended part on the excluded R3 is not counted, so Extended stays at 1. R5, with neither
  // part nor record, is the one unknown.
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
  // The override is set once on the item but applies to each of its designators, which is why the
  // expected map holds both R1 and R2.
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
  // R2 has an override but no placement to turn, and C1 is excluded, so only R1 yields a fix,
  // marked as manual because it comes from an override.
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_EQ(fixes[0].Designator, "R1");
  EXPECT_TRUE(fixes[0].Manual);
}

}  // namespace
}  // namespace verdict
