// Keys and mouse of the Components table: moving, sorting, scrolling, toggling, and starting the
// views and tasks that work on the selected line item.
#include <algorithm>

#include "tui/app/app.hpp"
#include "tui/app/opener.hpp"
#include "tui/components/bomsave.hpp"
#include "tui/components/leave.hpp"
#include "tui/components/save.hpp"
#include "tui/components/table.hpp"
#include "tui/components/undo.hpp"

namespace tui {

namespace {

// Clamps to the view's rows, so with 5 rows and the cursor on 3 a page of +10 stops at 4. An empty
// view makes last -1; the max keeps the upper bound at 0, since std::clamp needs its bounds in
// order.
void moveCursor(Model& m, int delta) {
  int last = static_cast<int>(m.view.size()) - 1;
  m.cursor = std::clamp(m.cursor + delta, 0, std::max(last, 0));
}

// Switches to the nets view only when the design has nets. The cursor, the scroll and the typed
// text start afresh on each opening, so nothing carries over from an earlier look.
void openNets(Model& m) {
  if (m.sourcePath().empty()) return;  // nothing loaded: no board and no csv to speak of
  if (m.designNets.empty()) {
    m.flash = m.fromBoard() ? "this board has no nets on any pad" : "no nets — a bom csv carries no connectivity";
    return;
  }
  m.nets.open = true;
  m.nets.cursor = 0;
  m.nets.top = 0;
  m.nets.field.SetValue("");
  m.nets.field.Focus();
  m.mode = modeNets;
}

// Do-not-populate line items are never written back, so their keys change nothing and say so.
bool keptAsOnBoard(Model& m) {
  int i = m.sel();
  // With no row selected this returns false and the key goes on to its own handler, which has to
  // cope with an index below 0 itself.
  if (i < 0 || !m.items[i].DNP) return false;
  m.flash = m.items[i].ID() + ": do-not-populate parts are kept as the board has them";
  return true;
}

void toggleExclusion(Model& m) {
  int i = m.sel();
  if (i < 0) return;
  // The exclusion list may be shorter than the item list. It grows to full length here, with the
  // new entries not excluded, before the index is used.
  if (i >= static_cast<int>(m.excluded.size())) m.excluded.resize(m.items.size(), false);
  m.excluded[i] = !m.excluded[i];
}

// Cell of the full row under screen column x, with the table scrolled by the current offset.
int rowCellAt(const Model& m, int x) { return x - 2 + std::clamp(m.hoff, 0, maxHoff(m)); }

// Turns a press inside the table into a sort, a selection or an opened datasheet. The header sits
// two rows above the first data row: with firstRow 6 it is row 4, and a press on row 5 gives row
// -1 and does nothing.
void clickRow(Model& m, const mouseEvent& ev, const tableLayout& l) {
  int header = l.firstRow - 2;
  auto widths = columnWidths(l.noteW);
  if (ev.y == header) {
    sortKey k = colSortKey(rowCellAt(m, ev.x), widths);
    if (k == sortNone) return;
    // A second press on the sorted column reverses it; another column starts ascending. The view
    // keeps its old order until reindex rebuilds it.
    if (k == m.sort) {
      m.sortAsc = !m.sortAsc;
    } else {
      m.sort = k;
      m.sortAsc = true;
    }
    reindex(m);
    return;
  }
  int row = ev.y - l.firstRow;
  int pos = m.top + row;
  // Drops presses above the first row, below the last one shown, and on the blank space under a
  // list shorter than the window.
  if (row < 0 || row >= l.rows || pos >= static_cast<int>(m.view.size())) return;
  m.cursor = pos;
  clampScroll(m);
  // Finds where the datasheet column starts in the unscrolled row: two leading cells, then each
  // earlier column's width plus a gap of three. Widths of 4 and 6 would put the third column at 2
  // + 7 + 9 = 18. The gap after the column does not count as a hit.
  int start = 2;
  for (int k = 0; k < datasheetColumn; ++k) start += widths[k] + 3;
  int c = rowCellAt(m, ev.x);
  if (c >= start && c < start + widths[datasheetColumn]) openDatasheet(m, m.sel());
}

}  // namespace

bool openDatasheet(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.assigned.size()) || !m.assigned[i]) return false;
  if (m.assigned[i]->Datasheet.empty()) return false;
  (void)openWebAddress(m.assigned[i]->Datasheet);
  // True means that the part has an address and it was handed on; the result of opening it is
  // dropped.
  return true;
}

