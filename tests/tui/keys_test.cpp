// The key table against the handlers: every key a view offers in a state does something there,
// the help overlay lists every one of them, and "?" and F1 open it.
#include <gtest/gtest.h>

#include <functional>

#include "design_support.hpp"
#include "support/printers.hpp"
#include "tui/app/app.hpp"
#include "tui/app/keys.hpp"
#include "tui/components/table.hpp"

namespace tui {
namespace {

using tuitest::key;

part::Part catalogPart(const std::string& code, const std::string& desc) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = code;
  p.MPN = "MPN-" + code;
  p.Desc = desc;
  p.Package = "0402";
  p.Stock = 5000;
  return p;
}

// A real board with a few parts known, the terminal at 120 × 40.
Model base() {
  // The board is read once, on the first call, and each call returns a copy of that model. A test
  // may therefore change its model freely, and the many states and keys below do not parse the
  // board again.
  static const Model loaded = [] {
    Model m = tuitest::opened(tuitest::fixture("m17-hmi"), 120, 40);
    tuitest::confirmCodes(m);
    return m;
  }();
  return loaded;
}

// The name goes into failure messages, and setup turns a fresh copy of base() into the state.
// Setups assume they start in the table, the mode in which opening a board ends, so those for the
// table do not set it.
struct viewState {
  std::string name;
  std::function<void(Model&)> setup;
};

std::vector<viewState> everyState() {
  // Twelve results with the cursor on the fourth leave room to move up and down, which the test of
  // single key presses needs.
  auto results = [](partList& l) {
    for (int i = 0; i < 12; ++i) l.results.push_back(catalogPart("C" + std::to_string(1000 + i), "RES 10kΩ 0402"));
    l.total = 12;
    l.cursor = 3;
  };
  // The entries with search results capture the helper by copy: the returned functions outlive
  // this call, and a reference to the local lambda would dangle.
  return {
      {"load, field focused", [](Model& m) { m.mode = modeLoad, m.load.focusPath(); }},
      {"load", [](Model& m) { m.mode = modeLoad, m.load.field.Blur(); }},
      {"table", [](Model& m) { m.cursor = 3, m.hoff = 8; }},
      {"table, filter open",
       [](Model& m) { m.filter.open = true, m.filter.field.Focus(), m.filter.field.SetValue("st:"), m.filter.sug = 1; }},
      {"search, field focused",
       [=](Model& m) { m.mode = modeSearch, results(m.search), m.search.field.Focus(); }},
      {"search", [=](Model& m) { m.mode = modeSearch, results(m.search), m.search.field.Blur(); }},
      {"parts", [=](Model& m) { m.mode = modeParts, results(m.parts), m.parts.field.Blur(); }},
      {"parts, field focused", [=](Model& m) { m.mode = modeParts, results(m.parts), m.parts.field.Focus(); }},
      {"parts, categories",
       [](Model& m) {
         m.mode = modeParts, m.cat.open = true, m.cat.field.Focus();
         for (int i = 0; i < 40; ++i) m.cat.cats.push_back(taxonomy::Cat{"Passives", "Kind " + std::to_string(i)});
         m.cat.loaded = m.srcID(), m.cat.cursor = 12;
       }},
      {"compare",
       [](Model& m) {
         // Parameter values are k * i, so the three cards disagree: field 5 reads 0, 5 and 10.
         for (int i = 0; i < 3; ++i) {
           part::Part p = catalogPart("C" + std::to_string(2000 + i), "RES 1k");
           // Cards longer than the panel, so there is something to scroll.
           for (int k = 0; k < 60; ++k) p.Params.push_back({"Field " + std::to_string(k), std::to_string(k * i)});
           m.parts.pinned.push_back(p);
         }
         // The middle of three cards is selected and the view is one line down, so there is
         // something to reach on either side, above and below.
         m.mode = modeCompare, m.compare.sel = 1, m.compare.top = 1;
       }},
      {"nets, field focused", [](Model& m) { tuitest::press(m, "n"), m.nets.cursor = 2; }},
      {"nets", [](Model& m) { tuitest::press(m, "n"), m.nets.field.Blur(), m.nets.cursor = 2; }},
      {"export", [](Model& m) { gotoTab(m, modeCheck), m.check.cur = 1, m.check.scroll = 2; }},
      {"export, board pane",
       [](Model& m) { gotoTab(m, modeCheck), m.check.pane = paneBoard, m.boardv.zoomIn(), m.check.scroll = 2; }},
      {"export, output path",
       [](Model& m) { gotoTab(m, modeCheck), m.check.pane = paneOutput, m.check.out.Focus(); }},
      {"export, board count", [](Model& m) { gotoTab(m, modeCheck), m.check.qty.Focus(); }},
      {"export, confirmation", [](Model& m) { gotoTab(m, modeCheck), m.check.confirm.open = true; }},
      {"verify, path field",
       [](Model& m) {
         m.mode = modeDiff, m.diff.field.Focus();
         // The path stops at "bo" so that completion has something to add; the folder holds
         // bom.csv.
         m.diff.field.SetValue(tuitest::fixture("m17-hmi/production/bo"));
       }},
  };
}

// What a key press can change: the screen (styles too), the view, the notice, or a task it starts.
struct seen {
  text::Block screen;
  int mode;
  std::string flash, err;
  bool operator==(const seen&) const = default;
};
// Comparing whole rendered screens means that a key whose effect is not drawn, and shows in
// neither mode nor notices, counts as having done nothing.
seen look(const Model& m) { return {View(m), m.mode, m.flash, m.err}; }

TEST(KeyTable, EveryKeyOfEveryViewDoesSomething) {
  for (const viewState& st : everyState()) {
    Model start = base();
    st.setup(start);
    std::vector<keyUse> keys = keysFor(start);
    ASSERT_FALSE(keys.empty()) << st.name;
    for (const keyUse& k : keys) {
      for (const std::string& name : k.names) {
        // Each key gets its own copy of the same state, so an earlier key cannot hide or cause an
        // effect. The flash is emptied before the snapshot, because a key that only repeats a
        // notice already shown would otherwise look dead.
        Model m = start;
        m.flash = "";
        seen before = look(m);
        // A one-byte name such as "p" is sent with its text, as typing would send it; a longer
        // name such as "pgdown" is sent with none.
        bool printable = name.size() == 1;
        Cmd c = route(m, key(name, printable ? name : ""));
        EXPECT_TRUE(c.Kind() != term::CmdKind::None || !(look(m) == before))
            << st.name << ": " << name << " (" << k.cap << " " << k.does << ") did nothing";
      }
    }
  }
}

TEST(KeyTable, HintsAndHelpComeFromTheTable) {
  for (const viewState& st : everyState()) {
    Model m = base();
    st.setup(m);
    std::vector<keyUse> keys = keysFor(m);
    std::string hints = helpLine(m, 1000).Plain();
    for (const keyUse& k : keys)
      if (k.hinted) {
        EXPECT_NE(hints.find(k.cap + " " + k.does), std::string::npos) << st.name << ": " << k.cap;
      }
    // While a field has the focus a question mark is text, so the bar must offer F1 instead.
    EXPECT_TRUE(hints.ends_with(typingFocused(m) ? "F1 help" : "? help")) << st.name << ": " << hints;

    Model helped = m;
    route(helped, key("f1"));
    ASSERT_TRUE(helped.help) << st.name;
    std::string screen;
    for (const std::string& row : tuitest::rows(View(helped))) screen += row + "\n";
    for (const keyUse& k : keys)
      EXPECT_NE(screen.find(k.cap), std::string::npos) << st.name << ": " << k.cap << "\n" << screen;
    EXPECT_NE(screen.find("close the help"), std::string::npos) << screen;
    // Any key closes the help and does nothing else.
    Model closed = helped;
    route(closed, key("enter"));
    EXPECT_FALSE(closed.help);
    EXPECT_EQ(closed.mode, m.mode) << st.name;
  }
}

TEST(KeyTable, QuestionMarkOpensHelpUnlessItIsTyped) {
  Model m = base();
  route(m, tuitest::typed("?"));
  EXPECT_TRUE(m.help);
  route(m, key("esc"));
  EXPECT_FALSE(m.help);
  EXPECT_EQ(m.mode, modeTable);  // esc closed the help and did not reach the table

  m.filter.open = true;
  m.filter.field.Focus();
  route(m, tuitest::typed("?"));
  EXPECT_FALSE(m.help);
  EXPECT_EQ(m.filter.field.Value(), "?");
  route(m, key("f1"));
  EXPECT_TRUE(m.help);
}

TEST(KeyTable, HelpFitsTheSmallTerminal) {
  for (const viewState& st : everyState()) {
    Model m = base();
    // The size is set before the setup runs, so setups that press keys or change tab do so on the
    // small screen.
    Update(m, tuitest::size(80, 24));
    st.setup(m);
    m.help = true;
    text::Block screen = View(m);
    ASSERT_EQ(screen.size(), 24u) << st.name;
    for (const text::Line& l : screen) EXPECT_LE(l.Width(), 80) << st.name << ": " << l.Plain();
    std::string all;
    for (const std::string& row : tuitest::rows(screen)) all += row + "\n";
    EXPECT_NE(all.find("Keys ·"), std::string::npos) << all;
  }
}

TEST(SmallScreen, EveryViewFillsBothSizesExactly) {
  for (auto [w, h] : {std::pair{80, 24}, std::pair{120, 40}}) {
    for (const viewState& st : everyState()) {
      Model m = base();
      Update(m, tuitest::size(w, h));
      st.setup(m);
      text::Block screen = View(m);
      ASSERT_EQ(static_cast<int>(screen.size()), h) << st.name;
      for (const text::Line& l : screen) EXPECT_LE(l.Width(), w) << st.name << " at " << w << ": " << l.Plain();
      // The key hints end in the help key, whatever the notice beside them.
      std::string bar = screen.back().Plain();
      EXPECT_TRUE(bar.find("? help") != std::string::npos || bar.find("F1 help") != std::string::npos)
          << st.name << " at " << w << ": " << bar;
    }
  }
}

TEST(SmallScreen, TheTableKeepsItsPriorityColumnsAndFoldsTheSidebar) {
  Model m = base();
  Update(m, tuitest::size(80, 24));
  std::string head = tuitest::rows(View(m))[2];
  size_t at = 0;
  for (const char* col : {"REF", "STATE", "VALUE", "LCSC", "QTY", "STOCK"}) {
    // Searching from the last match rather than from the start also checks that the columns stand
    // in this order.
    size_t found = head.find(col, at);
    ASSERT_NE(found, std::string::npos) << col << " in " << head;
    at = found;
  }
  EXPECT_EQ(layoutOf(m).sideW, 0);
  route(m, tuitest::typed("s"));
  EXPECT_GT(layoutOf(m).sideW, 0);  // shown on demand
  Update(m, tuitest::size(220, 60));
  // The choice made at 80 columns is still on at 220, so this second press turns it off.
  route(m, tuitest::typed("s"));
  EXPECT_EQ(layoutOf(m).sideW, 0);  // and hidden on demand where it would fit
}

TEST(SmallScreen, TheExportColumnScrollsToItsEndWithAPositionMark) {
  Model m = base();
  Update(m, tuitest::size(80, 24));
  gotoTab(m, modeCheck);
  auto screen = [&m] {
    std::string all;
    for (const std::string& r : tuitest::rows(View(m))) all += r + "\n";
    return all;
  };
  EXPECT_NE(screen().find("── 1–"), std::string::npos) << screen();
  std::string seen;
  // Each page drawn on the way is kept, so a section counts if it was on the screen at any point.
  // Presses beyond the last page must leave the stored offset at the end, not just the drawn one.
  for (int i = 0; i < 30; ++i) {
    seen += screen();
    route(m, key("pgdown"));
  }
  for (const char* section : {"Pre-flight", "Order package", "Parts cost", "JLCPCB rotation"})
    EXPECT_NE(seen.find(section), std::string::npos) << section;
  int end = m.check.scroll;
  EXPECT_GT(end, 0);
  route(m, key("down"));  // already at the end: nothing further
  EXPECT_EQ(m.check.scroll, end);
  // One wheel notch moves three lines. Had the offset run past the end, the first notches up would
  // seem to do nothing.
  Update(m, term::MouseMsg{2, 10, term::MouseButton::WheelUp, term::MouseAction::Press});
  EXPECT_EQ(m.check.scroll, end - 3);
  route(m, key("pgup"));
  route(m, key("home"));  // the first issue: back to the top of the column
  EXPECT_EQ(m.check.scroll, 0);
}

TEST(Cursor, SortingAndPinningKeepTheCursorOnItsItem) {
  Model m = base();
  m.cursor = 5;
  // The cursor is a position in the view, and sel() gives the item under it. Sorting may change
  // the position, so the test compares items instead.
  int item = m.sel();
  m.sort = sortValue;
  m.sortAsc = false;
  reindex(m);
  EXPECT_EQ(m.sel(), item);

  m.mode = modeParts;
  for (int i = 0; i < 6; ++i) m.parts.results.push_back(catalogPart("C" + std::to_string(3000 + i), "RES 1k"));
  m.parts.total = 6;
  m.parts.cursor = 4;
  route(m, tuitest::typed("p"));
  ASSERT_EQ(m.parts.pinned.size(), 1u);
  EXPECT_EQ(m.parts.rows()[m.parts.cursor].Code, "C3004");  // pinned parts move to the top, the cursor with them
  route(m, tuitest::typed("p"));
  EXPECT_EQ(m.parts.rows()[m.parts.cursor].Code, "C3004");
}

TEST(Notices, ExpireAfterAWhileUnlessAQuestionWaits) {
  Model m = base();
  Cmd c = Update(m, key("d"));  // "no datasheet" is a notice, and starts its expiry
  ASSERT_FALSE(m.flash.empty());
  // The timer may be the returned command itself or one of its children, so both are looked for.
  bool timer = false;
  for (const Cmd& child : c.Children()) timer |= child.Kind() == term::CmdKind::Tick;
  EXPECT_TRUE(timer || c.Kind() == term::CmdKind::Tick);
  // The sequence number ties a timer to its notice: without it, the timer of an older message
  // would wipe a newer one too early.
  Update(m, noticeExpiryMsg{m.noticeSeq - 1});  // an older notice's expiry leaves this one
  EXPECT_FALSE(m.flash.empty());
  Update(m, noticeExpiryMsg{m.noticeSeq});
  EXPECT_TRUE(m.flash.empty());

  m.err = "render failed: no kicad-cli";
  Update(m, noticeExpiryMsg{m.noticeSeq});
  EXPECT_TRUE(m.err.empty());

  // This notice gets an expiry with the matching number, which would clear it like the others.
  // Only the pending question keeps it, and its text tells the user which keys answer.
  m.pending = leaveQuit;
  m.flash = "1 line item unsaved — w saves them · q again or y quits without saving";
  Update(m, noticeExpiryMsg{m.noticeSeq});
  EXPECT_FALSE(m.flash.empty());  // a question stays until it is answered
}

}  // namespace
}  // namespace tui
