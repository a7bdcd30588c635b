/*
 * Drives a one-line text field by key names and by direct calls, then checks its text, its caret
 * and selection, and the styled line it draws. The caret `pos` and the selection's fixed end
 * `anchor` are plain fields counted in code points, with -1 for no anchor, so some tests set them
 * directly instead of pressing keys to get there. Drawing is checked twice over: by the line's
 * plain text, and by the style of single cells, where the prompt and the caret's own cell take up
 * columns too.
 */
#include "tui/widgets/textfield.hpp"

#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tui/widgets/runes.hpp"
#include "tui/widgets/styles.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

// The caret starts at the end of `s`; tests that need it elsewhere move it.
textfield withText(const std::string& s) {
  textfield f("› ", "placeholder", 0, s);
  f.Focus();
  return f;
}

void press(textfield& f, const std::string& name, const std::string& typed = "") { f.Update(name, typed); }

TEST(TextField, TypingReplacesTheSelection) {
  textfield f = withText("hello world");
  press(f, "shift+home");
  press(f, "X", "X");
  EXPECT_EQ(f.Value(), "X");
  EXPECT_EQ(f.pos, 1);
  EXPECT_EQ(f.anchor, -1);
}

TEST(TextField, TextWithControlCharactersIsDroppedWhole) {
  textfield f = withText("ab");
  f.insert("c\nd");
  f.insert("c\td");
  // DEL (0x7f) lies above the printable ASCII range, so a test for codes below the space alone
  // would let it in.
  f.insert(std::string("x\x7f"));
  EXPECT_EQ(f.Value(), "ab");
  f.insert("ünï");
  EXPECT_EQ(f.Value(), "abünï");
  // Five code points, though the text is seven bytes long in UTF-8.
  EXPECT_EQ(f.pos, 5);
}

TEST(TextField, LeftWithASelectionOnlyCollapsesIt) {
  textfield f = withText("abcdef");
  press(f, "shift+left");
  press(f, "shift+left");
  ASSERT_TRUE(f.hasSelection());
  // The selection covers 4 to 6 with the caret at 4, so a caret that also moved would land on 3.
  press(f, "left");
  EXPECT_EQ(f.pos, 4);
  EXPECT_FALSE(f.hasSelection());
  press(f, "left");
  EXPECT_EQ(f.pos, 3);
  // "right" collapses to the selection's end.
  press(f, "shift+left");
  press(f, "right");
  EXPECT_EQ(f.pos, 3);
}

TEST(TextField, DeletionAtTheEdgesDoesNothing) {
  textfield f = withText("abc");
  press(f, "delete");
  EXPECT_EQ(f.Value(), "abc");
  press(f, "home");
  press(f, "backspace");
  EXPECT_EQ(f.Value(), "abc");
  EXPECT_EQ(f.pos, 0);
  press(f, "ctrl+d");
  EXPECT_EQ(f.Value(), "bc");
}

TEST(TextField, WordDeletionStopsAtSeparatorsButNotUnderscores) {
  textfield f = withText("foo.bar_baz");
  // "bar_baz" goes in one press because the underscore belongs to the word; the next press takes
  // the dot together with "foo".
  press(f, "ctrl+w");
  EXPECT_EQ(f.Value(), "foo.");
  press(f, "ctrl+w");
  EXPECT_EQ(f.Value(), "");
  EXPECT_EQ(f.pos, 0);
}

TEST(TextField, AccentedLettersSeparateWords) {
  std::vector<char32_t> r = toRunes("caféau lait");
  EXPECT_EQ(wordLeft(r, 6), 4);   // from after "au": back over "au", stops at "é"
  EXPECT_EQ(wordRight(r, 0), 3);  // "caf", then "é" ends the word
  EXPECT_EQ(wordRight(r, 3), 6);  // over "é", then "au"
}

