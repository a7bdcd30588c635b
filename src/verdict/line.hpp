#pragma once
// One line item with everything the order's verdicts read about it. The views and the headless
// check build these from what they hold; the verdicts never look further.
#include <string>
#include <string_view>
#include <vector>

#include "kicad/design.hpp"
#include "part/part.hpp"

namespace verdict {

// What the assembler's parts library says about one code.
struct AsmRecord {
  bool Found = false;
  int Stock = 0;
  part::LibKind Lib = part::Unknown;
  std::string MPN;
};

// A part's library class: the catalog record's when it knows one, else the assembler's own
// answer (a shop record may not know the class); Unknown when neither tells.
inline part::LibKind LibraryClass(const part::Part* assigned, const AsmRecord* asmRec) {
  if (assigned != nullptr && part::Known(assigned->Lib)) return assigned->Lib;
  if (asmRec != nullptr && asmRec->Found) return asmRec->Lib;
  return part::Unknown;
}

// Whether the vendor's pad layout fits the land the part sits on; fits until proven otherwise.
struct FitVerdict {
  bool Fits = true;
  std::string Message;
};

// How the assigned parts' vendor footprints compare with their lands, over the active items.
struct FitCounts {
  int Bad = 0;
  int Checked = 0;
  int Pending = 0;
  int Unchecked = 0;
};

struct Line {
  const kicad::Item* Item = nullptr;       // never null in a list handed to the verdicts
  bool Excluded = false;                   // left out of the order by the user
  const part::Part* Assigned = nullptr;    // the catalog record of the item's code, when known
  const AsmRecord* AsmRec = nullptr;       // the assembler's answer about the code, when asked
  FitVerdict Fit;
  // The item's land pattern on the board and its part's vendor footprint, when there are lands to
  // read: together they tell the rotation the vendor's pads call for.
  const std::vector<kicad::Land>* BoardLands = nullptr;
  const std::vector<kicad::Land>* VendorLands = nullptr;
  // Why the item's code is not confirmed yet: no catalog record ("checking…", "catalog
  // unreachable"), or no word from the assembler's library on it. A code without a record is
  // unchecked whether a reason is given or not; one with a reason is unchecked even with a record.
  std::string_view Unchecked;
  // The caller accepts a record older than its freshness window as the part's (a command line's
  // -allow-stale); otherwise such a record confirms nothing.
  bool StaleAccepted = false;
  // What the placement check says of the first of the item's parts that positions.csv would place
  // off its lands (verdict::PlacementFaults): "U1 turned -90° · 4 pads over no land"; empty when
  // they seat, or could not be seated.
  std::string_view Placement;
  // The item's parts were seated from the vendor's pads and all landed on their lands: the pads
  // settle the package, whatever the names say.
  bool Seated = false;
};

// Whether the item's code has a catalog record the verdicts may judge: one that exists and is
// fresh, or stale and accepted as such.
inline bool Checked(const Line& l) {
  return l.Assigned != nullptr && (!l.Assigned->Stale || l.StaleAccepted);
}

using Lines = std::vector<Line>;

// The board count the verdicts use: the one asked for, or 1 while none is.
inline int BoardsInForce(int target) { return target < 1 ? 1 : target; }

}  // namespace verdict
