/*
 * Keeps the table's edit history as two stacks of steps, where a step lists line items with a
 * snapshot from before and after the change. A single edit is pushed at once, while an auto-assign
 * run gathers its edits in a pending step that is pushed when the run ends. Undo moves the newest
 * step from one stack to the other and restores the earlier snapshots; redo moves it back and
 * restores the later ones. Any new step empties the redo stack. Callers must take the snapshot
 * before they change the item.
 */
#include "tui/components/undo.hpp"

#include "base/format.hpp"
#include "tui/components/save.hpp"

namespace tui {

namespace {

bool valid(const Model& m, int i) { return i >= 0 && i < static_cast<int>(m.items.size()); }

// The step's line items, for the flash line: "R4" or "R4 and 2 more".
std::string namesOf(const Model& m, const undoStep& s) {
  if (s.edits.empty() || !valid(m, s.edits.front().idx)) return "nothing";
  std::string first = m.items[s.edits.front().idx].ID();
  if (s.edits.size() == 1) return first;
  return base::Sprintf("%s and %d more", first, static_cast<int>(s.edits.size()) - 1);
}

void push(Model& m, undoStep s) {
  m.undo.done.push_back(std::move(s));
  m.undo.undone.clear();
}

}  // namespace

itemSnap snapOf(const Model& m, int i) {
  if (!valid(m, i)) return {};
  itemSnap s{choiceOf(m, i), std::nullopt};
  // The assigned list may be shorter than the items; such an item has no part in its snapshot.
  if (i < static_cast<int>(m.assigned.size())) s.part = m.assigned[i];
  return s;
}

void restore(Model& m, int i, const itemSnap& s) {
  if (!valid(m, i)) return;
  kicad::Item& it = m.items[i];
  it.LCSC = s.choice.code;
  it.HasRotOverride = s.choice.rot.has_value();
  it.RotOverride = s.choice.rot.value_or(0);
  it.PartOffset = s.choice.offset;
  // Both per-item lists may lag behind the items, so each is grown before it is indexed.
  if (m.excluded.size() < m.items.size()) m.excluded.resize(m.items.size(), false);
  m.excluded[i] = s.choice.excluded;
  if (m.assigned.size() < m.items.size()) m.assigned.resize(m.items.size());
  m.assigned[i] = s.part;
}

void recordEdit(Model& m, int i, const itemSnap& before) {
  itemSnap after = snapOf(m, i);
  // Only the choice is compared; a change of the catalog record alone makes no step.
  if (after.choice == before.choice) return;
  push(m, undoStep{{itemEdit{i, before, std::move(after)}}});
}

void recordRunEdit(Model& m, int i, const itemSnap& before) {
  m.undo.run.edits.push_back(itemEdit{i, before, snapOf(m, i)});
}

void endRun(Model& m) {
  // A run that changed nothing adds no empty step and leaves the redo stack as it was.
  if (m.undo.run.edits.empty()) return;
  push(m, std::move(m.undo.run));
  m.undo.run = {};
}

bool undoStepBack(Model& m) {
  if (m.undo.done.empty()) {
    m.flash = "nothing to undo";
    return false;
  }
  undoStep s = std::move(m.undo.done.back());
  m.undo.done.pop_back();
  // Backwards, so an item changed twice in one step ends as it began.
  for (auto e = s.edits.rbegin(); e != s.edits.rend(); ++e) restore(m, e->idx, e->before);
  m.flash = "undone: " + namesOf(m, s) + " (U redoes)";
  m.undo.undone.push_back(std::move(s));
  return true;
}

bool redoStep(Model& m) {
  if (m.undo.undone.empty()) {
    m.flash = "nothing to redo";
    return false;
  }
  undoStep s = std::move(m.undo.undone.back());
  m.undo.undone.pop_back();
  // Forwards, so an item changed twice in one step ends with its last change.
  for (const itemEdit& e : s.edits) restore(m, e.idx, e.after);
  m.flash = "redone: " + namesOf(m, s) + " (u undoes)";
  m.undo.done.push_back(std::move(s));
  return true;
}

void clearCode(Model& m) {
  int i = m.sel();
  if (!valid(m, i)) return;
  if (m.items[i].LCSC.empty()) {
    m.flash = m.items[i].ID() + " has no code to clear";
    return;
  }
  itemSnap before = snapOf(m, i);
  itemSnap cleared = before;
  cleared.choice.code.clear();
  // The catalog record belongs to the code, so both go together, and undo brings both back.
  cleared.part.reset();
  restore(m, i, cleared);
  recordEdit(m, i, before);
  // The code the board holds goes at the next save: the user asked for it to go.
  if (m.fromBoard() && boardChoice(m, i).code == before.choice.code)
    m.flash = base::Sprintf("%s code %s cleared — w removes it from the board (u undoes)", m.items[i].ID(),
                            before.choice.code);
  else
    m.flash = base::Sprintf("%s code %s cleared (u undoes)", m.items[i].ID(), before.choice.code);
}

void resetUndo(Model& m) {
  m.undo = {};
  m.review = {};
}

}  // namespace tui
