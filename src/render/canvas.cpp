#include "render/canvas.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace render {

namespace {

constexpr std::array<std::optional<text::RGB>, 10> kColours = {
    std::nullopt,
    text::ParseHex("#3a3626"),  // inner-layer track
    text::ParseHex("#2f4f6f"),  // bottom-layer track
    text::ParseHex("#7a4a1e"),  // top-layer track
    text::ParseHex("#caa63c"),  // via, drilled pad
    text::ParseHex("#a7c957"),  // board outline
    text::ParseHex("#b06de0"),  // bottom-side part
    text::ParseHex("#4cc9f0"),  // top-side part, plain pad
    text::ParseHex("#f6bd60"),  // highlighted
    text::ParseHex("#ff477e"),  // selected, pin 1
};

// Far outside any canvas, yet small enough that line arithmetic on two such values
// (products of two differences) stays inside 64 bits.
constexpr double kFarOut = 1 << 29;

// Pinned into ±kFarOut, then truncated toward zero.
Px pinned(double v) {
  if (!(v > -kFarOut)) return static_cast<Px>(-kFarOut);  // NaN lands here too
  if (v > kFarOut) return static_cast<Px>(kFarOut);
  return static_cast<Px>(v);
}

// Pinned, then rounded half away from zero. Written out because std::round is a library call
// here, and a board picture rounds four numbers per track segment.
Px rounded(double v) {
  Px t = pinned(v);
  double frac = v - static_cast<double>(t);  // exact inside the pins; NaN gives no step
  // Branch-free: the fractions of track ends are random, and mispredicted branches cost more
  // than the whole drawing of a short segment.
  return t + static_cast<Px>(frac >= 0.5) - static_cast<Px>(frac <= -0.5);
}

// The upper and lower half of a cell: "▀" shows the upper pixel in the foreground colour and
// the lower one in the background; a cell whose upper pixel is empty uses "▄" so the empty half
// keeps the terminal's background instead of showing its foreground colour.
constexpr std::string_view kUpperHalf = "▀";
constexpr std::string_view kLowerHalf = "▄";

// One run of equal cells; `buf` is scratch space kept across runs to spare an allocation each.
void appendRun(text::Line& row, Kind upper, Kind lower, int count, std::string& buf) {
  text::Style style;
  std::string_view glyph = " ";
  if (upper != Kind::Empty) {
    glyph = kUpperHalf;
    style.Fg = Colour(upper);
    style.Bg = Colour(lower);
  } else if (lower != Kind::Empty) {
    glyph = kLowerHalf;
    style.Fg = Colour(lower);
  }
  buf.clear();
  for (int i = 0; i < count; ++i) buf += glyph;
  row.Append(std::string_view(buf), style);
}

}  // namespace

Px truncatePixels(double v) { return pinned(v); }

std::optional<text::RGB> Colour(Kind kind) {
  auto k = static_cast<size_t>(kind);
  return k < kColours.size() ? kColours[k] : std::nullopt;
}

Canvas::Canvas(int width, int height)
    : w_(std::max(width, 0)), h_(std::max(height, 0)), px_(static_cast<size_t>(w_) * h_, 0) {}

Kind Canvas::At(Px x, Px y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return Kind::Empty;
  return static_cast<Kind>(px_[static_cast<size_t>(y) * w_ + x]);
}

void Canvas::set(Px x, Px y, Kind kind) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  std::uint8_t& p = px_[static_cast<size_t>(y) * w_ + x];
  p = std::max(p, static_cast<std::uint8_t>(kind));
}

