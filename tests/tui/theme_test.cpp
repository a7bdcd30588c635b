// The two themes hold body text to a contrast of 4.5:1 on their background, and the colour
// choice follows the settings and the terminal.
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "tui/widgets/styles.hpp"
#include "tui/widgets/theme.hpp"

namespace tui {
namespace {

text::RGB rgb(std::string_view hex) { return *text::ParseHex(hex); }

text::RGB drawn(const term::ColourSwaps& swaps, text::RGB c) {
  for (const auto& [from, to] : swaps)
    if (from == c) return to;
  return c;
}

// Every style colour text is written in, with the least contrast it must keep.
struct textColour {
  std::string_view name, hex;
  double dark, light;
};
const textColour kText[] = {
    {"bright", colBright, 4.5, 4.5}, {"dim", colDim, 4.5, 4.5},   {"lime", colLime, 4.5, 4.5},
    {"header", colHeader, 4.5, 4.5}, {"cyan", colCyan, 4.5, 4.5}, {"good", colGood, 4.5, 4.5},
    {"warn", colWarn, 4.5, 4.5},     {"bad", colBad, 4.5, 4.5},   {"faint", colFaint, 2.5, 4.5},
};

TEST(Theme, BodyTextKeepsItsContrastInBothThemes) {
  for (bool light : {false, true}) {
    term::Colours c = themeColours(term::ColourDepth::TrueColour, light);
    text::RGB ground = rgb(light ? lightReference : darkReference);
    for (const textColour& t : kText) {
      double ratio = term::Contrast(drawn(c.Fg, rgb(t.hex)), ground);
      EXPECT_GE(ratio, light ? t.light : t.dark) << t.name << (light ? " on light" : " on dark");
    }
  }
}

TEST(Theme, LitRowsStayReadableInBothThemes) {
  struct onGround {
    text::Style style;
    const char* name;
  };
  for (bool light : {false, true}) {
    term::Colours c = themeColours(term::ColourDepth::TrueColour, light);
    for (onGround s : {onGround{selectedRowStyle, "selected row"}, onGround{tabActiveStyle, "active tab"},
                       onGround{chipOnStyle, "chip"}, onGround{headerStyle, "header"}, onGround{caretStyle, "caret"}})
      EXPECT_GE(term::Contrast(drawn(c.Fg, *s.style.Fg), drawn(c.Bg, *s.style.Bg)), 4.5)
          << s.name << (light ? " on light" : " on dark");
  }
}

TEST(Theme, SettingWinsOverTheBackground) {
  text::RGB white{255, 255, 255}, black{0, 0, 0};
  EXPECT_TRUE(lightTheme("", white));
  EXPECT_FALSE(lightTheme("", black));
  EXPECT_FALSE(lightTheme("", std::nullopt));  // a terminal that does not say is taken as dark
  EXPECT_TRUE(lightTheme(" Light ", black));
  EXPECT_FALSE(lightTheme("dark", white));
  EXPECT_TRUE(lightTheme("auto", white));
  EXPECT_TRUE(themeColours(term::ColourDepth::Palette256, false).Fg.empty());
  EXPECT_EQ(themeColours(term::ColourDepth::None, true).Depth, term::ColourDepth::None);
}

}  // namespace
}  // namespace tui
