#pragma once
// The verdict on one line item: whether it is ready to order, and if not, what is worst about it.
#include <string>
#include <string_view>

#include "verdict/line.hpp"

namespace verdict {

// Worst first; states before stateOK are warnings, stateNoAsm … stateOK count as assigned.
enum itemState : int {
  stateUnassigned = 0,
  stateNoAsm = 1,
  stateOutOfStock = 2,
  stateShort = 3,
  stateWrongFootprint = 4,
  stateMismatch = 5,
  stateOK = 6,
  stateExcluded = 7,
};

// The state of one line item for a run of `boards` boards.
itemState stateOf(const Line& l, int boards);

struct itemCounts {
  int assigned = 0;  // states stateNoAsm … stateOK
  int warnings = 0;  // states before stateOK
};
itemCounts counts(const Lines& lines, int boards);

// What a part says it is, for comparing with the design's value: its description, else its
// part number, else "—".
std::string_view partText(const part::Part& p);

// Whether a design value agrees with a part's text, remembered per pair of texts: every frame
// judges every line item several times and the value reader is far slower than a look-up.
bool valueMatches(std::string_view designText, std::string_view partText);

}  // namespace verdict
