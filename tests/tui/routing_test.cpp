/*
 * Checks how keys, mouse clicks and messages sent to Update reach the right part of the model, and
 * what quitting, switching tabs and failing leave behind. A test builds a Model with fresh, writes
 * its fields to reach a state, then sends messages or calls gotoTab, cycleTab or tabSwitchKey
 * directly. Update changes the model in place and returns a Cmd. The tests look at that Cmd or
 * drop it but do not run it, so no load, quit or timer takes place, and a model can be used
 * further after a Cmd that quits.
 */
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tui/app/app.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using tuitest::fresh;
using tuitest::key;
using tuitest::typed;

part::Part pinnedPart(const std::string& code) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = code;
  return p;
}

// No state here holds an unsaved change, so one ctrl+c must quit even while a text field has the
// focus or a confirmation is open. With changes pending the same key asks first, as the next test
// shows.
TEST(Routing, CtrlCQuitsFromEveryViewAndState) {
  std::vector<std::pair<std::string, std::function<void(Model&)>>> states = {
      {"load, field focused", [](Model&) {}},
      {"table", [](Model& m) { m.mode = modeTable; }},
      {"table, filter open", [](Model& m) { m.mode = modeTable, m.filter.open = true, m.filter.field.Focus(); }},
      {"search, field focused", [](Model& m) { m.mode = modeSearch, m.search.field.Focus(); }},
      {"parts", [](Model& m) { m.mode = modeParts; }},
      {"parts, picker open", [](Model& m) { m.mode = modeParts, m.cat.open = true, m.cat.field.Focus(); }},
      {"compare", [](Model& m) { m.mode = modeCompare; }},
      {"nets", [](Model& m) { m.mode = modeNets, m.nets.open = true, m.nets.field.Focus(); }},
      {"export", [](Model& m) { m.mode = modeCheck; }},
      {"export, confirmation", [](Model& m) { m.mode = modeCheck, m.check.confirm.open = true; }},
      {"export, output path", [](Model& m) { m.mode = modeCheck, m.check.pane = paneOutput, m.check.out.Focus(); }},
      {"verify, path field", [](Model& m) { m.mode = modeDiff, m.diff.field.Focus(); }},
  };
  // Each state gets a model of its own, so focus and open panels from one setup cannot leak into
  // the next.
  for (auto& [name, setup] : states) {
    Model m = fresh();
    tuitest::loadItems(m, 3, 1);
    setup(m);
    m.flash = "kept";
    Cmd c = Update(m, key("ctrl+c"));
    EXPECT_TRUE(c.Quits()) << name;
    EXPECT_EQ(m.flash, "kept") << name;  // ctrl+c is not "any other key"
  }
}

// The first leaving key only asks, and the question lives for one key: the same key again or y
// goes ahead, another key drops it.
TEST(Routing, UnsavedChangesAreNotThrownAwayWithoutAWord) {
  auto changed = [] {
    Model m = fresh();
    tuitest::loadItems(m, 3, 1);
    m.mode = modeTable;
    EXPECT_TRUE(Update(m, typed("q")).Quits()) << "nothing unsaved: q quits at once";
    // Toggles the exclusion of the item under the cursor, which makes the one unsaved line item
    // that the flash counts.
    Update(m, typed("x"));
    m.err = "write failed: disk full";  // an older failure must not hide the question
    return m;
  };
  struct Case {
    std::string first, second;
    bool quits;
  };
  for (const Case& c : std::vector<Case>{{"q", "q", true}, {"q", "y", true}, {"ctrl+c", "ctrl+c", true},
                                         {"ctrl+c", "y", true}, {"q", "down", false}}) {
    Model m = changed();
    // One-character names go in as typed text, longer ones such as "ctrl+c" and "down" as named
    // keys.
    auto press = [&](const std::string& k) { return Update(m, k.size() == 1 ? typed(k) : key(k)); };
    EXPECT_FALSE(press(c.first).Quits()) << c.first;
    EXPECT_EQ(m.err, "");
    EXPECT_EQ(m.flash, "1 line item unsaved — w saves them · " + c.first + " again or y quits without saving");
    EXPECT_EQ(press(c.second).Quits(), c.quits) << c.first << " then " << c.second;
    if (!c.quits) {
      EXPECT_FALSE(press(c.first).Quits()) << "another key lets the question go: asked again";
    }
  }

  // Loading another board would lose the changes too, so enter in the path field follows the same
  // rule. The path need not exist, because only the loading flag is checked and the returned Cmd
  // is dropped.
  Model m = changed();
  m.mode = modeLoad;
  m.load.field.SetValue("/nowhere/board.kicad_pcb");
  m.load.focusPath();
  Update(m, key("enter"));
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.flash, "1 line item unsaved — w saves them · enter again or y loads without saving");
  Update(m, key("enter"));
  EXPECT_TRUE(m.loading) << "the second enter loads";
}

