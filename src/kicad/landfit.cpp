/*
 * Judges a vendor's pads against a board land by count and then by overall diagonal, stopping at
 * the first test that fails.
 */
#include "kicad/landfit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/format.hpp"

namespace kicad {

namespace {

// A part spanning less than this share of the land cannot reach its pads.
constexpr double kMinSpanShare = 0.7;

}  // namespace

Fit FitsLand(int boardPads, int partPads) {
  if (boardPads <= 0 || partPads <= 0 || boardPads >= partPads) return {};
  return {false, base::Sprintf("part has %d pads, the land has %d", partPads, boardPads)};
}

double Span(const std::vector<Land>& lands) {
  if (lands.empty()) return 0;
  // Starting from infinities lets the first land set all four bounds, wherever it lies.
  const double inf = std::numeric_limits<double>::infinity();
  double x0 = inf, y0 = inf, x1 = -inf, y1 = -inf;
  for (const Land& l : lands) {
    x0 = std::min(x0, l.X - l.W / 2);
    x1 = std::max(x1, l.X + l.W / 2);
    y0 = std::min(y0, l.Y - l.H / 2);
    y1 = std::max(y1, l.Y + l.H / 2);
  }
  return std::hypot(x1 - x0, y1 - y0);
}

Fit LandFit(const std::vector<Land>& board, const std::vector<Land>& part) {
  if (board.empty() || part.empty()) return {};
  if (Fit f = FitsLand(static_cast<int>(board.size()), static_cast<int>(part.size())); !f.Fits) return f;
  double sb = Span(board), sp = Span(part);
  // A zero span, as from sizeless lands on one point, is not judged; against a 10 mm land, a 6 mm
  // part is refused and an 8 mm one passes.
  if (sb > 0 && sp > 0 && sp < kMinSpanShare * sb)
    return {false, base::Sprintf("part is %.1fmm across, the land is %.1fmm", sp, sb)};
  return {};
}

}  // namespace kicad
