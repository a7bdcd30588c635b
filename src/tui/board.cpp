// The board preview of the Export tab: which side a 3D render shows, and the board drawn with the
// selected and filtered parts marked.
#include "render/board.hpp"
#include "tui/sidebar.hpp"
#include "tui/styles.hpp"

namespace tui {

text::Line boardHeader(const Model& m) {
  if (!m.fromBoard()) {
    text::Line l("Placements", boldStyle);
    l.Append("  from cpl csv", faintStyle);
    return l;
  }
  // An unset side counts as top, so "[t]op" is lit then.
  std::string side = m.boardv.side.empty() ? "top" : m.boardv.side;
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
  // Either an outline or placements is enough to draw, so a design read from csv files needs no
  // board.
  bool drawable = ((m.board && !m.board->Empty()) || !m.placements.empty()) && height > 1;
  if (!drawable)
    return {text::Line(m.fromBoard() ? "no board outline" : "no placements — pass a cpl csv", faintStyle)};
  std::vector<std::string> selected;
  // The selection may name no line item, as in an empty table; the range check then leaves nothing
  // marked as selected.
  if (int i = m.sel(); i >= 0 && i < static_cast<int>(m.items.size())) selected = m.items[i].Designators;
  // Filled only under an active filter, so an unfiltered table does not mark its whole view on the
  // board.
  std::vector<std::string> highlighted;
  if (m.filter.f.active())
    for (int i : m.view) highlighted.insert(highlighted.end(), m.items[i].Designators.begin(), m.items[i].Designators.end());
  // Stands in when no board is loaded, so the placements can still be drawn on their own.
  const kicad::Board none;
  text::Block drawing = render::Render(m.board ? *m.board : none, m.placements, width, height, true, selected,
                                       highlighted, m.boardv.zoom, m.boardv.panX, m.boardv.panY);
  if (drawing.empty()) return {text::Line("board too small", faintStyle)};
  return drawing;
}

}  // namespace tui