TEST(Routing, AnyOtherKeyClearsTheFlashFirst) {
  for (const char* k : {"x", "f12", "5", "esc", "2"}) {
    Model m = fresh();
    // A fresh model has the path field focused; without the blur, "x", "5" and "2" would be text
    // for that field.
    m.load.field.Blur();
    m.flash = "loaded demo — 12 line items";
    Cmd c = Update(m, key(k, std::string(k).size() == 1 ? k : ""));
    EXPECT_EQ(m.flash, "") << k;
    EXPECT_FALSE(c.Quits()) << k;
  }
  // A handler may set a new one: a refused compare flashes its reason.
  Model m = fresh();
  // Nothing is pinned in a fresh model, so gotoTab refuses and its reason must replace "old".
  m.mode = modeParts;
  m.flash = "old";
  gotoTab(m, modeCompare);
  EXPECT_EQ(m.flash, "pin at least two parts to compare");
}

TEST(Routing, ErrorStaysAcrossKeys) {
  // The second argument makes the model start with an error. Unlike the flash, it must outlive
  // both a typed key and esc.
  Model m = fresh("", "nope");
  ASSERT_FALSE(m.err.empty());
  Update(m, typed("x"));
  Update(m, key("esc"));
  EXPECT_FALSE(m.err.empty());
}

TEST(Tabs, NumberAndBracketKeys) {
  Model m = fresh();
  m.load.field.Blur();
  struct Step {
    std::string key;
    Mode want;
  };
  // The steps run on one model, so each starts where the last ended: "[" from the first tab wraps
  // to Export, "]" wraps back to load, and "5" leaves the table where it is.
  const Step steps[] = {
      {"2", modeTable}, {"3", modeParts}, {"4", modeCheck}, {"1", modeLoad}, {"[", modeCheck},
      {"]", modeLoad},  {"]", modeTable}, {"5", modeTable}, {"]", modeParts},
  };
  for (const Step& s : steps) {
    Update(m, typed(s.key));
    EXPECT_EQ(m.mode, s.want) << "after " << s.key;
  }
}

TEST(Tabs, FiveIsSwallowed) {
  Model m = fresh();
  m.mode = modeTable;
  // Handled without a command means the key is used up and does nothing. "12" shows that the whole
  // key is matched, not its first digit.
  tabKeyResult r = tabSwitchKey(m, "5");
  EXPECT_TRUE(r.handled);
  EXPECT_FALSE(r.cmd);
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_FALSE(tabSwitchKey(m, "x").handled);
  EXPECT_FALSE(tabSwitchKey(m, "f1").handled);
  EXPECT_FALSE(tabSwitchKey(m, "12").handled);
}

TEST(Tabs, CycleCountsSubviewsAsTheirTab) {
  // Search and nets count as the table, compare as parts and verify as Export. So +1 from search
  // gives parts, and +1 from verify wraps round to load.
  const std::tuple<Mode, int, Mode> cases[] = {
      {modeSearch, +1, modeParts}, {modeNets, -1, modeLoad},  {modeCompare, +1, modeCheck},
      {modeDiff, +1, modeLoad},    {modeLoad, -1, modeCheck}, {modeDiff, -1, modeParts},
  };
  for (auto [from, step, want] : cases) {
    Model m = fresh();
    m.mode = from;
    cycleTab(m, step);
    EXPECT_EQ(m.mode, want) << from << " " << step;
  }
}

// A field that kept its focus after the switch would go on taking the keys meant for the new tab.
// The load field is focused from the start.
TEST(Tabs, SwitchingTakesFocusOffTheTabFields) {
  Model m = fresh();
  m.parts.field.Focus();
  m.cat.open = true;
  m.cat.field.Focus();
  m.check.pane = paneOutput;
  m.check.out.Focus();
  gotoTab(m, modeTable);
  EXPECT_FALSE(m.load.field.Focused());
  EXPECT_FALSE(m.parts.field.Focused());
  EXPECT_FALSE(m.cat.open);
  EXPECT_FALSE(m.cat.field.Focused());
  EXPECT_EQ(m.check.pane, paneIssues);
  EXPECT_FALSE(m.check.out.Focused());
}

