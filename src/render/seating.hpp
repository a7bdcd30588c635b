#pragma once
// The order as the assembler will place it: each part's vendor pads where positions.csv seats
// them, over the board's lands, pin 1 marked and parts that miss their lands in their own colour.
#include <span>
#include <vector>

#include "kicad/pcb.hpp"
#include "text/line.hpp"

namespace render {

// A pad or land as a box on the board (mm, Y down), square to the board's axes.
struct PadBox {
  kicad::Point At;
  double W = 0, H = 0;
};

struct SeatedPart {
  std::vector<PadBox> Lands;  // the board's
  std::vector<PadBox> Pads;   // the vendor's, seated
  int Pin1 = -1;              // index into Pads of the vendor's pin 1; -1 without one
  bool Fails = false;
  bool Selected = false;
};

// `height` rows of `width` cells, the board's outline and the parts, framed as the board preview
// is (zoom and pan alike); no rows when width < 4 or height < 2.
text::Block RenderSeating(const kicad::Board& board, std::span<const SeatedPart> parts, int width, int height,
                          double zoom, double panX, double panY);

}  // namespace render
