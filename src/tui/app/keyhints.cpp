// The key hints at the right of the bottom bar, chosen by mode and state.
#include <utility>
#include <vector>

#include "kicad/schdiff.hpp"
#include "tui/app/app.hpp"
#include "tui/app/views.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

using hint = std::pair<std::string, std::string>;
using hints = std::vector<hint>;

hints hintsFor(const Model& m) {
  switch (m.mode) {
    case modeLoad:
      if (m.load.cursor >= 0)
        return {{"↑↓", "pick"}, {"enter", "open"}, {"tab", "type the path"}, {"[ ]", "tabs"}};
      if (m.load.field.Focused())
        return {{"↓", "browse"}, {"tab", "complete"}, {"enter", "open"}, {"tab", "to the list"}, {"ctrl+c", "quit"}};
      return {{"/", "type a path"}, {"↓", "browse"}, {"enter", "open"}, {"[ ]", "tabs"}, {"ctrl+c", "quit"}};
    case modeTable:
      if (m.review.open)
        return {{"↑↓", "pick"}, {"y", "accept"}, {"u", "undo this one"}, {"enter", "search for it"}, {"esc", "back"}};
      if (m.filter.open)
        return {{"type", "narrow"}, {"↑↓", "pick"}, {"tab", "complete"}, {"enter", "go to the rows"}, {"esc", "clear"}};
      if (offsetSuggestion(m, m.sel()))
        return {{"enter", "assign"}, {"m", "centre as the pads say"}, {"a", "auto"}, {"u/U", "undo/redo"},
                {"c", "clear code"}, {"tab", "filter"}, {"w", "save"}, {"[ ]", "tabs"}};
      if (padSuggestion(m, m.sel()))
        return {{"enter", "assign"}, {"p", "rotate as the pads say"}, {"a", "auto"}, {"u/U", "undo/redo"},
                {"c", "clear code"}, {"tab", "filter"}, {"w", "save"}, {"[ ]", "tabs"}};
      return {{"enter", "assign"}, {"a", "auto"}, {"u/U", "undo/redo"}, {"c", "clear code"}, {"tab", "filter"},
              {"n", "nets"},       {"t/b/i", "3D"}, {"w", "save"}, {"[ ]", "tabs"}};
    case modeSearch:
      if (m.search.field.Focused())
        return {{"↑↓", "results"}, {"enter", "pick"}, {"^f/^t/^s", "filters"}, {"tab", "to the list"}, {"esc", "back"}};
      return {{"↑↓", "results"}, {"enter", "pick"}, {"d", "datasheet"}, {"/", "search"}, {"esc", "back"}};
    case modeParts:
      if (m.cat.open)
        return {{"↑↓←→", "pick"}, {"enter", "search inside it"}, {"type", "narrow the list"}, {"esc", "back"}};
      if (m.parts.field.Focused())
        return {{"↑↓", "results"}, {"enter", "pin"}, {"^d", "datasheet"}, {"tab", "to the list"}};
      return {{"↑↓", "results"}, {"p", "pin"},      {"c", "compare"}, {"d", "datasheet"},
              {"/", "search"},   {"t", "category"}, {"[ ]", "tabs"}};
    case modeCompare:
      return {{"tab", "card"}, {"↑↓", "scroll"}, {"x", "unpin"}, {"d", "datasheet"}, {"[ ]", "tabs"}, {"esc", "back"}};
    case modeNets:
      if (m.nets.field.Focused())
        return {{"↑↓", "nets"}, {"enter", "filter by it"}, {"tab", "to the list"}, {"esc", "back"}};
      return {{"↑↓", "nets"}, {"enter", "filter by it"}, {"/", "narrow"}, {"esc", "back"}};
    case modeCheck:
      if (m.check.confirm.open) return {{"←→", "answer"}, {"enter", "pick it"}, {"y", "export"}, {"n", "go back"}};
      if (m.check.pane == paneBoard)
        return {{"↑↓←→", "pan"}, {"+-", "zoom"},          {"0", "reset"}, {"t/b/i", "3D"},
                {"tab", "output path"}, {"[ ]", "tabs"}, {"esc", "back"}};
      if (m.check.pane == paneOutput)
        return {{"type", "output path"}, {"enter", "export"}, {"tab", "issues"}, {"esc", "done"}};
      return {{"↑↓", "issues"}, {"enter", "open it"}, {"q", "board count"}, {"v", "verify"},
              {"x", "export"},  {"tab", "board"},     {"[ ]", "tabs"}};
    case modeDiff:
      if (m.diff.field.Focused())
        return {{"type", "bom path"}, {"enter", "compare"}, {"tab", "to the list"}, {"esc", "back"}};
      return {{"enter", "open in Components"},
              {"↑↓", "move"},
              {"o", "last order"},
              {"s", String(m.diff.show)},
              {"m", "vs " + kicad::String(m.diff.ref)},
              {"r", "again"},
              {"esc", "back to Export"}};
  }
  return {};
}

}  // namespace

text::Line helpLine(const Model& m, int width) {
  text::Line line;
  bool first = true;
  for (const hint& h : hintsFor(m)) {
    text::Line pair(h.first, boldStyle);
    pair.Append(" ");
    pair.Append(h.second, dimStyle);
    if (first) {
      line = pair;
      first = false;
      continue;
    }
    text::Line next = line;
    next.Append("  ", faintStyle);
    next += pair;
    if (next.Width() > width) break;
    line = std::move(next);
  }
  return line;
}

}  // namespace tui
