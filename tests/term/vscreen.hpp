#pragma once
// A libvterm screen to play renderer output into, so tests check what a terminal would show.
#include <vterm.h>

#include <string>

#include "text/style.hpp"

namespace termtest {

class VScreen {
 public:
  VScreen(int cols, int rows);
  ~VScreen();
  VScreen(const VScreen&) = delete;
  VScreen& operator=(const VScreen&) = delete;

  void Write(const std::string& bytes);
  void Resize(int cols, int rows);
  // Row text with trailing blanks kept (wide glyphs once).
  std::string Row(int row) const;
  // The style of one cell (colours absent when default).
  text::Style StyleAt(int row, int col) const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int cols_, rows_;
};

}  // namespace termtest
