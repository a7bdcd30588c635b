#pragma once
// The pixel canvas both pictures are drawn on. A terminal cell holds two pixels, one above the
// other; each pixel holds the kind of thing drawn there, and a higher kind always wins, so the
// order of drawing never matters. compose turns the canvas into styled half-block text.
#include <cstdint>
#include <optional>
#include <vector>

#include "kicad/pcb.hpp"
#include "text/line.hpp"

namespace render {

// What a pixel shows. The board and footprint pictures share the numbers (and so the colours).
enum class Kind : std::uint8_t {
  Empty = 0,
  InnerTrack = 1,
  BottomTrack = 2,
  TopTrack = 3,
  Via = 4,
  DrilledPad = 4,
  Outline = 5,
  BottomPart = 6,
  TopPart = 7,
  PlainPad = 7,
  Highlighted = 8,  // a highlighted part, or a pad on the highlighted net
  Selected = 9,     // the selected part, or the pin-1 pad
};

// The colour a kind is drawn in; none for Empty (the terminal's default shows through).
std::optional<text::RGB> Colour(Kind kind);

// Pixel coordinates: wide enough that far-off points of a zoomed picture never overflow.
using Px = std::int64_t;

struct Pixel {
  Px X = 0, Y = 0;
  bool operator==(const Pixel&) const = default;
};

class Canvas {
 public:
  // `width` × `height` pixels, all empty.
  Canvas(int width, int height);

  int Width() const { return w_; }
  int Height() const { return h_; }
  // The kind at a pixel; Empty outside the canvas.
  Kind At(Px x, Px y) const;

  // Writes one pixel unless it already holds a higher kind; pixels outside are ignored.
  void set(Px x, Px y, Kind kind);
  // Bresenham's line, both end points included.
  void line(Px x0, Px y0, Px x1, Px y1, Kind kind);
  // The filled box between two corners, the larger bounds excluded (equal bounds give one
  // row or column).
  void box(Px x0, Px y0, Px x1, Px y1, Kind kind);
  // The outline of the box centred on (cx, cy) reaching hw and hh pixels out, bounds included.
  void rectOutline(Px cx, Px cy, Px hw, Px hh, Kind kind);

 private:
  // Every pixel of [x0, x1] × [y0, y1] (inclusive), clipped to the canvas first.
  void fill(Px x0, Px y0, Px x1, Px y1, Kind kind);

  int w_ = 0, h_ = 0;
  std::vector<std::uint8_t> px_;
};

// Millimetres to pixels: the extent's centre lands on the middle of the canvas, then the pan.
struct Transform {
  double Scale = 1;  // pixels per millimetre
  kicad::Point Centre;
  int HalfW = 0, HalfH = 0;  // half the canvas, in pixels
  double PanX = 0, PanY = 0;  // pixels

  // Rounded half away from zero; coordinates that are not finite or absurdly far out are pinned
  // to a far-off pixel so that nothing downstream overflows.
  Pixel apply(kicad::Point p) const;
};

// The board's extent fitted to a canvas of width × 2·height pixels with a two-cell margin, then
// zoomed and panned. A board that is a single line or point still gets a usable scale along its
// other side.
Transform fitBoard(const kicad::Board& board, int width, int height, double zoom, double panX, double panY);
// The board's outline drawn through `t`.
void drawOutline(Canvas& c, const Transform& t, const kicad::Board& board);

// v truncated toward zero to whole pixels, pinned like Transform::apply's results.
Px truncatePixels(double v);

// The canvas as text rows: every cell shows its two pixels with a half block.
text::Block compose(const Canvas& canvas);

}  // namespace render
