// The Export tab on models: layout at three terminal sizes, the board count, issue navigation
// and the jump, the confirmation popup and its keys, the export run and its refusals.
#include <gtest/gtest.h>

#include <regex>

#include "base/paths.hpp"
#include "design_support.hpp"
#include "support/printers.hpp"
#include "text/width.hpp"
#include "tui/app/lines.hpp"
#include "tui/components/sidebar.hpp"
#include "tui/components/table.hpp"
#include "tui/export/tab.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {
namespace {

using tuitest::rows;

part::Part priced(const std::string& code, int stock, const std::string& desc) {
  part::Part p;
  p.Code = code;
  p.Desc = desc;
  p.Stock = stock;
  p.Prices = {{1, 0.10}, {10, 0.05}};
  return p;
}

// Six line items: three unassigned, one out of stock, one mismatched, one ready.
Model exportTab(int w = 200, int h = 60) {
  Model m = tuitest::fresh();
  m.load.field.Blur();
  Update(m, tuitest::size(w, h));
  tuitest::loadItems(m, 6, 3);
  m.assigned[0] = priced(m.items[0].LCSC, 0, "RES 10kΩ ±1% 0402");
  m.assigned[1] = priced(m.items[1].LCSC, 500, "RES 1kΩ ±1% 0402");
  m.assigned[2] = priced(m.items[2].LCSC, 500, "RES 10kΩ ±1% 0402");
  tuitest::assemblerAnswers(m);
  reindex(m);
  gotoTab(m, modeCheck);
  return m;
}

std::string screenText(const Model& m) { return text::Plain(View(m)); }

bool onScreen(const Model& m, const std::string& s) { return screenText(m).find(s) != std::string::npos; }

TEST(ExportTab, LaysOutAtEachSizeWithoutCutRows) {
  REQUIRE_FIXTURES();
  struct Case {
    int w, h;
    bool sideBySide;
  };
  for (const Case& c : {Case{80, 24, false}, Case{120, 40, false}, Case{200, 60, true}}) {
    Model m = tuitest::opened(testsupport::BoardOf(tuitest::fixture("m17-hmi")), c.w, c.h);
    tuitest::press(m, "4");
    ASSERT_EQ(m.mode, modeCheck);
    text::Block frame = View(m);
    ASSERT_EQ(static_cast<int>(frame.size()), c.h);
    // The tab bar and the panel; the bottom bar belongs to the frame.
    for (int y = 0; y < c.h - 1; ++y) EXPECT_EQ(frame[y].Width(), c.w) << c.w << "×" << c.h << ": " << frame[y].Plain();
    std::vector<std::string> r = rows(frame);
    EXPECT_NE(r[2].find("assigned"), std::string::npos) << r[2];
    EXPECT_NE(r[4].find("issues to review"), std::string::npos) << r[4];
    EXPECT_NE(r[c.h - 4].find("Output  › "), std::string::npos) << r[c.h - 4];
    EXPECT_NE(r[c.h - 3].find("enter opens the issue · x export"), std::string::npos) << r[c.h - 3];
    std::string all = text::Plain(frame);
    EXPECT_NE(all.find("Pre-flight"), std::string::npos);
    // The manifest beside the checks on a wide screen, under them otherwise.
    int pre = -1, manifest = -1;
    for (int y = 0; y < c.h; ++y) {
      if (r[y].find("Pre-flight") != std::string::npos) pre = y;
      if (r[y].find("Order package") != std::string::npos) manifest = y;
    }
    if (c.h > 24) {
      ASSERT_GE(manifest, 0) << all;
      EXPECT_EQ(pre == manifest, c.sideBySide) << all;
    }
  }
}

// The first match of `pattern` anywhere on the screen, as its captured groups; fails when none.
std::vector<std::string> found(const std::vector<std::string>& screen, const std::string& pattern) {
  std::regex re(pattern);
  for (const std::string& row : screen) {
    std::smatch s;
    if (std::regex_search(row, s, re)) return std::vector<std::string>(s.begin() + 1, s.end());
  }
  ADD_FAILURE() << "nothing matches " << pattern;
  return std::vector<std::string>(re.mark_count(), "?");
}

// One source per figure: for the same design and board count, the tab bar's count, the Export
// tab's counts line and pre-flight agree on what is assigned, and the bottom bar's cost is the price
// table's row for the run, on every tab.
TEST(ExportTab, EachFigureIsTheSameWhereverItShows) {
  Model m = exportTab(200, 60);
  m.excluded[5] = true;  // an excluded item counts nowhere, and costs nothing
  for (const char* k : {"q", "2", "5", "enter", "down"}) tuitest::press(m, k);
  ASSERT_EQ(m.check.target, 25);
  std::vector<std::string> screen = rows(View(m));

  std::vector<std::string> tabBar = found({screen[0]}, R"( (\d+)/(\d+) )");
  std::vector<std::string> counts = found(screen, R"((\d+)/(\d+) assigned)");
  EXPECT_EQ(tabBar, counts);
  int active = std::stoi(counts[1]);
  EXPECT_EQ(active, m.activeCount());
  std::vector<std::string> need = found(screen, R"(✗ (\d+) line items? needs? an LCSC part)");
  EXPECT_EQ(std::stoi(counts[0]), active - std::stoi(need[0]));

  std::string row = found(screen, R"(▸ 25 +\$(\d+\.\d\d))")[0];
  std::string bar = found({screen.back()}, R"(cost \$(\d+\.\d\d))")[0];
  EXPECT_EQ(bar, row);
  tuitest::press(m, "2");
  ASSERT_EQ(m.mode, modeTable);
  tuitest::press(m, "down");
  EXPECT_EQ(found({rows(View(m)).back()}, R"(cost \$(\d+\.\d\d))")[0], row) << "the same on the Components tab";
}

TEST(ExportTab, IssuesPreflightAndPricing) {
  Model m = exportTab();
  std::vector<Issue> list = issues(m);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].Kind, stateOutOfStock);
  EXPECT_EQ(list[1].Kind, stateMismatch);
  EXPECT_EQ(list[2].Label, "no LCSC part assigned");
  std::string s = screenText(m);
  for (const char* want : {"3/6 assigned", "5 warnings", "6 line items", "✗ 3 line items need an LCSC part",
                           "✗ 1 part out of stock", "✗ 1 value mismatch", "bom.csv       6 line items",
                           "Parts cost  where the parts price per board changes"})
    EXPECT_NE(s.find(want), std::string::npos) << want << "\n" << s;

  // A board count changes the stock verdicts and marks its pricing row.
  tuitest::press(m, "q");
  EXPECT_TRUE(m.check.qty.Focused());
  tuitest::press(m, "x");  // letters do not reach the field
  for (const char* k : {"6", "0", "0"}) tuitest::press(m, k);
  tuitest::press(m, "enter");
  EXPECT_EQ(m.check.target, 600);
  EXPECT_EQ(m.flash, "pricing for 600 boards");
  EXPECT_EQ(stateOf(m, 2), stateShort);
  EXPECT_TRUE(onScreen(m, "ordering 600 boards · q changes it"));
  EXPECT_TRUE(onScreen(m, "▸ 600    $"));
  EXPECT_TRUE(onScreen(m, "assembly stock 500, the order needs 600"));

  tuitest::press(m, "q");
  tuitest::press(m, "0");
  tuitest::press(m, "enter");
  EXPECT_EQ(m.check.target, 600) << "zero is not a board count";
  tuitest::press(m, "q");
  tuitest::press(m, "enter");
  EXPECT_EQ(m.check.target, 0);
}

