/*
 * Reads single terminal cells and half-block pixels back out of rendered rows. CountPixels asks
 * PixelColour for each pixel, and PixelColour takes its cell from CellAt.
 */
#include "cells.hpp"

#include <gtest/gtest.h>

#include "text/width.hpp"

namespace rendertest {

// Columns add up cluster widths across spans, so a two-column glyph is found only at its first
// column.
std::optional<Cell> CellAt(const text::Line& row, int x) {
  int col = 0;
  std::optional<Cell> found;
  for (const text::Span& span : row.Spans()) {
    text::ForEachCluster(span.Text, [&](const text::Cluster& c) {
      if (col == x) found = Cell{span.Text.substr(c.Begin, c.End - c.Begin), span.Style};
      col += c.Width;
      return !found;
    });
    if (found) break;
  }
  return found;
}

std::optional<text::RGB> PixelColour(const text::Block& picture, int x, int y) {
  // The sign test comes first because -1 / 2 is 0 and would pass as the top row.
  if (y < 0 || static_cast<size_t>(y / 2) >= picture.size()) return std::nullopt;
  std::optional<Cell> cell = CellAt(picture[y / 2], x);
  if (!cell || cell->Glyph == " ") return std::nullopt;
  bool upper = y % 2 == 0;
  if (cell->Glyph == "▀") return upper ? cell->Style.Fg : cell->Style.Bg;
  if (cell->Glyph == "▄") {
    // A lower half block shows only its lower pixel; its upper half is the terminal's own.
    EXPECT_FALSE(cell->Style.Bg) << "a lower half block must leave the upper pixel empty";
    return upper ? std::nullopt : cell->Style.Fg;
  }
  ADD_FAILURE() << "unexpected glyph " << cell->Glyph;
  return std::nullopt;
}

// Text row r holds pixel rows 2r and 2r + 1, so row 3 covers 6 and 7.
int CountPixels(const text::Block& picture, render::Kind k) {
  int n = 0;
  for (size_t r = 0; r < picture.size(); ++r)
    for (int x = 0; x < picture[r].Width(); ++x)
      for (int half = 0; half < 2; ++half)
        if (PixelColour(picture, x, static_cast<int>(2 * r) + half) == Of(k)) ++n;
  return n;
}

}  // namespace rendertest
