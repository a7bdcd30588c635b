#include "vscreen.hpp"

#include "support/vtermcolour.hpp"

namespace termtest {

VScreen::VScreen(int cols, int rows) : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VScreen::~VScreen() { vterm_free(vt_); }

void VScreen::Write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VScreen::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
}

std::string VScreen::Row(int row) const {
  std::string out;
  for (int col = 0; col < cols_;) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    if (cell.chars[0] == 0) {
      out += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
        char buf[6];
        uint32_t c = cell.chars[i];
        int n = 0;
        if (c < 0x80) {
          buf[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
          buf[n++] = static_cast<char>(0xc0 | (c >> 6));
          buf[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
          buf[n++] = static_cast<char>(0xe0 | (c >> 12));
          buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
          buf[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else {
          buf[n++] = static_cast<char>(0xf0 | (c >> 18));
          buf[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
          buf[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
          buf[n++] = static_cast<char>(0x80 | (c & 0x3f));
        }
        out.append(buf, static_cast<size_t>(n));
      }
    }
    col += cell.width > 0 ? cell.width : 1;
  }
  return out;
}

text::Style VScreen::StyleAt(int row, int col) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  text::Style s;
  s.Bold = cell.attrs.bold;
  s.Underline = cell.attrs.underline != 0;
  s.Italic = cell.attrs.italic;
  s.Reverse = cell.attrs.reverse;
  auto colours = testsupport::ColoursOf(screen_, cell);
  s.Fg = colours.Fg;
  s.Bg = colours.Bg;
  return s;
}

}  // namespace termtest
