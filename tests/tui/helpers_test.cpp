#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tui/load/logo.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using tuitest::rows;
using tuitest::styleAt;

TEST(TextHelpers, GroupThousands) {
  const std::pair<long long, std::string> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {123456, "123,456"}, {-1234, "-1,234"}};
  for (auto [n, want] : cases) EXPECT_EQ(groupThousands(n), want) << n;
}

TEST(TextHelpers, PadCutsByCodePoints) {
  EXPECT_EQ(pad("abcdefg", 5), "abcd…");
  EXPECT_EQ(pad("abcdefg", 1), "a");
  EXPECT_EQ(pad("abcdefg", 0), "");
  EXPECT_EQ(pad("abcdefg", -3), "");
  EXPECT_EQ(pad("ab", 5), "ab   ");
  EXPECT_EQ(pad("héllo", 5), "héllo");
  EXPECT_EQ(pad("ünïcödé", 4), "ünï…");
  EXPECT_EQ(padRight("ab", 5), "   ab");
  EXPECT_EQ(padRight("abcdefg", 5), "abcd…");
  // Two wide glyphs are four cells but only two code points: unchanged.
  EXPECT_EQ(pad("日本", 3), "日本");
}

TEST(TextHelpers, PadRenderAndTruncateKeepStyles) {
  text::Line l("abc", okStyle);
  l.Append("def", badStyle);
  text::Line cut = padRender(l, 4);
  EXPECT_EQ(cut.Plain(), "abc…");  // a cut text says so, in the style the cut fell in
  EXPECT_EQ(styleAt(cut, 3), badStyle);
  EXPECT_EQ(padRender(text::Line("ab      "), 4).Plain(), "ab  ");  // only blanks cut: nothing to say
  EXPECT_EQ(padRender(l, 8).Plain(), "abcdef  ");
  EXPECT_EQ(truncANSI(l, 10), l);
  EXPECT_EQ(truncANSI(text::Block{l, text::Line("xyzxyz")}, 2)[1].Plain(), "x…");
}

TEST(TextHelpers, CentreBoardSizeAndColumns) {
  EXPECT_EQ(centre(text::Line("ab"), 7).Plain(), "  ab");
  EXPECT_EQ(centre(text::Line("abcdef"), 7).Plain(), "abcdef");
  EXPECT_EQ(boardSize(50, 30.04).Plain(), "50.0 × 30.0 mm");
  EXPECT_EQ(boardSize(0, 30).Plain(), "—");
  EXPECT_EQ(styleAt(boardSize(0, 30), 0), faintStyle);

  text::Block sbs = sideBySide({text::Line("left"), text::Line("longer left")}, {text::Line("r")}, 6, 12, 3);
  EXPECT_EQ(rows(sbs), (std::vector<std::string>{"left   r    ", "longe…      ", "            "}));

  text::Block two = twoCol({text::Line("a")}, {text::Line("x"), text::Line("y")}, 3);
  EXPECT_EQ(rows(two), (std::vector<std::string>{"a    x", "     y"}));
}

TEST(Boxes, PanelBox) {
  text::Block box = panelBox("Open project", {text::Line("hello")}, 30, 3);
  std::vector<std::string> r = rows(box);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], "╭─ Open project ─────────────╮");
  EXPECT_EQ(r[1], "│ hello                      │");
  EXPECT_EQ(r[2], "│                            │");
  EXPECT_EQ(r[4], "╰────────────────────────────╯");
  for (const text::Line& l : box) EXPECT_EQ(l.Width(), 30);
  EXPECT_EQ(styleAt(box[0], 0), ruleStyle);
  EXPECT_EQ(styleAt(box[0], 3), boldStyle);

  // A title wider than the panel makes the top longer; the body keeps the panel's width.
  text::Block wide = panelBox("a very long title indeed", {}, 10, 1);
  EXPECT_EQ(wide[0].Plain(), "╭─ a very long title indeed ╮");
  EXPECT_EQ(wide[1].Width(), 10);
  // Fewer than six cells is six.
  EXPECT_EQ(panelBox("", {}, 2, 1)[2].Plain(), "╰────╯");
}

