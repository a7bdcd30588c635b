#pragma once
// The palette, the named styles every view draws with, and the text helpers that pad, cut and
// arrange styled lines by terminal cells.
#include <string>
#include <string_view>

#include "base/format.hpp"
#include "text/text.hpp"

namespace tui {

// Palette.
inline constexpr std::string_view colBright = "#d5e4cc";
inline constexpr std::string_view colDim = "#7c8a73";
inline constexpr std::string_view colFaint = "#5a6650";
inline constexpr std::string_view colLime = "#a7c957";
inline constexpr std::string_view colHeader = "#7fb069";
inline constexpr std::string_view colCyan = "#4cc9f0";
inline constexpr std::string_view colGood = "#80ed99";
inline constexpr std::string_view colWarn = "#f6bd60";
inline constexpr std::string_view colBad = "#e07a5f";
inline constexpr std::string_view colInk = "#12180f";
inline constexpr std::string_view colSelectedBg = "#2d3a2e";
inline constexpr std::string_view colRule = "#3a4a38";
inline constexpr std::string_view colSelectionBg = "#3d5a3f";
inline constexpr std::string_view colHeaderBg = "#1c2419";

// Named styles.
inline constexpr text::Style dimStyle = text::Style{}.Foreground(colDim);
inline constexpr text::Style faintStyle = text::Style{}.Foreground(colFaint);
inline constexpr text::Style boldStyle = text::Style{}.Foreground(colLime).WithBold();
inline constexpr text::Style okStyle = text::Style{}.Foreground(colGood);
inline constexpr text::Style warnStyle = text::Style{}.Foreground(colWarn);
inline constexpr text::Style badStyle = text::Style{}.Foreground(colBad);
inline constexpr text::Style selectedRowStyle = text::Style{}.Foreground(colBright).Background(colSelectedBg).WithBold();
inline constexpr text::Style chipOnStyle = text::Style{}.Foreground(colInk).Background(colGood).WithBold();
inline constexpr text::Style dangerButtonStyle = text::Style{}.Foreground(colBright).Background(colBad).WithBold();
inline constexpr text::Style accentStyle = text::Style{}.Foreground(colCyan).WithBold();
inline constexpr text::Style caretStyle = text::Style{}.Foreground(colInk).Background(colLime);
inline constexpr text::Style selectionStyle = text::Style{}.Foreground(colBright).Background(colSelectionBg);
inline constexpr text::Style linkStyle = text::Style{}.Foreground(colCyan).WithUnderline();
inline constexpr text::Style tabActiveStyle = text::Style{}.Foreground(colInk).Background(colLime).WithBold();
inline constexpr text::Style tabStyle = text::Style{}.Foreground(colDim);
inline constexpr text::Style brandStyle = text::Style{}.Foreground(colLime).WithBold();
inline constexpr text::Style headerStyle = text::Style{}.Foreground(colHeader).Background(colHeaderBg).WithBold();
inline constexpr text::Style ruleStyle = text::Style{}.Foreground(colRule);
// Plain bright text, for values beside faint labels.
inline constexpr text::Style brightStyle = text::Style{}.Foreground(colBright);

// Cells of padding on each side that some styles carry.
inline constexpr int chipPadding = 1;    // chipOnStyle, dangerButtonStyle
inline constexpr int tabPadding = 2;     // tabActiveStyle, tabStyle, brandStyle

// The text with `padding` blanks on both sides, all in the style (padding takes the background).
text::Line padded(std::string_view s, const text::Style& style, int padding);
// A filter's chip: lit while the filter is on, bracketed and faint while it is off.
text::Line filterChip(std::string_view name, bool on);

// Exactly n cells: cut when wider, blanks appended when narrower.
text::Line padRender(const text::Line& line, int n);
// At most n cells per line; styles kept.
text::Line truncANSI(const text::Line& line, int n);
text::Block truncANSI(const text::Block& block, int n);
// For unstyled cell texts: padded to n cells, or shortened to n code points with "…".
std::string pad(std::string_view s, int n);
// The first n code points, the last of them "…" when anything was dropped and n is above 1.
std::string shortenRunes(std::string_view s, int n);
// As pad, right-aligned.
std::string padRight(std::string_view s, int n);
// The line preceded by (n - width) / 2 blanks.
text::Line centre(const text::Line& line, int n);
// `count` rows: left padded to leftW, a blank, right padded to totalW - leftW - 1.
text::Block sideBySide(const text::Block& left, const text::Block& right, int leftW, int totalW, int count);
// As many rows as the longer block: left padded to leftW, two blanks, right unchanged.
text::Block twoCol(const text::Block& left, const text::Block& right, int leftW);
using base::groupThousands;
// "%.1f × %.1f mm", or a faint "—" when the size is unknown.
text::Line boardSize(double w, double h);

}  // namespace tui
