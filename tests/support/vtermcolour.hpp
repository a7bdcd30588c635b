#pragma once
// The colours of a libvterm screen cell as RGB, absent where the cell keeps the terminal's default.
// Shared by the renderer tests (bytes played into libvterm) and the pseudo-terminal harness.
#include <vterm.h>

#include <optional>

#include "text/style.hpp"

namespace testsupport {

struct CellColours {
  std::optional<text::RGB> Fg, Bg;
};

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
