/*
 * Turns a pad comparison into one line item's verdict, then tallies ready-made verdicts over a
 * design without comparing pads again.
 */
#include "verdict/fit.hpp"

#include "kicad/landfit.hpp"

namespace verdict {

FitVerdict LandFit(const std::vector<kicad::Land>* board, const std::vector<kicad::Land>* vendor) {
  if (board == nullptr || vendor == nullptr) return {};
  kicad::Fit f = kicad::LandFit(*board, *vendor);
  return {f.Fits, f.Reason};
}

FitCounts FitTally(const std::vector<FitCase>& cases) {
  FitCounts t;
  for (const FitCase& c : cases) {
    if (!c.Counted) continue;
    switch (c.Pads) {
      case PadsFetch::Pending:
        ++t.Pending;
        break;
      case PadsFetch::Unreachable:
        ++t.Unchecked;
        break;
      case PadsFetch::Fetched:
        // An empty footprint proves nothing: counting it as checked would let the default Fits
        // pass for a real result.
        if (c.Vendor == nullptr || c.Vendor->empty()) {
          ++t.Unchecked;
          break;
        }
        ++t.Checked;
        if (!c.Fit.Fits) ++t.Bad;
        break;
    }
  }
  return t;
}

}  // namespace verdict
