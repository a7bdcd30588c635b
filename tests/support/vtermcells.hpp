#pragma once
// Reading a libvterm screen: a cell's text and colours, a row's text. Shared by the renderer tests
// (bytes played into libvterm) and the pseudo-terminal harness.
#include <vterm.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/style.hpp"

namespace testsupport {

inline std::string Utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

// The characters of one cell (a base and its combining marks); empty for a blank cell.
inline std::string CellText(const VTermScreenCell& cell) {
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) out += Utf8(cell.chars[i]);
  return out;
}

// One screen row as text, a blank for every empty cell, wide glyphs once.
inline std::string RowText(VTermScreen* screen, int row, int cols) {
  std::string out;
  for (int col = 0; col < cols;) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
    out += cell.chars[0] == 0 ? std::string(" ") : CellText(cell);
    col += cell.width > 0 ? cell.width : 1;
  }
  return out;
}

struct CellColours {
  std::optional<text::RGB> Fg, Bg;
};

// The colours of a cell as RGB, absent where the cell keeps the terminal's default.
inline CellColours ColoursOf(VTermScreen* screen, const VTermScreenCell& cell) {
  auto rgb = [screen](VTermColor c) {
    vterm_screen_convert_color_to_rgb(screen, &c);
    return text::RGB{c.rgb.red, c.rgb.green, c.rgb.blue};
  };
  CellColours out;
  if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) out.Fg = rgb(cell.fg);
  if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) out.Bg = rgb(cell.bg);
  return out;
}

}  // namespace testsupport