void Canvas::line(Px x0, Px y0, Px x1, Px y1, Kind kind) {
  // The walk goes along the longer axis; on step i the other axis has moved
  // round(i × minor / major) pixels (halves onward), which is exactly the pixel Bresenham's error
  // term picks. Computing it directly lets the walk start and stop at the canvas edges, so a
  // zoomed-in track far longer than the canvas costs no more than the canvas is wide.
  Px dx = x1 - x0, dy = y1 - y0;
  bool xMajor = std::abs(dx) >= std::abs(dy);
  Px major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  Px dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  Px steps = std::abs(dMajor), rise = std::abs(dMinor);
  Px sMajor = dMajor < 0 ? -1 : 1, sMinor = dMinor < 0 ? -1 : 1;
  Px limit = xMajor ? w_ : h_;

  Px lo = 0, hi = steps;
  if (sMajor > 0) {
    lo = std::max(lo, -major0);
    hi = std::min(hi, limit - 1 - major0);
  } else {
    lo = std::max(lo, major0 - (limit - 1));
    hi = std::min(hi, major0);
  }
  if (lo > hi) return;
  // off = (2·i·rise + steps) / (2·steps), carried from step to step by its remainder.
  // Most tracks start inside the canvas (lo = 0), where that is 0 remainder steps: no division.
  Px den = 2 * std::max<Px>(steps, 1), off = 0, rem = steps;
  if (lo > 0) {
    Px num = 2 * lo * rise + steps;
    off = num / den, rem = num % den;
  }
  for (Px i = lo; i <= hi; ++i) {
    Px major = major0 + sMajor * i, minor = minor0 + sMinor * off;
    if (xMajor) set(major, minor, kind);
    else set(minor, major, kind);
    rem += 2 * rise;
    if (rem >= den) rem -= den, ++off;
  }
}

void Canvas::fill(Px x0, Px y0, Px x1, Px y1, Kind kind) {
  x0 = std::max<Px>(x0, 0), y0 = std::max<Px>(y0, 0);
  x1 = std::min<Px>(x1, w_ - 1), y1 = std::min<Px>(y1, h_ - 1);
  auto k = static_cast<std::uint8_t>(kind);
  for (Px y = y0; y <= y1; ++y) {
    std::uint8_t* row = px_.data() + static_cast<size_t>(y) * w_;
    for (Px x = x0; x <= x1; ++x) row[x] = std::max(row[x], k);
  }
}

void Canvas::box(Px x0, Px y0, Px x1, Px y1, Kind kind) {
  auto [xa, xb] = std::minmax(x0, x1);
  auto [ya, yb] = std::minmax(y0, y1);
  fill(xa, ya, xb == xa ? xa : xb - 1, yb == ya ? ya : yb - 1, kind);
}

void Canvas::rectOutline(Px cx, Px cy, Px hw, Px hh, Kind kind) {
  fill(cx - hw, cy - hh, cx + hw, cy - hh, kind);
  fill(cx - hw, cy + hh, cx + hw, cy + hh, kind);
  fill(cx - hw, cy - hh, cx - hw, cy + hh, kind);
  fill(cx + hw, cy - hh, cx + hw, cy + hh, kind);
}

Pixel Transform::apply(kicad::Point p) const {
  return {rounded(PanX + HalfW + (p.X - Centre.X) * Scale), rounded(PanY + HalfH + (p.Y - Centre.Y) * Scale)};
}

text::Block compose(const Canvas& canvas) {
  int w = canvas.Width();
  text::Block rows;
  rows.reserve(canvas.Height() / 2);
  std::string buf;
  for (int r = 0; r + 1 < canvas.Height(); r += 2) {
    text::Line row;
    int start = 0;
    for (int x = 1; x <= w; ++x) {
      if (x < w && canvas.At(x, r) == canvas.At(start, r) && canvas.At(x, r + 1) == canvas.At(start, r + 1)) continue;
      appendRun(row, canvas.At(start, r), canvas.At(start, r + 1), x - start, buf);
      start = x;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Transform fitBoard(const kicad::Board& board, int width, int height, double zoom, double panX, double panY) {
  double ew = board.Max.X - board.Min.X, eh = board.Max.Y - board.Min.Y;
  if (!(ew > 0)) ew = 1;
  if (!(eh > 0)) eh = 1;
  double z = zoom > 0 ? zoom : 1;
  return Transform{
      .Scale = z * std::min((width - 4) / ew, (2 * height - 4) / eh),
      .Centre = {(board.Min.X + board.Max.X) / 2, (board.Min.Y + board.Max.Y) / 2},
      .HalfW = width / 2,
      .HalfH = height,
      .PanX = panX,
      .PanY = panY,
  };
}

void drawOutline(Canvas& c, const Transform& t, const kicad::Board& board) {
  for (const kicad::Segment& s : board.Outline) {
    Pixel a = t.apply(s.A), b = t.apply(s.B);
    c.line(a.X, a.Y, b.X, b.Y, Kind::Outline);
  }
}

}  // namespace render
