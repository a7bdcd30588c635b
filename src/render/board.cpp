/*
 * Draws a board into a pixel canvas and folds it into terminal cells. One transform from fitBoard
 * places copper, outline and parts alike, so they stay aligned under zoom and pan. Where shapes
 * overlap, the canvas keeps the higher Kind whatever the drawing order.
 */
#include "render/board.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "render/canvas.hpp"

namespace render {

namespace {

// A designator set asked once per placement: sorted views, searched by halving.
class Designators {
 public:
  // Holds views, not copies, so the strings behind refs must outlive this object. Has relies on
  // the sort done here.
  explicit Designators(std::span<const std::string> refs) : refs_(refs.begin(), refs.end()) {
    std::sort(refs_.begin(), refs_.end());
  }
  bool Has(std::string_view ref) const { return std::binary_search(refs_.begin(), refs_.end(), ref); }

 private:
  std::vector<std::string_view> refs_;
};

Kind trackKind(const std::string& function) {
  if (function == "Top") return Kind::TopTrack;
  if (function == "Bottom") return Kind::BottomTrack;
  return Kind::InnerTrack;
}

void drawCopper(Canvas& c, const Transform& t, const kicad::Board& board) {
  for (const kicad::GerberLayer& layer : board.Layers) {
    if (layer.Role == "via") {
      for (const kicad::Pad& pad : layer.Pads) {
        Pixel p = t.apply(pad.At);
        c.set(p.X, p.Y, Kind::Via);
      }
    } else if (layer.Role == "copper") {
      Kind kind = trackKind(layer.Function);
      for (const kicad::Segment& s : layer.Segments) {
        Pixel a = t.apply(s.A), b = t.apply(s.B);
        c.line(a.X, a.Y, b.X, b.Y, kind);
      }
    }
  }
}

// Half the body in whole pixels; a part without pads still gets a small square.
Px halfExtent(double body, double scale) {
  // At scale 10 a body of 2 gives 10 pixels, and a missing size gives 3.
  double half = body > 0 ? 0.5 * body * scale : 0.3 * scale;
  return std::max<Px>(truncatePixels(half), 0);
}

}  // namespace

text::Block Render(const kicad::Board& board, std::span<const kicad::Placement> placements, int width, int height,
                   bool withCopper, std::span<const std::string> selected, std::span<const std::string> highlighted,
                   double zoom, double panX, double panY) {
  if (width < 4 || height < 2) return {};
  // A cell shows two pixels, one above the other, hence twice as many pixel rows as text rows.
  Canvas c(width, 2 * height);

  Transform t = fitBoard(board, width, height, zoom, panX, panY);

  if (withCopper) drawCopper(c, t, board);
  drawOutline(c, t, board);

  Designators sel(selected), hi(highlighted);
  for (const kicad::Placement& p : placements) {
    // The first match wins, so a part in both sets is drawn as selected.
    Kind kind = sel.Has(p.Designator)  ? Kind::Selected
                : hi.Has(p.Designator) ? Kind::Highlighted
                : p.Layer == "bottom"  ? Kind::BottomPart
                                       : Kind::TopPart;
    Pixel at = t.apply({p.X, p.Y});
    Px hw = halfExtent(p.BodyW, t.Scale), hh = halfExtent(p.BodyH, t.Scale);
    // A half extent below 2 leaves little or no interior, so the part is filled instead. The far
    // edge of box is exclusive, hence the + 1: hw = 1 covers 3 columns and hw = 0 still covers
    // one.
    if (hw < 2 || hh < 2) c.box(at.X - hw, at.Y - hh, at.X + hw + 1, at.Y + hh + 1, kind);
    else c.rectOutline(at.X, at.Y, hw, hh, kind);
  }
  return compose(c);
}

}  // namespace render
