/*
 * Plays bytes into a libvterm terminal and reads back the text and styles it would show, so
 * renderer output can be judged by its effect.
 */
#include "vscreen.hpp"

#include "support/vtermcells.hpp"

namespace termtest {

// The constructor takes columns first, but vterm_new takes rows first.
VScreen::VScreen(int cols, int rows) : vt_(vterm_new(rows, cols)), cols_(cols), rows_(rows) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to the terminal and is freed with it.
VScreen::~VScreen() { vterm_free(vt_); }

void VScreen::Write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VScreen::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // Row reads up to cols_, so the stored size must change together with the terminal's.
  vterm_set_size(vt_, rows, cols);
}

std::string VScreen::Row(int row) const { return testsupport::RowText(screen_, row, cols_); }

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
