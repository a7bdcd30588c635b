#pragma once
// Whether the vendor's pad layout fits the land each line item sits on, and how the fit checks of
// a whole design stand: how many fit, how many do not, how many are still to come and how many
// could not be checked.
#include <vector>

#include "kicad/pcb.hpp"
#include "verdict/line.hpp"

namespace verdict {

// The verdict of the vendor's lands on the board's: a misfit with its reason, else a fit. Either
// side missing (not fetched, not drawn on the board) is nothing to compare, so it fits.
FitVerdict LandFit(const std::vector<kicad::Land>* board, const std::vector<kicad::Land>* vendor);

// Where one line item's vendor footprint stands.
enum class PadsFetch {
  Pending,      // not fetched yet, and still to be asked
  Unreachable,  // not fetched and not to be asked again
  Fetched,      // fetched: `Vendor` holds its lands, possibly none
};

// One line item as the fit tally reads it.
struct FitCase {
  bool Counted = false;  // active, with a part code, on a footprint that has lands on the board
  PadsFetch Pads = PadsFetch::Pending;
  const std::vector<kicad::Land>* Vendor = nullptr;  // when fetched
  FitVerdict Fit;
};

// The four counts over the counted line items: bad and checked (fetched with lands), pending, and
// unchecked (fetched without lands, or given up).
FitCounts FitTally(const std::vector<FitCase>& cases);

}  // namespace verdict
