#pragma once
// The order as the assembler will place it: every placed part seated from its vendor pads, the
// parts that would miss their lands listed on the Export tab and in a view of their own.
#include "term/events.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "verdict/placement.hpp"

namespace tui {

// The placement check of the model's order.
verdict::PlacementReview placedReview(const Model& m, const verdict::Lines& ls);
// The Export tab's list of the parts that would miss their lands; nothing while none do.
text::Block placementBlock(const verdict::PlacementReview& r, int width);

// The view: the list of placed parts, and beside it on a wide terminal the board as placed.
text::Block viewPlaced(const Model& m, int width, int height);
Cmd updatePlaced(Model& m, const term::KeyMsg& key);

}  // namespace tui
