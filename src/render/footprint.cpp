/*
 * Fits a footprint's pads into a half-block picture and sums them up in text. Footprint turns
 * copies of the lands, measures the box around them, scales that box to a canvas of two pixels per
 * row and hands the drawn canvas to compose. FootprintSummary measures the lands unturned.
 * Extent's bounds mean nothing before the first add, so both return early on an empty list.
 */
#include "render/footprint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/format.hpp"
#include "render/canvas.hpp"

namespace render {

namespace {

// Small parts would otherwise fill the picture with a few huge pads.
constexpr double kMaxPixelsPerMM = 14;

// The box around every pad's edges.
struct Extent {
  // Starts inside out so the first land sets every bound; MinX must stay first, as the others are
  // initialised from it.
  double MinX = std::numeric_limits<double>::infinity(), MinY = MinX;
  double MaxX = -MinX, MaxY = -MinX;

  void add(const kicad::Land& l) {
    for (double sx : {-0.5, 0.5}) {
      MinX = std::min(MinX, l.X + sx * l.W);
      MaxX = std::max(MaxX, l.X + sx * l.W);
    }
    for (double sy : {-0.5, 0.5}) {
      MinY = std::min(MinY, l.Y + sy * l.H);
      MaxY = std::max(MaxY, l.Y + sy * l.H);
    }
  }
  static Extent of(std::span<const kicad::Land> lands) {
    Extent e;
    for (const kicad::Land& l : lands) e.add(l);
    return e;
  }
};

// rotation / 90 rounded half away from zero, brought into 0 … 3.
int quarterTurns(double rotation) {
  // fmod keeps the sign: -90 gives -1, then 3 after adding 4; 450 gives 5, then 1.
  double q = std::fmod(std::round(rotation / 90), 4.0);
  // An infinite or NaN rotation arrives here as NaN, whose conversion to int would be undefined.
  if (std::isnan(q)) return 0;
  if (q < 0) q += 4;
  return static_cast<int>(q);
}

kicad::Land turned(kicad::Land l, int quarters) {
  for (int i = 0; i < quarters; ++i) {
    double x = l.X;
    l.X = -l.Y;
    l.Y = x;
    std::swap(l.W, l.H);
  }
  return l;
}

// The order of the tests is the precedence: a First pad stays Selected even on the highlighted
// net, and a drilled pad on that net loses its drilled colour.
Kind padKind(const kicad::Land& l, std::string_view highlightedNet) {
  if (l.First) return Kind::Selected;
  if (!highlightedNet.empty() && l.Net == highlightedNet) return Kind::Highlighted;
  if (l.Hole) return Kind::DrilledPad;
  return Kind::PlainPad;
}

}  // namespace

text::Block Footprint(std::span<const kicad::Land> lands, int width, int height, std::string_view highlightedNet,
                      double rotation) {
  if (lands.empty() || width < 6 || height < 3) return {};
  int q = quarterTurns(rotation);
  std::vector<kicad::Land> pads;
  pads.reserve(lands.size());
  for (const kicad::Land& l : lands) pads.push_back(turned(l, q));

  Extent e = Extent::of(pads);
  double ew = e.MaxX - e.MinX, eh = e.MaxY - e.MinY;
  // Guards the divisions below when the box has no width or height; the negated test also catches
  // NaN.
  if (!(ew > 0)) ew = 1;
  if (!(eh > 0)) eh = 1;
  // Taking 2 off leaves a pixel of margin on each side: 10×5 mm in 40×10 cells gives min(38/10,
  // 18/5, 14) = 3.6.
  Transform t{
      .Scale = std::min({(width - 2) / ew, (2 * height - 2) / eh, kMaxPixelsPerMM}),
      .Centre = {(e.MinX + e.MaxX) / 2, (e.MinY + e.MaxY) / 2},
      .HalfW = width / 2,
      .HalfH = height,
  };

  Canvas c(width, 2 * height);
  for (const kicad::Land& l : pads) {
    // Corners are converted rather than sizes, so pads sharing an edge round to the same pixel and
    // meet without a gap.
    Pixel a = t.apply({l.X - l.W / 2, l.Y - l.H / 2}), b = t.apply({l.X + l.W / 2, l.Y + l.H / 2});
    c.box(a.X, a.Y, b.X, b.Y, padKind(l, highlightedNet));
  }
  return compose(c);
}

std::string FootprintSummary(std::span<const kicad::Land> lands) {
  if (lands.empty()) return "";
  Extent e = Extent::of(lands);
  auto drilled = std::count_if(lands.begin(), lands.end(), [](const kicad::Land& l) { return l.Hole; });
  std::string out = lands.size() == 1 ? "1 pad" : base::Sprintf("%d pads", lands.size());
  out += base::Sprintf(" · %.1f×%.1fmm", e.MaxX - e.MinX, e.MaxY - e.MinY);
  if (drilled > 0) out += base::Sprintf(" · %d drilled", drilled);
  return out;
}

}  // namespace render
