#pragma once
// Reading pictures back pixel by pixel: which colour a half-block cell shows in its upper and
// lower half, so tests can ask what was drawn where without restating how cells are styled.
#include <optional>
#include <string>

#include "render/canvas.hpp"
#include "text/line.hpp"

namespace rendertest {

struct Cell {
  std::string Glyph;
  text::Style Style;
};

// The cell at column x of a row, or nothing past its end.
std::optional<Cell> CellAt(const text::Line& row, int x);

// The colour shown by pixel (x, y) of a picture (two pixels per cell, upper first); nothing for
// an empty pixel or one outside the picture.
std::optional<text::RGB> PixelColour(const text::Block& picture, int x, int y);

// The colour of a kind, for comparing with PixelColour.
inline std::optional<text::RGB> Of(render::Kind k) { return render::Colour(k); }

// How many pixels of the picture show the kind's colour.
int CountPixels(const text::Block& picture, render::Kind k);

}  // namespace rendertest