TEST(TextField, EditingKeys) {
  struct Case {
    std::string start;
    int pos;
    std::vector<std::string> keys;
    std::string want;
    int wantPos;
  };
  // With a selection, ctrl+k removes only that: two alt+shift+right go from 0 to 3 to 7, and "
  // three" stays although it lies after the caret.
  const Case cases[] = {
      {"one two three", 13, {"alt+left"}, "one two three", 8},
      {"one two three", 0, {"alt+right"}, "one two three", 3},
      {"one two three", 4, {"alt+d"}, "one  three", 4},
      {"one two three", 4, {"ctrl+k"}, "one ", 4},
      {"one two three", 4, {"ctrl+u"}, "two three", 0},
      {"one two three", 13, {"alt+backspace"}, "one two ", 8},
      {"one two three", 13, {"ctrl+a", "backspace"}, "", 0},
      {"one two three", 13, {"ctrl+shift+left", "delete"}, "one two ", 8},
      {"one two three", 0, {"alt+shift+right", "alt+shift+right", "ctrl+k"}, " three", 0},
      {"abc", 1, {"end"}, "abc", 3},
      {"abc", 1, {"ctrl+e"}, "abc", 3},
      {"abc", 3, {"shift+left", "shift+right"}, "abc", 3},  // shrinks to nothing: no selection
      {"abc", 3, {"tab", "f1"}, "abc", 3},
  };
  for (const Case& c : cases) {
    textfield f = withText(c.start);
    f.pos = c.pos;
    for (const std::string& k : c.keys) press(f, k);
    EXPECT_EQ(f.Value(), c.want) << c.start << " at " << c.pos << " then " << c.keys.back();
    EXPECT_EQ(f.pos, c.wantPos) << c.start << " at " << c.pos << " then " << c.keys.back();
  }
}

TEST(TextField, ShiftSelectionGrowsFromItsFirstEnd) {
  textfield f = withText("abcdef");
  f.pos = 3;
  press(f, "shift+right");
  press(f, "shift+end");
  EXPECT_EQ(f.anchor, 3);
  EXPECT_EQ(f.pos, 6);
  // The caret crosses the anchor here: the selection turns from 3..6 into 0..3 and the anchor
  // stays put.
  press(f, "shift+home");
  EXPECT_EQ(f.anchor, 3);
  EXPECT_EQ(f.pos, 0);
}

TEST(TextField, ViewScrollsToKeepTheCaretInTheLastColumn) {
  textfield f("", "", 10, "abcdefghijklmnopqrst");
  f.Focus();
  // Ten columns ending at the caret's cell begin at 15 - 10 + 1 = 6.
  f.pos = 15;
  text::Line v = f.View();
  EXPECT_EQ(v.Plain(), "ghijklmnopqrst");  // starts at code point 6
  EXPECT_EQ(tuitest::styleAt(v, 9), caretStyle);
  EXPECT_EQ(tuitest::styleAt(v, 8), text::Style{});
}

TEST(TextField, ViewOfAnEmptyField) {
  textfield f("› ", "type here", 10);
  text::Line blurred = f.View();
  EXPECT_EQ(blurred.Plain(), "› type here");
  EXPECT_EQ(tuitest::styleAt(blurred, 2), faintStyle);
  f.Focus();
  text::Line focused = f.View();
  // The caret is a blank cell of its own before the placeholder, which moves from column 2 to 3.
  EXPECT_EQ(focused.Plain(), "›  type here");
  EXPECT_EQ(tuitest::styleAt(focused, 0), text::Style{});
  EXPECT_EQ(tuitest::styleAt(focused, 2), caretStyle);
  EXPECT_EQ(tuitest::styleAt(focused, 3), faintStyle);
}

TEST(TextField, ViewMarksCaretAndSelection) {
  textfield f("", "", 0, "abcd");
  f.Focus();
  text::Line atEnd = f.View();
  EXPECT_EQ(atEnd.Plain(), "abcd ");
  EXPECT_EQ(tuitest::styleAt(atEnd, 4), caretStyle);

  f.anchor = 1;
  // The range is half-open: 1 to 3 lights "b" and "c" but not "d".
  f.pos = 3;
  text::Line sel = f.View();
  EXPECT_EQ(sel.Plain(), "abcd");  // no caret cell while selecting
  EXPECT_EQ(tuitest::styleAt(sel, 0), text::Style{});
  EXPECT_EQ(tuitest::styleAt(sel, 1), selectionStyle);
  EXPECT_EQ(tuitest::styleAt(sel, 2), selectionStyle);
  EXPECT_EQ(tuitest::styleAt(sel, 3), text::Style{});

  f.Blur();
  f.anchor = -1;
  EXPECT_EQ(f.View().Plain(), "abcd");  // no caret without focus
}

TEST(TextField, SetValueMovesTheCaretToTheEnd) {
  textfield f("", "", 0, "xyz");
  f.anchor = 0;
  f.SetValue("héllo");
  EXPECT_EQ(f.pos, 5);
  EXPECT_EQ(f.anchor, -1);
  EXPECT_EQ(f.Value(), "héllo");
}

}  // namespace
}  // namespace tui
