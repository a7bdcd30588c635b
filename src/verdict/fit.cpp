#include "verdict/fit.hpp"

#include "kicad/landfit.hpp"

namespace verdict {

fitVerdict landFit(const std::vector<kicad::Land>* board, const std::vector<kicad::Land>* vendor) {
  if (board == nullptr || vendor == nullptr) return {};
  kicad::Fit f = kicad::LandFit(*board, *vendor);
  return {f.Fits, f.Reason};
}

fitCounts fitTally(const std::vector<fitCase>& cases) {
  fitCounts t;
  for (const fitCase& c : cases) {
    if (!c.counted) continue;
    switch (c.pads) {
      case padsFetch::pending:
        ++t.pending;
        break;
      case padsFetch::unreachable:
        ++t.unchecked;
        break;
      case padsFetch::fetched:
        if (c.vendor == nullptr || c.vendor->empty()) {
          ++t.unchecked;
          break;
        }
        ++t.checked;
        if (!c.fit.fits) ++t.bad;
        break;
    }
  }
  return t;
}

}  // namespace verdict
