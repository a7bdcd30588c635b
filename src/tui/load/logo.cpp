/*
 * Builds the Load tab's banner as a block of styled lines. logo() joins the same row of each glyph
 * into one string, styleRow() colours it character by character, and a last pass pads the rows to
 * one width so the block can be centred as a whole.
 */
#include "tui/load/logo.hpp"

#include <array>
#include <string_view>

#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

constexpr int kRows = 6;
using Glyph = std::array<std::string_view, kRows>;

// The rows of a glyph must be equally wide, or the letters to its right would shift on that row.
constexpr Glyph kLetters[] = {
    {"████████╗", "╚══██╔══╝", "   ██║   ", "   ██║   ", "   ██║   ", "   ╚═╝   "},  // t
    {" █████╗ ", "██╔══██╗", "███████║", "██╔══██║", "██║  ██║", "╚═╝  ╚═╝"},           // a
    {"██╗     ", "██║     ", "██║     ", "██║     ", "███████╗", "╚══════╝"},           // l
    {"██████╗ ", "██╔══██╗", "██║  ██║", "██║  ██║", "██████╔╝", "╚═════╝ "},           // d
    {"██████╗ ", "██╔══██╗", "██████╔╝", "██╔══██╗", "██║  ██║", "╚═╝  ╚═╝"},           // r
    {"██╗   ██╗", "██║   ██║", "██║   ██║", "██║   ██║", "╚██████╔╝", " ╚═════╝ "},     // u
    {"███╗   ██╗", "████╗  ██║", "██╔██╗ ██║", "██║╚██╗██║", "██║ ╚████║", "╚═╝  ╚═══╝"},  // n
};

// One row of the banner: blocks in the lime accent, their shadow in the rule colour.
text::Line styleRow(std::string_view row) {
  constexpr text::Style block = text::Style{}.Foreground(colLime);
  constexpr text::Style shadow = text::Style{}.Foreground(colRule);
  constexpr std::string_view kFull = "█";
  text::Line line;
  size_t i = 0;
  while (i < row.size()) {
    size_t len = 1;
    // The first byte of a UTF-8 character gives its length. "█" is E2 96 88, so 3 bytes are taken
    // together; a blank takes 1.
    auto lead = static_cast<unsigned char>(row[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    std::string_view ch = row.substr(i, len);
    if (ch == " ") line.Append(ch);
    else line.Append(ch, ch == kFull ? block : shadow);
    i += len;
  }
  return line;
}

}  // namespace

text::Block logo() {
  text::Block rows;
  for (int r = 0; r < kRows; ++r) {
    std::string row;
    for (const Glyph& g : kLetters) row += g[r];
    rows.push_back(styleRow(row));
  }
  int widest = text::Width(rows);
  for (text::Line& l : rows) l = text::Pad(l, widest);
  return rows;
}

}  // namespace tui
