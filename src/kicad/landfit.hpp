#pragma once
// A coarse check that a vendor's pad layout can go onto a board land: it catches a part with more
// pads than the land and a part far smaller than the land, nothing finer.
#include <string>
#include <vector>

#include "kicad/pcb.hpp"

namespace kicad {

// The verdict with its one-line reason (empty when the part fits).
struct Fit {
  bool Fits = true;
  std::string Reason;
  bool operator==(const Fit&) const = default;
};

// Board lands against the vendor's lands; either list empty means nothing to compare (fits).
Fit LandFit(const std::vector<Land>& board, const std::vector<Land>& part);
// Fits unless the part has more pads than the land (counts of 0 or less are not judged).
Fit FitsLand(int boardPads, int partPads);
// The diagonal of the box around all pad edges, in mm; 0 for no lands.
double Span(const std::vector<Land>& lands);

}  // namespace kicad