// Works in layers: the filter, the review and the tab switch get the key first, then the commands
// that return at once, then the edits and moves, which fall through to the scroll clamp at the
// end.
Cmd updateTable(Model& m, const term::KeyMsg& key) {
  // While the filter is open it gets every key, so a typed q or x does not quit or exclude.
  if (m.filter.open) return updateFilterKey(m, key);
  if (m.review.open) return updateReview(m, key);
  if (tabKeyResult t = tabSwitchKey(m, key.Name); t.handled) return t.cmd;
  const std::string& k = key.Name;
  if (k == "q") return mayLeave(m, leaveQuit, "q") ? term::Quit<Msg>() : Cmd{};
  if (k == "enter") return openSearch(m, m.cursor);
  if (k == "a") return startAutoAssign(m);
  if (k == "r") return refreshCmd(m);
  if (k == "/" || k == "tab" || k == "shift+tab") {
    m.filter.open = true;
    m.filter.sug = 0;
    m.filter.field.Focus();
    return {};
  }
  if (k == "esc") {
    if (m.filter.f.active()) closeFilter(m, true);
    return {};
  }
  if (k == "n") {
    openNets(m);
    return {};
  }
  if (k == "t") return openRender(m, "top");
  if (k == "b") return openRender(m, "bottom");
  if (k == "i") return openRender(m, "iso");
  if (k == "H") {
    toggleHideBare(m);
    return {};
  }
  if (k == "w") {
    if (m.sourcePath().empty()) return {};
    // The csv is the designer's: its codes go to a new csv beside it.
    if (!m.fromBoard()) return saveBOMCmd(m);
    m.watch.saving = true;
    return saveCmd(m);
  }

  // Stands ahead of the snapshot, so a refused key adds no undo step and keeps what can still be
  // redone.
  if ((k == "x" || k == "o" || k == "O" || k == "m" || k == "M") && keptAsOnBoard(m)) return {};
  int rows = visibleRows(m);
  if (k == "x" || k == "o" || k == "O" || k == "p" || k == "m" || k == "M") {
    // The snapshot has to come before the edit. recordEdit compares it with the item afterwards
    // and records nothing if the choice is the same, as when no row is selected.
    itemSnap before = snapOf(m, m.sel());
    if (k == "x") toggleExclusion(m);
    if (k == "o") cycleRotOverride(m);
    if (k == "O") resetRotOverride(m);
    if (k == "p") applyPadRotation(m);
    if (k == "m") applyPartOffset(m);
    if (k == "M") resetPartOffset(m);
    recordEdit(m, m.sel(), before);
  } else if (k == "c") {
    clearCode(m);
  } else if (k == "u") {
    undoStepBack(m);
  } else if (k == "U" || k == "ctrl+r") {
    redoStep(m);
  } else if (k == "s") {
    // Goes by the width on screen rather than the stored setting, so the key reverses what the
    // user sees.
    m.sidebar = layoutOf(m).sideW > 0 ? sidebarHidden : sidebarShown;
  } else if (k == "d") {
    if (!openDatasheet(m, m.sel())) m.flash = "no datasheet — this line item has no part with one";
  } else if (k == "up" || k == "k") {
    moveCursor(m, -1);
  } else if (k == "down" || k == "j") {
    moveCursor(m, +1);
  } else if (k == "home" || k == "g") {
    m.cursor = 0;
  } else if (k == "end" || k == "G") {
    m.cursor = std::max(static_cast<int>(m.view.size()) - 1, 0);
  } else if (k == "pgup") {
    moveCursor(m, -rows);
  } else if (k == "pgdown") {
    moveCursor(m, +rows);
  } else if (k == "left" || k == "h") {
    m.hoff = std::clamp(m.hoff - 8, 0, maxHoff(m));
  } else if (k == "right" || k == "l") {
    m.hoff = std::clamp(m.hoff + 8, 0, maxHoff(m));
  }
  // The moves above change only the cursor; this brings the scroll after it.
  clampScroll(m);
  return {};
}

// A press on a scroll bar sets m.drag to 1 (vertical) or 2 (horizontal), and later events with the
// left button held keep scrolling that bar, even when the pointer has left it. An event without
// the button sets it back to 0.
Cmd mouseTable(Model& m, const mouseEvent& ev) {
  if (m.review.open) return mouseReview(m, ev);
  if (ev.wheel) {
    if (ev.button == term::MouseButton::WheelUp) moveCursor(m, -1);
    if (ev.button == term::MouseButton::WheelDown) moveCursor(m, +1);
    clampScroll(m);
    return {};
  }
  bool left = ev.button == term::MouseButton::Left;
  if (ev.click && left && clickSuggestion(m, ev)) return {};
  if (!ev.click) {
    if (!left) {
      m.drag = 0;
    } else if (m.drag == 1) {
      vScrollTo(m, ev.y);
    } else if (m.drag == 2) {
      hScrollTo(m, ev.x);
    }
    return {};
  }
  if (!left) return {};
  tableLayout l = layoutOf(m);
  bool onDataRow = ev.y >= l.firstRow && ev.y < l.firstRow + l.rows;
  bool inTable = ev.x - 2 >= 0 && ev.x - 2 < l.tableW;
  // Table cells start at screen column 2, so a table 80 wide fills columns 2 to 81 and its
  // vertical bar is column 82.
  if (ev.x == l.tableW + 2 && onDataRow) {
    m.drag = 1;
    vScrollTo(m, ev.y);
  } else if (ev.y == l.h + 1 && inTable) {
    m.drag = 2;
    hScrollTo(m, ev.x);
  } else {
    // Cleared before the row is handled, so moving the mouse with the button still down after a
    // row press scrolls nothing.
    m.drag = 0;
    if (inTable) clickRow(m, ev, l);
  }
  return {};
}

}  // namespace tui