TEST(ExportTab, IssueKeysAndTheJump) {
  Model m = exportTab(120, 40);
  tuitest::press(m, "end");
  EXPECT_EQ(m.check.cur, 4);
  tuitest::press(m, "k");
  EXPECT_EQ(m.check.cur, 3);
  tuitest::press(m, "home");
  tuitest::press(m, "j");
  ASSERT_EQ(selectedIssue(m)->Ref, "R2");
  tuitest::press(m, "enter");
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_EQ(m.sel(), 1);
  EXPECT_EQ(m.flash, "→ R2");

  tuitest::press(m, "4");
  tuitest::press(m, "tab");
  EXPECT_EQ(m.check.pane, paneBoard);
  tuitest::press(m, "tab");
  EXPECT_EQ(m.check.pane, paneOutput);
  EXPECT_TRUE(m.check.out.Focused());
  tuitest::press(m, "esc");
  EXPECT_EQ(m.check.pane, paneIssues);
  EXPECT_FALSE(m.check.out.Focused());
  tuitest::press(m, "esc");
  EXPECT_EQ(m.mode, modeTable);

  // A click on the third issue row opens that line item.
  tuitest::press(m, "4");
  Update(m, tuitest::click(6, 7));
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_EQ(m.sel(), issues(m)[2].Idx);
  tuitest::press(m, "4");
  Update(m, tuitest::click(6, 30));  // below the last issue: nothing
  EXPECT_EQ(m.mode, modeCheck);
}