TEST(Tabs, CompareNeedsTwoPinnedParts) {
  Model m = fresh();
  m.mode = modeParts;
  m.parts.pinned = {pinnedPart("C1")};
  gotoTab(m, modeCompare);
  EXPECT_EQ(m.mode, modeParts);
  m.parts.pinned.push_back(pinnedPart("C2"));
  // The selection is clamped to the pinned parts on entry: with two parts 7 becomes 1, the last
  // index, and -3 becomes 0. The second call shows that this also happens when compare is already
  // the current view.
  m.compare.sel = 7;
  gotoTab(m, modeCompare);
  EXPECT_EQ(m.mode, modeCompare);
  EXPECT_EQ(m.compare.sel, 1);
  m.compare.sel = -3;
  gotoTab(m, modeCompare);
  EXPECT_EQ(m.compare.sel, 0);
}

TEST(Tabs, ExportFillsTheOutputPathOnceAndStartsFilling) {
  Model m = fresh();
  tuitest::loadItems(m, 2, 1);
  gotoTab(m, modeCheck);
  EXPECT_EQ(m.mode, modeCheck);
  EXPECT_TRUE(m.padFill);
  EXPECT_EQ(m.check.out.Value(), "/boards/demo-order.zip");
  // A path the user typed must survive leaving the tab and coming back; the derived name is only a
  // first proposal.
  m.check.out.SetValue("/tmp/mine.zip");
  gotoTab(m, modeTable);
  gotoTab(m, modeCheck);
  EXPECT_EQ(m.check.out.Value(), "/tmp/mine.zip");
}

TEST(Mouse, TabBarClicksNeedADesign) {
  Model m = fresh();
  Update(m, tuitest::size(110, 34));
  Update(m, tuitest::click(60, 0));  // over "Parts", but nothing is loaded
  EXPECT_EQ(m.mode, modeLoad);

  tuitest::loadItems(m, 3, 0);
  // The offsets count from the column where the first tab begins. Load is clicked last on purpose:
  // the motion and wheel events below land on Parts, so a wrongly accepted one would change the
  // mode.
  int x = tabStart(m);
  const std::pair<int, Mode> clicks[] = {{x + 8, modeTable}, {x + 25, modeParts}, {x + 35, modeCheck}, {x, modeLoad}};
  for (auto [col, want] : clicks) {
    Update(m, tuitest::click(col, 0));
    EXPECT_EQ(m.mode, want) << col;
  }
  // Motion and wheel over the tab bar are not clicks.
  Update(m, term::MouseMsg{x + 25, 0, term::MouseButton::Left, term::MouseAction::Motion});
  // The wheel arrives as a press, so checking the action alone is not enough; the button has to be
  // checked too.
  Update(m, term::MouseMsg{x + 25, 0, term::MouseButton::WheelDown, term::MouseAction::Press});
  EXPECT_EQ(m.mode, modeLoad);
}

// Starting from Export makes a hit visible, since the mode must change to load.
TEST(Mouse, NarrowTabBarClickOnItsFirstColumn) {
  Model m = fresh();
  tuitest::loadItems(m, 11, 2);
  m.mode = modeCheck;
  Update(m, tuitest::size(60, 24));
  Update(m, tuitest::click(9, 0));
  EXPECT_EQ(m.mode, modeLoad);
}

TEST(Messages, SizeSpinnerAndStaleMessages) {
  Model m = fresh();
  Update(m, tuitest::size(93, 27));
  EXPECT_EQ(m.w, 93);
  EXPECT_EQ(m.h, 27);

  Cmd init = Init(m);
  ASSERT_EQ(init.Kind(), term::CmdKind::Tick);
  EXPECT_EQ(init.Delay(), std::chrono::nanoseconds(std::chrono::seconds(1)) / 12);
  std::string before = m.spin.Frame();
  // The first tick advances the spinner and asks for the next one. Sent a second time it must give
  // no command, or two chains of ticks would run side by side.
  Cmd next = Update(m, *init.TickMsg());
  EXPECT_NE(m.spin.Frame(), before);
  ASSERT_EQ(next.Kind(), term::CmdKind::Tick);
  // The same tick again is stale: no change, no new tick.
  std::string now = m.spin.Frame();
  EXPECT_FALSE(Update(m, *init.TickMsg()));
  EXPECT_EQ(m.spin.Frame(), now);

  // A debounce message carries the count it was started with. 3 is behind the current 4, so a
  // later keystroke has replaced it and no search may start.
  m.parts.debounce = 4;
  Model copy = m;
  EXPECT_FALSE(Update(m, partsDebounceMsg{3}));
  EXPECT_EQ(m.parts.debounce, copy.parts.debounce);
}

// A task that throws delivers no result of its own, so this message has to clear the loading flag,
// or the model would stay in its loading state.
TEST(Messages, ATaskThatThrowsEndsTheLoadWithAnError) {
  Model m = fresh();
  m.loading = true;
  m.status = "Reading KiCad project…";
  Update(m, term::TaskErrorMsg{"task failed: bad_alloc"});
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.err, "task failed: bad_alloc");
}

}  // namespace
}  // namespace tui
