#pragma once
// Turns frames of styled lines into terminal bytes. Each row is positioned absolutely and only
// rows that differ from what the screen already shows are written, so an unchanged frame costs
// nothing. Colours are written as the Colours in force say (24-bit by default); control characters in the text are dropped and bytes
// that are not UTF-8 are drawn as U+FFFD, so text cannot move the cursor or change modes.
#include <string>
#include <vector>

#include "term/colours.hpp"
#include "text/line.hpp"

namespace term {

// One row as bytes: SGR sequences and text, cut to `width` cells, ending in the default style.
// `cells` receives the number of cells drawn.
std::string EncodeLine(const text::Line& line, int width, int* cells = nullptr, const Colours& colours = {});

class Renderer {
 public:
  // The bytes that change the screen from the last frame to `frame` on a width × height terminal.
  // Rows beyond the height are not drawn; rows the frame does not cover are cleared.
  std::string Render(const text::Block& frame, int width, int height);
  // Forgets what the screen shows, so the next frame is written whole (after a resize, or when
  // something else may have drawn on the screen).
  void Invalidate();
  // How colours are written from now on; the next frame is written whole.
  void SetColours(Colours colours);

 private:
  std::vector<std::string> shown_;  // encoded rows on screen; a row not known is kUnknown
  std::vector<text::Line> lines_;   // the lines they were encoded from, to skip encoding unchanged rows
  Colours colours_;
  int width_ = -1;
  int height_ = -1;
};

}  // namespace term
