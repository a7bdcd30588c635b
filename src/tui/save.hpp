#pragma once
// Rotation overrides of the table's line items, and saving codes, exclusions and overrides back
// into the board file.
#include "kicad/write.hpp"
#include "tui/model.hpp"
#include "tui/msg.hpp"

namespace tui {

// "o": no override → 0°, 0/90/180 → next quarter turn, anything else → 0°.
void cycleRotOverride(Model& m);
// "O": back to the automatic rotation.
void resetRotOverride(Model& m);

// What a save writes, keyed by designator.
struct saveMaps {
  kicad::CodeMap codes;
  kicad::ExclusionMap exclusions;
  kicad::RotationMap rotations;
};
// Codes of every coded line item; exclusions and overrides of every line item not marked DNP.
saveMaps saveMapsOf(const Model& m);
// The write-back task for a board design; nothing for a csv design.
Cmd saveCmd(const Model& m);

}  // namespace tui
