/*
 * Draws the interface from a Model and checks the result cell by cell: whole frames for size and
 * borders, then the tab bar, bottom bar, key hints and statistics line on their own. A test starts
 * from fresh(), may load sample items, and sends a terminal size through Update where the layout
 * matters. It then often sets model fields directly, since functions such as View and tabBar take
 * what they show from the model and can be called again after a change. Columns count from 0 in
 * terminal cells.
 */
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tui/app/app.hpp"
#include "tui/widgets/styles.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using tuitest::columnOf;
using tuitest::fresh;
using tuitest::rows;
using tuitest::styleAt;

// No size message is sent here, so the layout comes from the model's defaults. Row 0 is the tab
// bar, rows 1 to 32 are the bordered panel, and row 33 is the bottom bar.
TEST(Screen, IsLaidOutFor110By34BeforeTheFirstSize) {
  Model m = fresh();
  text::Block frame = View(m);
  ASSERT_EQ(frame.size(), 34u);
  EXPECT_EQ(frame[0].Width(), 110);
  EXPECT_EQ(frame[1].Width(), 110);
  EXPECT_EQ(frame[32].Width(), 110);
  EXPECT_TRUE(frame[1].Plain().starts_with("╭─ Open project ─"));
  EXPECT_TRUE(frame[32].Plain().starts_with("╰──"));
}

TEST(Screen, FillsTheTerminalExactly) {
  for (auto [w, h] : {std::pair{80, 24}, {110, 34}, {200, 60}, {60, 8}}) {
    Model m = fresh();
    Update(m, tuitest::size(w, h));
    text::Block frame = View(m);
    ASSERT_EQ(static_cast<int>(frame.size()), h) << w << "x" << h;
    for (int r = 0; r < h - 1; ++r) EXPECT_EQ(frame[r].Width(), w) << "row " << r << " at " << w << "x" << h;
    std::vector<std::string> plain = rows(frame);
    EXPECT_TRUE(plain[h - 2].starts_with("╰")) << w;
    EXPECT_TRUE(plain[h - 2].ends_with("╯")) << w;
    EXPECT_TRUE(plain[2].starts_with("│ ")) << w;
    EXPECT_TRUE(plain[2].ends_with(" │")) << w;
  }
}

// The promise is weaker than for usable sizes: a frame may have more rows than the terminal but
// not fewer, and its first row still matches the width.
TEST(Screen, TinyTerminalsStillDraw) {
  for (auto [w, h] : {std::pair{1, 1}, {5, 2}, {24, 3}, {40, 7}}) {
    Model m = fresh("a/very/long/path/to/a/board.kicad_pcb");
    tuitest::loadItems(m, 3, 1);
    m.err = "something went wrong";
    Update(m, tuitest::size(w, h));
    for (Mode mode : {modeLoad, modeTable, modeCheck}) {
      m.mode = mode;
      text::Block frame = View(m);
      EXPECT_GE(static_cast<int>(frame.size()), h) << w << "x" << h;
      EXPECT_EQ(frame[0].Width(), w) << w << "x" << h;
    }
  }
}

TEST(Screen, PanelTitleFollowsTheMode) {
  Model m = fresh();
  tuitest::loadItems(m, 2, 0);
  const std::pair<Mode, std::string> cases[] = {
      {modeLoad, "Open project"},
      {modeTable, "Components · demo"},
      {modeSearch, "Search LCSC"},
      {modeParts, "Parts · LCSC"},
      {modeNets, "Nets · demo"},
      {modeCheck, "Export the order"},
      {modeDiff, "Verify the design against a bom"},
  };
  for (const auto& [mode, title] : cases) {
    m.mode = mode;
    EXPECT_EQ(titleBody(m).title, title);
  }
  m.name.clear();
  m.mode = modeTable;
  EXPECT_EQ(titleBody(m).title, "Components");
}

