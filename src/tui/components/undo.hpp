#pragma once
// Taking back and redoing what the table changed: assignments, cleared codes, exclusions and
// rotation overrides, one user action (or one auto-assign run) at a time.
#include "tui/app/model.hpp"

namespace tui {

// Line item i as the table holds it now.
itemSnap snapOf(const Model& m, int i);
// Puts line item i back to `s`.
void restore(Model& m, int i, const itemSnap& s);
// Records line item i's change since `before` as one step; nothing when it did not change.
void recordEdit(Model& m, int i, const itemSnap& before);
// Adds line item i's change since `before` to the auto-assign run's step.
void recordRunEdit(Model& m, int i, const itemSnap& before);
// Ends the auto-assign run: everything it changed becomes one step.
void endRun(Model& m);
// "u" and "U": false when there is nothing to take back or redo.
bool undoStepBack(Model& m);
bool redoStep(Model& m);
// "c": drops the selected line item's code and catalog record.
void clearCode(Model& m);
// A new design starts with nothing to undo.
void resetUndo(Model& m);

}  // namespace tui
