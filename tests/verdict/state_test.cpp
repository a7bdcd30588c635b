/*
 * Checks how one order line is reduced to a single state, and how that state shows up in issue
 * labels and in the counts over an order. The tests add a line to an Order, then set on the
 * returned Line or its item what other checks would have found: fit, placement, seating, assembler
 * record or the reason for a missing record. StateOf reads these in a fixed order of precedence,
 * so many cases set several problems at once to show which one wins. The text helpers for record
 * age and part name are tested on bare parts.
 */
#include "verdict/state.hpp"

#include <gtest/gtest.h>

#include "order_builder.hpp"
#include "support/printers.hpp"
#include "verdict/age.hpp"
#include "verdict/issues.hpp"
#include "verdict/stock.hpp"

namespace verdict {
namespace {

using verdicttest::Order;
using verdicttest::listed;
using verdicttest::partWith;
using verdicttest::unlisted;

TEST(StateOf, FirstRuleThatAppliesWins) {
  struct Case {
    const char* name;
    bool excluded;
    bool coded;
    bool fits;
    // Empty means the assembler has given no answer, which differs from an answer that it does not
    // list the part.
    std::optional<AsmRecord> rec;
    std::optional<part::Part> part;
    int boards;
    ItemState want;
    std::string_view unchecked = {};  // why the caller has no record for the code
    const char* ref = "R1";
    const char* value = "10k";
  };
  // The four parts differ only in stock, 500 or 0, and in the described value, 10kΩ or 1kΩ, so a
  // changed state can be traced to one of the two.
  const part::Part ok = partWith({{1, 0.01}}, 0, 500, "RES 10kΩ ±1% 0402");
  const part::Part wrongValue = partWith({{1, 0.01}}, 0, 500, "RES 1kΩ ±1% 0402");
  const part::Part none = partWith({{1, 0.01}}, 0, 0, "RES 10kΩ ±1% 0402");
  const part::Part noneWrongValue = partWith({{1, 0.01}}, 0, 0, "RES 1kΩ ±1% 0402");
  // Each line uses one piece per board, so boards is also the need: 500 in stock covers 500 boards
  // and is short at 501. In the C8 rows the value 100n names no farad, yet it must match 100nF and
  // reject 560pF.
  const Case cases[] = {
      {"excluded beats everything", true, false, false, unlisted(), none, 1, stateExcluded},
      {"no code", false, false, true, std::nullopt, std::nullopt, 1, stateUnassigned},
      {"fit beats the assembler", false, true, false, unlisted(), ok, 1, stateWrongFootprint},
      {"assembler has no such part", false, true, true, unlisted(), none, 1, stateNoAsm},
      {"code with no record and no reason given", false, true, true, std::nullopt, std::nullopt, 1, stateUnchecked},
      {"assembler has it, catalog record missing", false, true, true, listed(800), std::nullopt, 1, stateUnchecked},
      {"code being looked up", false, true, true, std::nullopt, std::nullopt, 1, stateUnchecked, "checking…"},
      {"catalog unreachable", false, true, true, listed(800), std::nullopt, 1, stateUnchecked, "catalog unreachable"},
      {"the assembler's no still counts", false, true, true, unlisted(), std::nullopt, 1, stateNoAsm, "checking…"},
      {"shop out of stock", false, true, true, std::nullopt, none, 1, stateOutOfStock},
      {"assembler's stock wins over the shop's", false, true, true, listed(800), none, 1, stateOK},
      {"assembler out of stock", false, true, true, listed(0), ok, 1, stateOutOfStock},
      {"too little for the run", false, true, true, std::nullopt, ok, 501, stateShort},
      {"exactly enough", false, true, true, std::nullopt, ok, 500, stateOK},
      {"value mismatch", false, true, true, std::nullopt, wrongValue, 1, stateMismatch},
      {"unit left off, wrong part", false, true, true, std::nullopt, partWith({{1, 0.01}}, 0, 500, "560pF ±5% 100V C0G 0603"), 1,
       stateMismatch, {}, "C8", "100n"},
      {"unit left off, right part", false, true, true, std::nullopt, partWith({{1, 0.01}}, 0, 500, "100nF ±10% 50V X7R 0603"), 1,
       stateOK, {}, "C8", "100n"},
      {"out of stock and mismatched: the worse", false, true, true, std::nullopt, noneWrongValue, 1, stateOutOfStock},
  };
  for (const Case& c : cases) {
    Order o;
    Line& l = c.coded ? o.add(c.ref, 1, c.part, c.excluded) : o.add(c.ref, 1, std::nullopt, c.excluded);
    o.item(0).Value = c.value;
    // A code without a catalog part must still read as coded, otherwise the line would come out as
    // unassigned instead of unchecked.
    if (c.coded && !c.part) o.item(0).LCSC = "C9";
    l.Fit.Fits = c.fits;
    l.Unchecked = c.unchecked;
    if (c.rec) o.answer(l, *c.rec);
    EXPECT_EQ(StateOf(l, c.boards), c.want) << c.name;
  }
}

// A part the placement check finds off its lands, or whose package is not its footprint's, is
// not ready; pads seated on their lands settle the package whatever the names say.
TEST(StateOf, PartsOffTheirLandsOrOfAnotherPackageAreNotReady) {
  struct Case {
    const char* name;
    const char* footprint;
    const char* package;
    // Empty means the placement check found nothing wrong; any text here ends up in the label.
    std::string_view placement;
    bool seated;
    ItemState want;
    std::string label;
  };
  // The 0603 part on an 0402 footprint appears three times: with a placement finding that finding
  // wins, with neither finding nor seating it is a package mismatch, and when seated it is fine.
  const Case cases[] = {
      {"seats and matches", "R_0402_1005Metric", "0402", {}, true, stateOK, ""},
      {"off its lands", "R_0402_1005Metric", "0402", "R1 turned 90° · 2 pads over no land", false, statePlacement,
       "would be placed off its lands — R1 turned 90° · 2 pads over no land"},
      {"off its lands and of another package: placement first", "R_0402_1005Metric", "0603", "R1 shifted 0.50 / 0.00 mm",
       false, statePlacement, "would be placed off its lands — R1 shifted 0.50 / 0.00 mm"},
      {"another package, no vendor pads", "R_0402_1005Metric", "0603", {}, false, statePackage,
       "package mismatch — the part is 1.6 × 0.8 mm, its footprint 1 × 0.5 mm"},
      {"another package by name, seated on the lands", "R_0402_1005Metric", "0603", {}, true, stateOK, ""},
      {"a package the names do not state", "R_0402_1005Metric", "-", {}, false, stateOK, ""},
  };
  for (const Case& c : cases) {
    Order o;
    part::Part p = partWith({{1, 0.01}}, 0, 500, "RES 10kΩ ±1% 0402");
    p.Package = c.package;
    Line& l = o.add("R1", 1, p);
    o.item(0).Value = "10k";
    o.item(0).Footprint = c.footprint;
    l.Placement = c.placement;
    l.Seated = c.seated;
    EXPECT_EQ(StateOf(l, 1), c.want) << c.name;
    std::vector<Issue> list = Issues(o.lines, 1);
    // A line in order raises no issue, so an empty list is compared as an empty label.
    EXPECT_EQ(list.empty() ? "" : list[0].Label, c.label) << c.name;
  }
}

// A record older than its window that stood in for an unreachable vendor confirms nothing unless
// the caller accepts stale data; its figures carry their age either way.
TEST(StateOf, StaleRecordIsUncheckedUnlessAccepted) {
  Order o;
  part::Part p = partWith({{1, 0.01}}, 0, 9, "RES 10kΩ ±1% 0402");
  p.Stale = true;
  p.FetchedAt = 1'000'000;
  Line& l = o.add("R1", 1, p);
  EXPECT_EQ(StateOf(l, 1), stateUnchecked);
  EXPECT_FALSE(Checked(l));
  std::vector<Issue> list = Issues(o.lines, 1);
  ASSERT_EQ(list.size(), 1u);
  // The age is taken from AgeText rather than written out, because this call passes no fixed time
  // to measure from.
  EXPECT_EQ(list[0].Label, "unchecked — the catalog record is " + AgeText(*l.Assigned) +
                               " and the vendor could not be asked");
  // Accepting stale data lifts only the unchecked state. The old stock of 9 is then used as it
  // stands, enough for one board and short for ten.
  l.StaleAccepted = true;
  EXPECT_EQ(StateOf(l, 1), stateOK);
  EXPECT_EQ(StateOf(l, 10), stateShort);
  EXPECT_EQ(StockShort(l, 10).Text, "shop stock 9 · " + AgeText(*l.Assigned) + ", the order needs 10");
}

TEST(AgeText, SaysHowOldAStaleRecordIs) {
  part::Part p;
  // A fixed present keeps the expected ages independent of the clock.
  const long long now = 2'000'000'000;
  struct Case {
    bool stale;
    long long fetched;
    std::string want;
  };
  // Ages are cut to whole units of the largest that fits: 125 seconds give 2 min, and exactly
  // 86400 seconds give 1 d rather than 24 h. The extra seconds in some rows show that the
  // remainder is dropped.
  const Case cases[] = {
      {false, now - 40 * 86400, ""},  // fresh: no age to show
      {true, now - 40 * 86400 - 5, "40 d old"},
      {true, now - 86400, "1 d old"},
      {true, now - 5 * 3600 - 1, "5 h old"},
      {true, now - 125, "2 min old"},
      {true, 0, "old"},  // the age is not known, only that it is past its window
  };
  for (const Case& c : cases) {
    p.Stale = c.stale;
    p.FetchedAt = c.fetched;
    EXPECT_EQ(AgeText(p, now), c.want) << c.fetched;
  }
  p.Stale = true;
  p.FetchedAt = now - 40 * 86400;
  // The age is appended only for a stale record; a fresh one leaves the text untouched.
  EXPECT_EQ(WithAge("stock 9", p, now), "stock 9 · 40 d old");
  p.Stale = false;
  EXPECT_EQ(WithAge("stock 9", p, now), "stock 9");
}

TEST(StateOf, PartTextFallsBackToThePartNumberThenADash) {
  part::Part p;
  EXPECT_EQ(PartText(p), "—");
  p.MPN = "RC0402FR-0710KL";
  EXPECT_EQ(PartText(p), "RC0402FR-0710KL");
  // The description takes precedence even though the part number is still set.
  p.Desc = "RES 10kΩ";
  EXPECT_EQ(PartText(p), "RES 10kΩ");
}

TEST(Counts, AssignedAndWarningsOverAllItems) {
  Order o;
  o.add("R1", 1);                                                       // unassigned: warning
  o.add("R2", 1, partWith({{1, 0.01}}, 0, 0));                          // out of stock: both
  o.add("R3", 1, partWith({{1, 0.01}}, 0, 10, "RES 10kΩ"));             // ok: assigned
  o.add("R4", 1, partWith({{1, 0.01}}, 0, 10, "RES 10kΩ"), true);       // excluded: neither
  o.add("R5", 1).Unchecked = "checking…";                              // coded, unconfirmed: warning
  o.item(4).LCSC = "C5";
  // Assigned and warning overlap: R2 and R3 make the two assigned, while R1, R2 and R5 make the
  // three warnings. R5 has a code but no part, so it does not count as assigned.
  ItemCounts c = Counts(o.lines, 1);
  EXPECT_EQ(c.Assigned, 2);
  EXPECT_EQ(c.Warnings, 3);
}

}  // namespace
}  // namespace verdict