TEST(TabBar, At110ColumnsWithoutADesign) {
  Model m = fresh();
  Update(m, tuitest::size(110, 34));
  text::Line bar = tabBar(m);
  EXPECT_EQ(bar.Width(), 110);
  EXPECT_TRUE(bar.Plain().starts_with("  taldrun  "));
  EXPECT_EQ(styleAt(bar, 2), brandStyle);
  // (110 - 41) / 2 - 11 = 23 blanks after the 11-cell brand.
  EXPECT_EQ(tabStart(m), 34);
  // The blanks around a label belong to its tab, so the text starts at 34 + 2 = 36 while the
  // active style begins at 34. Load takes 2 + 4 + 2 = 8 cells, which puts the next tab at 42.
  EXPECT_EQ(columnOf(bar, "Load"), 36);
  EXPECT_EQ(styleAt(bar, 34), tabActiveStyle);
  EXPECT_EQ(styleAt(bar, 42), tabStyle);  // "  Components  " begins at 42
  EXPECT_EQ(bar.Plain().find('/'), std::string::npos);  // no counts without a design
}

TEST(TabBar, At60ColumnsTheBrandGivesWayToTheCounts) {
  Model m = fresh();
  tuitest::loadItems(m, 11, 2);  // " 2/11 " and " 9 ⚠ ": 11 cells
  tuitest::confirmCodes(m);
  Update(m, tuitest::size(60, 24));
  text::Line bar = tabBar(m);
  EXPECT_EQ(bar.Width(), 60);
  EXPECT_EQ(bar.Plain().find("taldrun"), std::string::npos);
  // The tabs stay centred without the brand: (60 - 41) / 2 = 9 in whole numbers. That leaves nine
  // cells before them, too few for the 11-cell brand.
  EXPECT_EQ(tabStart(m), 9);
  EXPECT_EQ(columnOf(bar, "Load"), 11);
  EXPECT_NE(bar.Plain().find("2/11"), std::string::npos);
  EXPECT_EQ(styleAt(bar, columnOf(bar, "2/11")), okStyle);
  // The gaps add up to one cell too many at this width, so the bar is cut at the badge, and says so.
  EXPECT_TRUE(bar.Plain().ends_with("  Export    2/11  9…")) << bar.Plain();
  EXPECT_EQ(styleAt(bar, 58), badStyle);
  // Hit testing must agree with the drawn position: column 9 is the first blank of the Load tab
  // and already counts as the tab, while column 8 lies outside and yields no mode.
  EXPECT_EQ(tabAtX(m, 9), modeLoad);
  EXPECT_EQ(tabAtX(m, 8), std::nullopt);

  // Wide enough for everything.
  Update(m, tuitest::size(110, 34));
  bar = tabBar(m);
  EXPECT_TRUE(bar.Plain().starts_with("  taldrun  "));
  EXPECT_TRUE(bar.Plain().ends_with(" 2/11  9 ⚠ "));
}

TEST(TabBar, ActiveTabFollowsTheModesTab) {
  Model m = fresh();
  Update(m, tuitest::size(110, 34));
  // These modes have no tab of their own and light the one they belong to. Load is active in a
  // fresh model, so it must also lose that style.
  const std::pair<Mode, std::string> cases[] = {
      {modeSearch, "Components"}, {modeNets, "Components"}, {modeCompare, "Parts"}, {modeDiff, "Export"}};
  for (const auto& [mode, label] : cases) {
    m.mode = mode;
    text::Line bar = tabBar(m);
    EXPECT_EQ(styleAt(bar, columnOf(bar, label)), tabActiveStyle) << label;
    EXPECT_EQ(styleAt(bar, columnOf(bar, "Load")), tabStyle) << label;
  }
}

TEST(TabBar, BadgeSaysAllClearWithoutWarnings) {
  EXPECT_EQ(warnBadge(0).Plain(), " ✓ all clear ");
  EXPECT_EQ(styleAt(warnBadge(0), 1), okStyle);
  EXPECT_EQ(warnBadge(3).Plain(), " 3 ⚠ ");
}