TEST(Boxes, OverlayLaysThePopupInside) {
  text::Block base{text::Line("0123456789"), text::Line("abcdefghij", okStyle), text::Line("ABCDEFGHIJ")};
  text::Block popup{text::Line("XX"), text::Line("YYY"), text::Line("ZZ"), text::Line("beyond")};
  text::Block out = overlay(base, popup, 3, 1, 10);
  EXPECT_EQ(out[0].Plain(), "0123456789");
  EXPECT_EQ(out[1].Plain(), "abcXX    j");  // the popup is as wide as its widest line
  EXPECT_EQ(out[2].Plain(), "ABCYYY   J");
  EXPECT_EQ(styleAt(out[1], 9), okStyle);  // the base keeps its style right of the popup
  EXPECT_EQ(base[1].Plain(), "abcdefghij");  // the base itself is untouched

  // Clipped at the right edge, negative x counts as 0, nothing visible leaves the base alone.
  EXPECT_EQ(overlay(base, {text::Line("WXYZ")}, 8, 0, 10)[0].Plain(), "01234567WX");
  EXPECT_EQ(overlay(base, {text::Line("WX")}, -4, 0, 10)[0].Plain(), "WX23456789");
  EXPECT_EQ(overlay(base, {text::Line("WX")}, 10, 0, 10), base);
}

TEST(Boxes, PopupFrameWithShadow) {
  text::Block f = popupFrame("Pick", {text::Line("one"), text::Line("two")}, 14, 6);
  std::vector<std::string> r = rows(f);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], "╭─ Pick ────╮");
  EXPECT_EQ(r[1], "│ one       │░");
  EXPECT_EQ(r[3], "│           │░");
  EXPECT_EQ(r[4], "╰───────────╯░");
  EXPECT_EQ(r[5], " ░░░░░░░░░░░░");
  EXPECT_EQ(styleAt(f[1], 13), faintStyle);
  EXPECT_EQ(styleAt(f[0], 3), boldStyle);
  // A long title is shortened with an ellipsis; tiny frames return the lines as they are.
  EXPECT_EQ(popupFrame("abcdefghijkl", {}, 12, 4)[0].Plain(), "╭─ abcd… ─╮");
  EXPECT_EQ(rows(popupFrame("t", {text::Line("x")}, 4, 9)), (std::vector<std::string>{"x"}));
}

TEST(Boxes, SideCardAndTile) {
  text::Block card = sideCard(12, "R1", {text::Line("value 10k"), text::Line("far too long line")});
  EXPECT_EQ(rows(card), (std::vector<std::string>{"╭ R1 ──────╮", "│value 10k │", "│far too l…│", "╰──────────╯"}));
  text::Block tile = sideTile("stock", "12,000", 12, okStyle);
  ASSERT_EQ(tile.size(), 4u);
  for (const text::Line& l : tile) EXPECT_EQ(l.Width(), 12);
  EXPECT_EQ(tile[1].Plain(), "│  stock   │");
  EXPECT_EQ(tile[2].Plain(), "│  12,000  │");
  EXPECT_EQ(styleAt(tile[2], 3), okStyle.WithBold());
  EXPECT_EQ(styleAt(tile[1], 3), faintStyle);
}

TEST(Logo, SixEvenRowsInTwoColours) {
  text::Block l = logo();
  ASSERT_EQ(l.size(), 6u);
  int w = l[0].Width();
  for (const text::Line& row : l) EXPECT_EQ(row.Width(), w);
  EXPECT_LE(w, 76);  // fits the panel of an 80-column terminal
  constexpr text::Style block = text::Style{}.Foreground(colLime);
  constexpr text::Style shadow = text::Style{}.Foreground(colRule);
  bool sawBlock = false, sawShadow = false;
  for (const text::Line& row : l) {
    for (const text::Span& s : row.Spans()) {
      if (s.Text.find("█") != std::string::npos) {
        EXPECT_EQ(s.Style, block);
        sawBlock = true;
      } else if (s.Text.find_first_not_of(' ') == std::string::npos) {
        EXPECT_TRUE(s.Style.IsPlain());
      } else {
        EXPECT_EQ(s.Style, shadow) << s.Text;
        sawShadow = true;
      }
    }
  }
  EXPECT_TRUE(sawBlock);
  EXPECT_TRUE(sawShadow);
}

}  // namespace
}  // namespace tui
