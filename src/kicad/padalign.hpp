#pragma once
// How far the vendor's pin 1 is turned against the board's, so the UI can warn about a part that
// would be placed rotated.
#include <optional>
#include <vector>

#include "kicad/pcb.hpp"

namespace kicad {

// The direction of the first pin-1 land from the footprint origin, in degrees in (-180, 180]
// (Y down, as in the board file); absent without a pin-1 land or when it sits on the origin.
std::optional<double> Pad1Angle(const std::vector<Land>& lands);

// The difference of two pin-1 angles rounded to the nearest quarter turn (halves away from zero).
double AlignAngles(double board, double part);

// The board's pin-1 angle minus the part's, rounded to a multiple of 90 (between -360 and 360);
// 0 when either has no pin-1 angle.
double PadAlign(const std::vector<Land>& board, const std::vector<Land>& part);

}  // namespace kicad