TEST(BottomBar, ShowsTheFirstMessageThatApplies) {
  struct Case {
    std::string err;
    bool loading;
    std::string flash;
    bool design;
    std::string want;
    text::Style wantStyle;
  };
  // Each row leaves the lower-ranked messages filled in, so the order itself is tested: error,
  // loading status, flash, the design's statistics, then plain status. The second row has loading,
  // a flash and a design at once, and the loading status wins.
  const Case cases[] = {
      {"boom", true, "done", true, "✗ boom", badStyle},
      {"", true, "done", true, "⠋ Reading…", dimStyle},
      {"", false, "done", true, "done", okStyle},
      {"", false, "", true, "assembly ", faintStyle},
      {"", false, "", false, "Reading…", dimStyle},
  };
  for (const Case& c : cases) {
    Model m = fresh();
    Update(m, tuitest::size(110, 34));
    if (c.design) tuitest::loadItems(m, 4, 1);
    m.err = c.err;
    m.loading = c.loading;
    m.flash = c.flash;
    m.status = "Reading…";
    text::Line bar = bottomBar(m);
    EXPECT_TRUE(bar.Plain().starts_with(" " + c.want)) << bar.Plain();
    // While loading, a blank, the spinner frame and another blank come first, which puts the text
    // at column 3. An error removes the spinner, so its text is back at column 1 even with loading
    // still set.
    int textCol = c.loading && c.err.empty() ? 3 : 1;  // after the spinner frame
    EXPECT_EQ(styleAt(bar, textCol), c.wantStyle) << c.want;
  }
}

TEST(BottomBar, AnErrorHidesTheSpinner) {
  Model m = fresh();
  Update(m, tuitest::size(110, 34));
  m.loading = true;
  m.status = "Reading KiCad project…";
  m.err = "open x: no such file or directory";
  std::string bar = bottomBar(m).Plain();
  EXPECT_EQ(bar.find("Reading"), std::string::npos);
  EXPECT_EQ(bar.find("⠋"), std::string::npos);
}

TEST(BottomBar, HintsFillTheRestAndKeepTheFirstPair) {
  Model m = fresh();
  Update(m, tuitest::size(110, 34));
  std::string wide = bottomBar(m).Plain();
  EXPECT_TRUE(wide.ends_with("↓ browse  tab complete  enter open  tab to the list  ctrl+c quit  F1 help")) << wide;
  EXPECT_EQ(text::Width(wide), 110);

  m.err = std::string(100, 'x');
  std::string narrow = bottomBar(m).Plain();
  // The first pair and the help key are kept; the error gives way, and says it was cut.
  EXPECT_TRUE(narrow.ends_with("…  ↓ browse  F1 help")) << narrow;
  EXPECT_EQ(text::Width(narrow), 110);

  // In 30 cells only the first pair and the help key fit: 8 + 2 + 7 = 17. Adding "tab complete"
  // would need 8 + 2 + 12 + 2 + 7 = 31.
  text::Line help = helpLine(m, 30);
  EXPECT_EQ(help.Plain(), "↓ browse  F1 help");  // the help key's room is kept
  EXPECT_EQ(styleAt(help, 0), boldStyle);
  EXPECT_EQ(styleAt(help, 2), dimStyle);
  EXPECT_EQ(styleAt(help, 8), faintStyle);
}

