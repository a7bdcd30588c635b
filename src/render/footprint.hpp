#pragma once
// A single footprint's pads drawn in half-block terminal cells (pin 1 and the pads of a chosen
// net in their own colours), and a one-line summary of its pads.
#include <span>
#include <string>
#include <string_view>

#include "kicad/pcb.hpp"
#include "text/line.hpp"

namespace render {

// `height` rows of `width` cells; no rows for no lands, width < 6 or height < 3. The pads fill
// the picture, at most 14 pixels per millimetre so small parts are not blown up. The rotation is
// taken in whole quarter turns (nearest, halves away from zero); each turn takes (x, y) to (-y, x)
// in board coordinates (Y down). An empty `highlightedNet` highlights nothing.
text::Block Footprint(std::span<const kicad::Land> lands, int width, int height, std::string_view highlightedNet,
                      double rotation);

// "8 pads · 6.0×5.0mm · 4 drilled": count, size of the box around the pad edges, and the number
// of drilled pads when there are any; empty for no lands.
std::string FootprintSummary(std::span<const kicad::Land> lands);

}  // namespace render
