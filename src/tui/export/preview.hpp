#pragma once
// The Export tab's board preview: its header line and the drawing, zoomed and panned as the tab's
// board state says.
#include "text/line.hpp"
#include "tui/app/model.hpp"

namespace tui {

text::Line boardHeader(const Model& m);
text::Block miniBoard(const Model& m, int width, int height);

}  // namespace tui
