// The board preview of the Export tab: which side a 3D render shows, the board drawn with the
// selected and filtered parts marked, and its zoom and pan.
#include <algorithm>

#include "render/board.hpp"
#include "tui/export/preview.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

// An empty side means no 3D render was asked for yet and reads as "top". The default is a static
// string because the function returns a reference, which must outlive the call.
const std::string& boardState::sideOr() const {
  static const std::string top = "top";
  return side.empty() ? top : side;
}

// Zoom changes made by key go through here, so the zoom stays between minZoom and maxZoom.
void boardState::zoomTo(double z) {
  zoom = std::clamp(z, minZoom, maxZoom);
  // Rounding may land a zoom back near 1; the whole board then shows, unpanned.
  if (zoom < minZoom + 1e-9) resetView();
}

// The two factors are reciprocals, so one step in and one step out return to the same zoom unless
// a limit was hit: 1 goes to 1.25, and 1.25 * 0.8 is 1 again.
void boardState::zoomIn() { zoomTo(zoom * 1.25); }
void boardState::zoomOut() { zoomTo(zoom * 0.8); }

void boardState::resetView() {
  zoom = minZoom;
  panX = panY = 0;
}

// The offsets move the drawing, not the viewer, hence the subtraction: panning right lowers panX.
// Steps grow with the zoom, and at the smallest zoom nothing moves.
void boardState::pan(double dx, double dy) {
  if (zoom <= minZoom) return;
  panX -= dx * zoom;
  panY -= dy * zoom;
}

// Returns true when the key belongs to the preview, even if a pan at the smallest zoom changed
// nothing, so updateCheck stops looking. Plain up and down are absent because their meaning
// depends on the focused pane.
bool boardState::viewKey(const std::string& k) {
  if (k == "left" || k == "h") pan(-panStep, 0);
  else if (k == "right" || k == "l") pan(panStep, 0);
  else if (k == "shift+up") pan(0, -panStep);
  else if (k == "shift+down") pan(0, panStep);
  else if (k == "+" || k == "=") zoomIn();
  else if (k == "-" || k == "_") zoomOut();
  else if (k == "0") resetView();
  else return false;
  return true;
}

text::Line boardHeader(const Model& m) {
  if (!m.fromBoard()) {
    text::Line l("Placements", boldStyle);
    l.Append("  from cpl csv", faintStyle);
    return l;
  }
  const std::string& side = m.boardv.sideOr();
  text::Line l("Board", boldStyle);
  l.Append(" ");
  const std::pair<const char*, const char*> choices[] = {{"[t]op", "top"}, {"[b]ot", "bottom"}, {"[i]so", "iso"}};
  for (const auto& [label, name] : choices) {
    l.Append(label, side == name ? caretStyle : faintStyle);
    l.Append(" ");
  }
  return l;
}

text::Block miniBoard(const Model& m, int width, int height) {
  bool drawable = ((m.board && !m.board->Empty()) || !m.placements.empty()) && height > 1;
  if (!drawable)
    return {text::Line(m.fromBoard() ? "no board outline" : "no placements — pass a cpl csv", faintStyle)};
  std::vector<std::string> selected;
  // sel() may give an index outside the items, so it is checked before use; with no valid
  // selection the list stays empty.
  if (int i = m.sel(); i >= 0 && i < static_cast<int>(m.items.size())) selected = m.items[i].Designators;
  std::vector<std::string> highlighted;
  if (m.filter.f.active())
    for (int i : m.view) highlighted.insert(highlighted.end(), m.items[i].Designators.begin(), m.items[i].Designators.end());
  // Render takes the board by reference, so an empty one stands in when only placements from a csv
  // are loaded.
  const kicad::Board none;
  text::Block drawing = render::Render(m.board ? *m.board : none, m.placements, width, height, true, selected,
                                       highlighted, m.boardv.zoom, m.boardv.panX, m.boardv.panY);
  if (drawing.empty()) return {text::Line("board too small", faintStyle)};
  return drawing;
}

}  // namespace tui
