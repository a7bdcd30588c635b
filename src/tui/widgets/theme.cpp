/*
 * Chooses between the palette as it stands and swap tables that redraw it for a light terminal.
 * Colours joins the depth read from the environment with lightTheme's answer, and themeColours
 * fills the swaps only when that answer is light. Text and backgrounds have separate tables
 * because one colour can need both: colLime turns dark as text and pale as a ground.
 */
#include "tui/widgets/theme.hpp"

#include "base/strings.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// The result is dereferenced without a check, so pass only literals that ParseHex can read.
text::RGB rgb(std::string_view hex) { return *text::ParseHex(hex); }

// Text colours: dark and strong where the dark theme has them light.
term::ColourSwaps lightText() {
  return {{rgb(colBright), rgb("#1f2a1a")}, {rgb(colDim), rgb("#4a5643")},   {rgb(colFaint), rgb("#66705f")},
          {rgb(colLime), rgb("#456b12")},   {rgb(colHeader), rgb("#3b6b24")}, {rgb(colCyan), rgb("#0a6a8a")},
          {rgb(colGood), rgb("#1b7a36")},   {rgb(colWarn), rgb("#8a5a00")},   {rgb(colBad), rgb("#b3261e")},
          {rgb(colRule), rgb("#a3ae9c")},   {rgb("#3a4a38"), rgb("#a3ae9c")}, {rgb(colInk), rgb("#12180f")}};
}

// Backgrounds: pale tints, with dark text on them.
term::ColourSwaps lightGrounds() {
  return {{rgb(colSelectedBg), rgb("#dde7d3")}, {rgb(colSelectionBg), rgb("#c8dabf")},
          {rgb(colHeaderBg), rgb("#e8eee3")},   {rgb(colLime), rgb("#c6e09a")},
          {rgb(colGood), rgb("#bfe8c8")},       {rgb(colBad), rgb("#f2c4b8")}};
}

}  // namespace

term::Colours Colours(const config::Config& cfg, std::optional<text::RGB> background) {
  return themeColours(term::DepthFromEnvironment(), lightTheme(cfg.Theme, background));
}

bool AsksBackground(const config::Config& cfg) {
  std::string s = base::ToLower(base::TrimSpace(cfg.Theme));
  return s != "light" && s != "dark" && term::DepthFromEnvironment() != term::ColourDepth::None;
}

bool lightTheme(const std::string& setting, std::optional<text::RGB> background) {
  std::string s = base::ToLower(base::TrimSpace(setting));
  if (s == "light") return true;
  if (s == "dark") return false;
  // With no forced setting and no background reported, the answer is dark.
  return background && term::IsLight(*background);
}

term::Colours themeColours(term::ColourDepth depth, bool light) {
  term::Colours c;
  c.Depth = depth;
  if (light) {
    c.Fg = lightText();
    c.Bg = lightGrounds();
  }
  return c;
}

}  // namespace tui