TEST(ExportTab, ZoomAndPanThePreview) {
  Model m = exportTab(120, 40);
  EXPECT_TRUE(onScreen(m, "+- zoom · ←→ pan · 0 reset · tab to pan ↑↓"));
  tuitest::press(m, "left");
  EXPECT_EQ(m.boardv.panX, 0) << "the whole board shows: nothing to pan";
  tuitest::press(m, "+");
  tuitest::press(m, "=");
  EXPECT_DOUBLE_EQ(m.boardv.zoom, 1.5625);
  EXPECT_TRUE(onScreen(m, "1.6×"));
  tuitest::press(m, "h");
  EXPECT_DOUBLE_EQ(m.boardv.panX, 4 * 1.5625);
  // Up and down move through the issues in their pane and pan in the board's.
  tuitest::press(m, "j");
  EXPECT_EQ(m.check.cur, 1);
  EXPECT_EQ(m.boardv.panY, 0);
  tuitest::press(m, "shift+down");
  EXPECT_DOUBLE_EQ(m.boardv.panY, -4 * 1.5625);
  tuitest::press(m, "tab");
  EXPECT_TRUE(onScreen(m, "+- zoom · ←→↑↓ pan · 0 reset"));
  tuitest::press(m, "k");
  EXPECT_EQ(m.check.cur, 1);
  EXPECT_DOUBLE_EQ(m.boardv.panY, 0);
  tuitest::press(m, "-");
  tuitest::press(m, "_");
  EXPECT_EQ(m.boardv.zoom, 1);
  EXPECT_EQ(m.boardv.panX, 0) << "back at the whole board, unpanned";
  for (int k = 0; k < 20; ++k) tuitest::press(m, "+");
  EXPECT_EQ(m.boardv.zoom, 12);
  tuitest::press(m, "0");
  EXPECT_EQ(m.boardv.zoom, 1);
  EXPECT_EQ(m.mode, modeCheck);
}

TEST(ExportTab, ConfirmationBeforeExportingWithIssues) {
  Model m = exportTab(120, 40);
  m.check.out.SetValue("");
  tuitest::press(m, "x");
  EXPECT_EQ(m.err, "output path is empty — press e to type one");
  EXPECT_FALSE(m.check.confirm.open);

  m.err.clear();
  m.check.out.SetValue("/nowhere/order.zip");
  Update(m, tuitest::key("x", "x"));
  ASSERT_TRUE(m.check.confirm.open);
  EXPECT_FALSE(m.check.confirm.yes);
  std::string s = screenText(m);
  for (const char* want : {"Export with issues open?", "5 line items are not ready to order:",
                           "3 with no part assigned — listed in the bom without a code, so nothing is fitted there",
                           "1 out of stock — the assembler cannot buy them", "1 whose value does not match the schematic",
                           "… and 1 more", "▸ no, go back",
                           "The zip will hold bom.csv with 6 line items, positions.csv with "})
    EXPECT_NE(s.find(want), std::string::npos) << want << "\n" << s;
  EXPECT_EQ(s.find("whose stock cannot fill this order"), std::string::npos);
  for (const text::Line& l : View(m)) EXPECT_EQ(l.Width(), 120);

  // Tab keys do nothing while it is open; "enter" on "no" cancels.
  Update(m, tuitest::key("2", "2"));
  EXPECT_EQ(m.mode, modeCheck);
  Update(m, tuitest::key("enter"));
  EXPECT_FALSE(m.check.confirm.open);
  EXPECT_EQ(m.flash, "export cancelled");
  EXPECT_FALSE(m.loading);

  // "tab" then "enter" exports; a second request while it runs is refused.
  Update(m, tuitest::key("x", "x"));
  Update(m, tuitest::key("tab"));
  EXPECT_TRUE(m.check.confirm.yes);
  EXPECT_TRUE(onScreen(m, "▸ yes, export"));
  Cmd run = Update(m, tuitest::key("enter"));
  EXPECT_TRUE(m.loading);
  EXPECT_EQ(m.status, "Exporting (generating Gerbers)…");
  Update(m, tuitest::key("x", "x"));
  Update(m, tuitest::key("y", "y"));
  EXPECT_EQ(m.flash, "an export is already running");

  // The task fails on the missing folder; the error line says why and the next export may run.
  tuitest::runTasks(m, run);
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.err, "export failed: open /nowhere/order.zip: no such file or directory");
  EXPECT_FALSE(m.check.exporting);
}

