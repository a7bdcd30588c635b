#pragma once
// The verdict on one line item: whether it is ready to order, and if not, what is worst about it.
#include <string>
#include <string_view>

#include "value/value.hpp"
#include "verdict/line.hpp"

namespace verdict {

// Worst first; states before stateOK are warnings, and the states from stateNoAsm to stateOK but
// stateUnchecked count as assigned: a code no catalog record confirms is not yet a part, never ready.
enum ItemState : int {
  stateUnassigned = 0,
  stateNoAsm = 1,
  stateOutOfStock = 2,
  stateShort = 3,
  stateWrongFootprint = 4,
  statePlacement = 5,  // positions.csv would place the part off its lands
  statePackage = 6,    // the part's package is not the one its footprint names
  stateMismatch = 7,
  stateUnchecked = 8,
  stateOK = 9,
  stateExcluded = 10,
};

// The state of one line item for a run of `boards` boards.
ItemState StateOf(const Line& l, int boards);

struct ItemCounts {
  int Assigned = 0;  // states stateNoAsm … stateOK, stateUnchecked not among them
  int Warnings = 0;  // states before stateOK
};
ItemCounts Counts(const Lines& lines, int boards);

// What a part says it is, for comparing with the design's value: its description, else its
// part number, else "—".
std::string_view PartText(const part::Part& p);

// The item's value against a part's text, the value read with the kind its designator implies
// ("100n" on C3 is 100nF, "27" on R4 is 27 Ω). A read value the part does not state is no match.
value::CheckResult ValueCheck(const kicad::Item& item, std::string_view partText);

// Whether an item's value agrees with a part's text, remembered per pair of texts: every frame
// judges every line item several times and the value reader is far slower than a look-up.
bool ValueMatches(const kicad::Item& item, std::string_view partText);

// Whether the item's footprint names another package than its part's record does (a 3225 crystal
// on a 2520 footprint, an 0805 capacitor on an electrolytic's land). Parts the placement check
// seated on their lands are the package they are, whatever the names say. Remembered per pair.
bool PackageMismatch(const Line& l);
// "the part is 3.2 × 2.5 mm, its footprint 2.5 × 2 mm", for the issue list.
std::string PackageMismatchText(const Line& l);

}  // namespace verdict
