#include "kicad/padalign.hpp"

#include <cmath>
#include <numbers>

namespace kicad {

std::optional<double> Pad1Angle(const std::vector<Land>& lands) {
  for (const Land& l : lands) {
    if (!l.First) continue;
    // A centred pin 1 (a ball in the middle, a single pad) points nowhere.
    if (l.X == 0 && l.Y == 0) return std::nullopt;
    // Adding 0 turns a -0 read from the file into +0, keeping a pin straight left at 180, not -180.
    return std::atan2(l.Y + 0.0, l.X) * 180 / std::numbers::pi;
  }
  return std::nullopt;
}

double AlignAngles(double board, double part) {
  return std::round((board - part) / 90) * 90 + 0.0;  // + 0.0: no "-0" when the pins agree
}

double PadAlign(const std::vector<Land>& board, const std::vector<Land>& part) {
  auto b = Pad1Angle(board), p = Pad1Angle(part);
  if (!b || !p) return 0;
  return AlignAngles(*b, *p);
}

}  // namespace kicad
