#pragma once
// Rotation overrides of the table's line items, and saving codes, exclusions and overrides back
// into the board file.
#include "kicad/write.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// "o": no override → 0°, 0/90/180 → next quarter turn, anything else → 0°.
void cycleRotOverride(Model& m);
// "O": back to the automatic rotation.
void resetRotOverride(Model& m);

// "H": the next save rewrites the properties an older version wrote visible on KiCad 8 and later
// boards as hidden fields; pressed again, it leaves them as they are.
void toggleHideBare(Model& m);

// What a save writes, keyed by designator.
struct saveMaps {
  kicad::CodeMap codes;
  kicad::ExclusionMap exclusions;
  kicad::RotationMap rotations;
  kicad::OffsetMap offsets;
  bool hideBare = false;  // rewrite the program's visible bare properties as hidden fields
};
// The code of each line item whose code the user chose or cleared (an empty code clears it), for
// its footprints that hold another; the exclusion and the override of each line item not marked
// DNP whose choice differs from what the board holds, so nothing the user left alone is rewritten.
saveMaps saveMapsOf(const Model& m);

// Item i's choices as the table shows them.
itemChoice choiceOf(const Model& m, int i);
// Item i's choices as the board file holds them (all unset for an item it does not know).
itemChoice boardChoice(const Model& m, int i);
// Takes the table's current choices as what the board holds (after a load).
void markSaved(Model& m);
// Line items whose code, exclusion or override the board does not hold yet; of a csv design,
// those whose code is not written to a csv yet.
int unsavedItems(const Model& m);
// The write-back task for a board design; nothing for a csv design. When the board changed on
// disk since it was read, the task answers with what moved under the choices instead of writing.
Cmd saveCmd(const Model& m);
// The write-back the user confirmed after seeing what moved: onto that board only.
Cmd writeReviewedCmd(const Model& m);

}  // namespace tui
