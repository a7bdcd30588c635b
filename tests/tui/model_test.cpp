/*
 * Checks a freshly built model, the accessors that derive values from its fields, and the state
 * given to a line item. The tests set fields directly and read the result back, sending no key or
 * mouse messages themselves. Steps within a test build on each other: the item state test changes
 * one input at a time and leaves the earlier ones in place, so its order shows which condition
 * wins.
 */
#include "tui/app/model.hpp"

#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using tuitest::fresh;
using tuitest::offlineConfig;

TEST(ModelNew, StartsOnTheLoadTabWithTheProjectPathInTheField) {
  Model m = tui::New("boards/amp.kicad_pcb", "amp-pos.csv", "", offlineConfig(), source::New(offlineConfig()),
                     easyeda::New(offlineConfig()));
  EXPECT_EQ(m.mode, modeLoad);
  EXPECT_EQ(m.load.field.Value(), "boards/amp.kicad_pcb");
  // The edit position starts after the last character: the path is 20 characters long.
  EXPECT_EQ(m.load.field.pos, 20);
  EXPECT_TRUE(m.load.field.Focused());
  EXPECT_EQ(m.load.cursor, -1);
  EXPECT_EQ(m.cplArg, "amp-pos.csv");
  EXPECT_EQ(m.boardv.zoom, 1);
  EXPECT_EQ(m.diff.ref, kicad::Side::PCB);
  EXPECT_TRUE(m.err.empty());
  EXPECT_TRUE(m.items.empty());
  EXPECT_NE(m.eda, nullptr);
  EXPECT_EQ(m.w, 0);
  // Only the load field has focus; the others start as their views expect.
  EXPECT_FALSE(m.search.field.Focused());
  EXPECT_FALSE(m.parts.field.Focused());
  EXPECT_FALSE(m.check.out.Focused());
  EXPECT_EQ(m.check.qty.prompt, "boards › ");
  EXPECT_EQ(m.filter.field.prompt, "");
  EXPECT_EQ(m.filter.field.placeholder, "filter…");
  EXPECT_EQ(m.nets.field.width, 40);
  EXPECT_EQ(m.diff.field.width, 56);
}

TEST(ModelNew, PicksTheSource) {
  struct Case {
    std::string flag;
    std::string defaultSource;
    int want;
    std::string wantErr;
  };
  // The flag is matched without regard to case or surrounding blanks, and an empty one takes the
  // configured default. An unknown flag falls back to that default, or to index 0 when the default
  // is unknown too. The message escapes control characters, so a tab shows as \t.
  const Case cases[] = {
      {"", "lcsc", 0, ""},
      {"JLCPCB", "lcsc", 1, ""},
      {"  jlcpcb ", "lcsc", 1, ""},
      {"", "jlcpcb", 1, ""},
      {"foo", "lcsc", 0, "unknown source \"foo\" — using lcsc (have: lcsc, jlcpcb)"},
      {"foo", "jlcpcb", 1, "unknown source \"foo\" — using jlcpcb (have: lcsc, jlcpcb)"},
      {"foo", "nonsense", 0, "unknown source \"foo\" — using lcsc (have: lcsc, jlcpcb)"},
      {"a\tb", "lcsc", 0, "unknown source \"a\\tb\" — using lcsc (have: lcsc, jlcpcb)"},
  };
  for (const Case& c : cases) {
    Model m = fresh("", c.flag, offlineConfig(c.defaultSource));
    EXPECT_EQ(m.srcIdx, c.want) << c.flag;
    EXPECT_EQ(m.err, c.wantErr) << c.flag;
  }
}

TEST(ModelAccessors, SelectionAndCounts) {
  Model m = fresh();
  EXPECT_EQ(m.sel(), -1);
  EXPECT_EQ(m.selCode(), "");
  EXPECT_FALSE(m.fromBoard());
  tuitest::loadItems(m, 4, 2);
  m.view = {3, 1, 0};
  m.cursor = 1;
  EXPECT_EQ(m.sel(), 1);
  EXPECT_EQ(m.selCode(), "C25745");
  // Row 3 is past the three rows of the view, so nothing is selected even though item 3 exists.
  m.cursor = 3;
  EXPECT_EQ(m.sel(), -1);
  m.excluded = {true};  // a short list: the rest count as not excluded
  EXPECT_EQ(m.activeCount(), 3);
  EXPECT_TRUE(m.fromBoard());
  EXPECT_EQ(m.sourcePath(), "/boards/demo.kicad_pcb");
  // The board path takes precedence; the bom path is used once it is empty.
  m.pcbPath.clear();
  m.bomPath = "/boards/demo.csv";
  EXPECT_EQ(m.sourcePath(), "/boards/demo.csv");
  EXPECT_EQ(m.srcID(), "lcsc");
  // An index past the source list yields fallback text.
  m.srcIdx = 5;
  EXPECT_EQ(m.srcID(), "");
  EXPECT_EQ(m.srcLabel(), "no source");
}

TEST(ModelAccessors, ContentSizeHasAFloor) {
  Model m = fresh();
  m.w = 110;
  m.h = 34;
  EXPECT_EQ(m.contentW(), 106);
  EXPECT_EQ(m.contentH(), 30);
  m.w = 20;
  m.h = 6;
  // 20 - 4 gives 16, raised to the floor of 24; likewise the height, 6 - 4 = 2, becomes 4.
  EXPECT_EQ(m.contentW(), 24);
  EXPECT_EQ(m.contentH(), 4);
}

TEST(ItemState, FollowsExclusionCodeLookupsAndValue) {
  Model m = fresh();
  tuitest::loadItems(m, 3, 3);
  EXPECT_EQ(stateOf(m, -1), stateUnassigned);
  EXPECT_EQ(stateOf(m, 3), stateUnassigned);
  m.items[2].LCSC.clear();
  EXPECT_EQ(stateOf(m, 2), stateUnassigned);
  // Exclusion outranks the missing code, which is still empty here.
  m.excluded[2] = true;
  EXPECT_EQ(stateOf(m, 2), stateExcluded);

  // A code no catalog has answered for is unchecked, never ready.
  EXPECT_EQ(stateOf(m, 0), stateUnchecked);
  EXPECT_EQ(counts(m).Assigned, 0);

  part::Part p;
  p.Code = m.items[0].LCSC;
  p.Desc = "RES 10kΩ ±1% 0402";
  p.Stock = 0;
  m.assigned[0] = p;
  EXPECT_EQ(stateOf(m, 0), stateUnchecked) << "the assembler's library has not answered yet";
  m.asmRecords[p.Code] = AsmRecord{true, 0, part::Basic, "X"};
  EXPECT_EQ(stateOf(m, 0), stateOutOfStock);
  m.asmRecords[p.Code] = AsmRecord{true, 5000, part::Basic, "X"};  // the assembler's stock wins
  EXPECT_EQ(stateOf(m, 0), stateOK);
  // Stock stays at 5000, so only the changed value can alter the state.
  m.assigned[0]->Desc = "RES 1kΩ ±1% 0402";
  EXPECT_EQ(stateOf(m, 0), stateMismatch);
  // A part the assembler lacks outranks the mismatch, which still holds.
  m.asmRecords[p.Code].Found = false;
  EXPECT_EQ(stateOf(m, 0), stateNoAsm);

  ItemCounts c = counts(m);
  EXPECT_EQ(c.Assigned, 1);  // NoAsm; the unchecked and the excluded ones are neither
  EXPECT_EQ(c.Warnings, 2);
}

}  // namespace
}  // namespace tui
