#pragma once
// The board picture: outline, copper tracks and vias, and every placed part as a box, with the
// selected and highlighted parts in their own colours, in half-block terminal cells.
#include <span>
#include <string>

#include "kicad/design.hpp"
#include "kicad/pcb.hpp"
#include "text/line.hpp"

namespace render {

// `height` rows of `width` cells; no rows when width < 4 or height < 2. The board's extent fills
// the picture at zoom 1 (zoom <= 0 counts as 1); the pan moves it by whole pixels (a cell is one
// pixel wide and two high). Copper is drawn only `withCopper`. A part whose designator is in
// `selected` is drawn in the selected colour, else one in `highlighted` in the highlight colour.
text::Block Render(const kicad::Board& board, std::span<const kicad::Placement> placements, int width, int height,
                   bool withCopper, std::span<const std::string> selected, std::span<const std::string> highlighted,
                   double zoom, double panX, double panY);

}  // namespace render
