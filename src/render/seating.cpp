#include "render/seating.hpp"

#include <algorithm>

#include "render/canvas.hpp"

namespace render {

namespace {

// At least one pixel, however small the pad is drawn.
void drawBox(Canvas& c, const Transform& t, const PadBox& b, Kind kind, bool outline) {
  Pixel at = t.apply(b.At);
  Px hw = std::max<Px>(truncatePixels(0.5 * b.W * t.Scale), 0);
  Px hh = std::max<Px>(truncatePixels(0.5 * b.H * t.Scale), 0);
  if (outline && hw >= 2 && hh >= 2) c.rectOutline(at.X, at.Y, hw, hh, kind);
  else c.box(at.X - hw, at.Y - hh, at.X + hw + 1, at.Y + hh + 1, kind);
}

// Pin 1 in a colour of its own among the pads.
constexpr Kind kPin1 = Kind::BottomPart;

}  // namespace

text::Block RenderSeating(const kicad::Board& board, std::span<const SeatedPart> parts, int width, int height,
                          double zoom, double panX, double panY) {
  if (width < 4 || height < 2) return {};
  Canvas c(width, 2 * height);
  Transform t = fitBoard(board, width, height, zoom, panX, panY);
  drawOutline(c, t, board);
  // Lands are outlined under the pads, so a pad that misses its land shows the land beside it;
  // the higher kind wins a pixel whatever the order of drawing.
  for (const SeatedPart& p : parts) {
    for (const PadBox& l : p.Lands) drawBox(c, t, l, Kind::InnerTrack, true);
    Kind pads = p.Selected ? Kind::Selected : p.Fails ? Kind::Highlighted : Kind::TopPart;
    for (size_t i = 0; i < p.Pads.size(); ++i)
      drawBox(c, t, p.Pads[i], static_cast<int>(i) == p.Pin1 ? kPin1 : pads, false);
  }
  return compose(c);
}

}  // namespace render