TEST(HelpLine, FollowsModeAndState) {
  Model m = fresh();
  // A width of 1000 keeps pairs from being dropped, so a failure means the wrong set of keys and
  // not a lack of room.
  auto first = [&m] { return helpLine(m, 1000).Plain(); };
  EXPECT_TRUE(first().starts_with("↓ browse"));
  m.load.field.Blur();
  EXPECT_TRUE(first().starts_with("/ type a path"));
  m.load.cursor = 2;
  EXPECT_TRUE(first().starts_with("↑↓ pick  enter open  tab type the path"));
  m.mode = modeTable;
  EXPECT_TRUE(first().starts_with("enter assign  a auto  u/U undo/redo  c clear code"));
  m.review.open = true;
  EXPECT_TRUE(first().starts_with("↑↓ pick  y accept  u undo this one  enter search for it  esc back"));
  m.review.open = false;
  m.filter.open = true;
  EXPECT_TRUE(first().starts_with("type narrow"));
  // The filter is still open here, yet the hints are those of the parts view: an overlay's state
  // counts only in the mode that owns it. The later mode changes rely on the same rule.
  m.mode = modeParts;
  m.cat.open = true;
  EXPECT_TRUE(first().starts_with("↑↓←→ pick  enter search inside it"));
  m.mode = modeCheck;
  EXPECT_TRUE(first().starts_with("↑↓ issues  enter open it  q board count"));
  m.check.pane = paneBoard;
  EXPECT_TRUE(first().starts_with("↑↓←→ pan  +- zoom"));
  m.check.confirm.open = true;
  EXPECT_TRUE(first().starts_with("←→ answer"));
  m.mode = modeDiff;
  EXPECT_EQ(first(),
            "enter open in Components  ↑↓ move  o last order  s every part  m vs pcb  r again  esc back to Export  ? help");
  m.diff.show = showSerious;
  m.diff.ref = kicad::Side::Sch;
  EXPECT_NE(first().find("s serious only  m vs schematic"), std::string::npos);
}

TEST(InfoStats, ReadinessBoardLayersCostAndNextStep) {
  Model m = fresh();
  Update(m, tuitest::size(200, 34));
  // Three of four items have a code, so 3 / 4 = 75% fills 12 of the bar's 16 cells. The height of
  // 30.25 set below lies exactly halfway between two tenths and prints as 30.2.
  tuitest::loadItems(m, 4, 3);
  tuitest::confirmCodes(m);
  m.boardW = 50;
  m.boardH = 30.25;
  m.layers = 2;
  m.mode = modeTable;
  text::Line stats = infoStats(m);
  EXPECT_EQ(stats.Plain(),
            "assembly ████████████░░░░ 75%  │  board 50.0×30.2 mm  │  layers 2  │  cost $0.00*");
  EXPECT_EQ(styleAt(stats, columnOf(stats, "50.0")), brightStyle);
  EXPECT_EQ(styleAt(stats, columnOf(stats, "board")), faintStyle);
  EXPECT_EQ(styleAt(stats, columnOf(stats, "$")), okStyle);

  m.items[3].LCSC = "C1";
  EXPECT_FALSE(infoStats(m).Plain().ends_with("│  → 4 Export")) << "a code no catalog has confirmed is not ready";
  tuitest::confirmCodes(m);
  EXPECT_TRUE(infoStats(m).Plain().ends_with("│  → 4 Export"));
  m.mode = modeParts;
  EXPECT_TRUE(nextStep(m).Empty());
}

TEST(InfoStats, ReadinessBar) {
  EXPECT_EQ(readinessBar(0.75).Plain(), "assembly ████████████░░░░ 75%");
  EXPECT_EQ(readinessBar(0).Plain(), "assembly ░░░░░░░░░░░░░░░░ 0%");
  EXPECT_EQ(readinessBar(1).Plain(), "assembly ████████████████ 100%");
  Model m = fresh();
  tuitest::loadItems(m, 2, 2);
  // With both items excluded there is nothing to divide by, and 0 of 0 has to read as 0% rather
  // than as finished.
  m.excluded = {true, true};
  EXPECT_TRUE(infoStats(m).Plain().starts_with("assembly ░░░░░░░░░░░░░░░░ 0%"));
}

}  // namespace
}  // namespace tui