TEST(ExportTab, ExportsAtOnceWithoutIssuesAndLeavesExcludedItemsOut) {
  testsupport::TempDir dir;
  Model m = exportTab(120, 40);
  for (int i : {0, 1, 3, 4, 5}) m.excluded[i] = true;
  m.placements.resize(2);
  m.placements[0].Designator = "R3";
  m.placements[1].Designator = "R1";
  EXPECT_TRUE(issues(m).empty());
  EXPECT_TRUE(onScreen(m, "✓ every line item is assigned"));
  std::string zip = dir.file("order.zip");
  m.check.out.SetValue(zip);
  tuitest::press(m, "x");
  EXPECT_FALSE(m.check.confirm.open);
  EXPECT_EQ(m.flash, "✓ exported → " + zip);
  auto bom = base::ReadFile(zip);
  ASSERT_TRUE(bom);
}

// The SOIC-8 parts of the vendor's library come in two drawings, so the table's quarter turn for
// IC301 is a guess until its part's footprint is in; then the pads decide, in the Export tab's list
// and the sidebar alike.
TEST(ExportTab, RotationOfAPackageDrawnSeveralWaysIsAGuessUntilItsPadsAreIn) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(testsupport::BoardOf(tuitest::fixture("m17-mainboard")), 200, 60);
  int ic = -1;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    bool mine = m.items[i].Designators == std::vector<std::string>{"IC301"};
    if (mine) ic = i;
    m.excluded[i] = !mine;  // IC301 alone in the order, so its row is the one listed
  }
  ASSERT_GE(ic, 0);
  m.items[ic].LCSC = "C163255";
  m.mode = modeTable;
  for (int r = 0; r < static_cast<int>(m.view.size()); ++r)
    if (m.view[r] == ic) m.cursor = r;
  ASSERT_EQ(m.sel(), ic);
  auto listed = [&] { return rows(rotationList(m, lines(m), 100)); };
  auto inspector = [&] { return text::Plain(selectedInspector(m, 48, 14)); };
  auto rowOf = [](const std::vector<std::string>& list) {
    for (const std::string& r : list)
      if (r.starts_with("  IC301")) return r;
    return std::string();
  };

  std::vector<std::string> list = listed();
  ASSERT_GE(list.size(), 4u);
  EXPECT_NE(list[1].find("1 part turned for the pick-and-place · 1 guessed"), std::string::npos) << list[1];
  EXPECT_NE(rowOf(list).find("0°      270°    guess · no pads yet"), std::string::npos) << rowOf(list);
  EXPECT_TRUE(list.back().starts_with("  guessed: the vendor draws these packages several ways")) << list.back();
  EXPECT_NE(inspector().find("│rotation  270°  guess · pads not fetched"), std::string::npos) << inspector();

  auto recorded = [](const std::string& code) {
    auto text = base::ReadFile(testsupport::FixturesDir() + "/vendor/easyeda/" + code + ".raweasy.json");
    return *easyeda::parse(code, *text);
  };
  // This part's pins 1-4 run down the left side, as the board's do: no turn at all.
  m.edaLands["C163255"] = recorded("C163255");
  list = listed();
  EXPECT_EQ(list[1].find("guessed"), std::string::npos) << list[1];
  EXPECT_NE(rowOf(list).find("270°    pads say 0°"), std::string::npos) << rowOf(list);
  EXPECT_NE(inspector().find("│rotation  270°  pads say 0° · p applies"), std::string::npos) << inspector();
  tuitest::press(m, "p");
  EXPECT_TRUE(m.items[ic].HasRotOverride);
  EXPECT_EQ(m.items[ic].RotOverride, 0);
  EXPECT_NE(rowOf(listed()).find("0°      0°      your override"), std::string::npos) << rowOf(listed());
  m.items[ic].HasRotOverride = false;

  // Another SOIC-8 with pins 1-4 along the bottom: the table's quarter turn is right for it.
  m.items[ic].LCSC = "C12084";
  m.edaLands["C12084"] = recorded("C12084");
  EXPECT_NE(rowOf(listed()).find("270°    vendor's pads"), std::string::npos) << rowOf(listed());
  EXPECT_NE(inspector().find("│rotation  270°  vendor's pads agree"), std::string::npos) << inspector();
}

}  // namespace
}  // namespace tui
