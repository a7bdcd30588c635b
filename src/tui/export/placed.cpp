/*
 * Shows how the parts would sit on the board when placed as the order sends them, as a short block
 * of failures for the Export tab and as a full view with a list and, on a wide terminal, a
 * drawing. Drawing and key handling each rebuild the lines, the review and the sorted list, and
 * keep none of them. What lasts between calls is the cursor, the scroll and the open flag in
 * m.check.placed, and the zoom and pan in m.boardv. The cursor is an index into the sorted list,
 * so both sides must sort it the same way.
 */
#include "tui/export/placed.hpp"

#include <algorithm>
#include <cmath>

#include "base/format.hpp"
#include "render/seating.hpp"
#include "text/cut.hpp"
#include "tui/app/jump.hpp"
#include "tui/app/lines.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// The board drawing needs room beside the list; below this width the list stands alone.
constexpr int kBoardFrom = 100;
// Failing parts listed on the Export tab before "… more".
constexpr int kTabRows = 5;

// Failing parts first, then the checked ones, then those without pads; placement order within.
std::vector<const verdict::Seating*> listed(const verdict::PlacementReview& r) {
  // The result points into r.Parts, so the review must outlive it and stay unchanged.
  std::vector<const verdict::Seating*> out;
  for (const verdict::Seating& s : r.Parts) out.push_back(&s);
  // A failure is tested first, so a failing part leads the list whatever its Checked flag says.
  auto rank = [](const verdict::Seating* s) { return s->Fails ? 0 : s->Checked ? 1 : 2; };
  std::stable_sort(out.begin(), out.end(), [&](auto a, auto b) { return rank(a) < rank(b); });
  return out;
}

// Whether a box drawn square to the board turns its width into its height.
bool quarterTurned(double degrees) {
  // The sign and half turns do not matter: -90 and 270 both come out as 90 and count as turned,
  // 180 comes out as 0 and does not. Exactly 45 stays unturned.
  double r = std::fmod(std::abs(degrees), 180.0);
  return r > 45 && r < 135;
}

// Boxes are drawn only upright or on their side, so a part at 30 degrees keeps its width and
// height as they are.
render::PadBox boxOf(kicad::Point at, const kicad::Land& l, double rotation) {
  return quarterTurned(rotation) ? render::PadBox{at, l.H, l.W} : render::PadBox{at, l.W, l.H};
}

// Lands are placed from the part's anchor on the board and vendor pads from the position that is
// sent, so a difference between the two shows as pads beside their lands.
render::SeatedPart drawnPart(const verdict::Seating& s, bool selected) {
  render::SeatedPart p;
  p.Fails = s.Fails;
  p.Selected = selected;
  // Unplated holes and fiducials are left out of the lands. A line item without board lands simply
  // draws none.
  if (const auto* lands = s.LineOf->BoardLands)
    for (const kicad::Land& l : *lands)
      if (!l.NPTH && !l.Fiducial) p.Lands.push_back(boxOf(kicad::OnBoard(s.Anchor, {l.X, l.Y}), l, s.Anchor.Rotation));
  // VendorLands is dereferenced without a test of its own, so Checked must hold only for parts
  // that have them.
  if (s.Checked)
    for (const kicad::Land& v : *s.LineOf->VendorLands) {
      // Taken before the pad is added, so the current size is that pad's index. Only the first pad
      // marked First counts.
      if (v.First && p.Pin1 < 0) p.Pin1 = static_cast<int>(p.Pads.size());
      p.Pads.push_back(boxOf(kicad::Seated(s.Sent, v), v, s.Sent.Rotation));
    }
  return p;
}

text::Line row(const verdict::Seating& s, bool cursor, int width) {
  const std::string& ref = s.Placement->Designator;
  std::string what = s.Fails ? verdict::FaultText(s) : s.Checked ? "on its lands" : "no vendor pads to check";
  // The row under the cursor is in one style and its ▶ replaces the ✗ or ✓, so the words alone
  // tell whether the part fails.
  if (cursor) return padRender(text::Line("▶ " + pad(ref, 9) + what, selectedRowStyle), width);
  text::Line out = s.Fails ? text::Line("✗ ", badStyle) : s.Checked ? text::Line("✓ ", okStyle) : text::Line("· ", faintStyle);
  out.Append(pad(ref, 9), boldStyle);
  out.Append(what, s.Fails ? badStyle : faintStyle);
  return padRender(text::Fit(out, width), width);
}

// A height of 20 gives 17 rows. Drawing and key handling both use this, so the scroll is worked
// out for the number of rows really shown.
int listRows(int height) { return std::max(1, height - 3); }

// Bounds the cursor first, then moves the scroll just enough to show it: with 10 rows, top 0 and
// the cursor on 12, top becomes 3. An empty list leaves both at 0.
void clampPlaced(placedState& p, int n, int rows) {
  p.cur = std::clamp(p.cur, 0, std::max(0, n - 1));
  if (p.top > p.cur) p.top = p.cur;
  if (p.cur >= p.top + rows) p.top = p.cur - rows + 1;
  p.top = std::clamp(p.top, 0, std::max(0, n - 1));
}

}  // namespace

verdict::PlacementReview placedReview(const Model& m, const verdict::Lines& ls) {
  return verdict::ReviewPlacements(ls, m.placements);
}

text::Block placementBlock(const verdict::PlacementReview& r, int width) {
  if (r.Failing == 0) return {};
  text::Block out{text::Line()};
  text::Line title("As placed", boldStyle);
  title.Append(base::Sprintf("  %d off their lands · p shows the order placed", r.Failing), faintStyle);
  out.push_back(padRender(text::Fit(title, width), width));
  int shown = 0;
  for (const verdict::Seating& s : r.Parts) {
    if (!s.Fails) continue;
    // Stops at the sixth failing part; with 8 failing, five are listed and the last line says "… 3
    // more".
    if (shown++ == kTabRows) break;
    text::Line l("  ✗ ", badStyle);
    l.Append(pad(s.Placement->Designator, 9), boldStyle);
    l.Append(verdict::FaultText(s), badStyle);
    out.push_back(padRender(text::Fit(l, width), width));
  }
  if (r.Failing > kTabRows)
    out.push_back(text::Line(base::Sprintf("  … %d more", r.Failing - kTabRows), faintStyle));
  return out;
}

text::Block viewPlaced(const Model& m, int W, int H) {
  // The review points into the lines, which must outlive it.
  verdict::Lines ls = lines(m);
  verdict::PlacementReview r = placedReview(m, ls);
  std::vector<const verdict::Seating*> parts = listed(r);
  bool withBoard = W >= kBoardFrom;
  // The list takes two fifths: at 120 columns it gets 48 and the drawing 71, with one column
  // between them.
  int L = withBoard ? W * 2 / 5 : W;
  int rows = listRows(H);
  const placedState& st = m.check.placed;

  text::Block left;
  text::Line title("As placed", boldStyle);
  title.Append(base::Sprintf("  %d checked · %d off their lands · %d without vendor pads", r.Checked, r.Failing, r.NoPads),
               faintStyle);
  left.push_back(padRender(text::Fit(title, L), L));
  if (parts.empty()) left.push_back(text::Line("  nothing placed yet — assign parts to see them seated", faintStyle));
  // Clamped again for drawing, because the list may have become shorter since the last key.
  int top = std::clamp(st.top, 0, std::max(0, static_cast<int>(parts.size()) - 1));
  for (int i = top; i < static_cast<int>(parts.size()) && i < top + rows; ++i)
    left.push_back(row(*parts[i], i == st.cur, L));

  text::Block out;
  if (withBoard) {
    std::vector<render::SeatedPart> drawn;
    drawn.reserve(parts.size());
    // Every part is drawn, also those scrolled out of the list, and the same index marks the
    // selected one in both.
    for (int i = 0; i < static_cast<int>(parts.size()); ++i) drawn.push_back(drawnPart(*parts[i], i == st.cur));
    // An empty board for a design that has none loaded.
    const kicad::Board none;
    int R = W - L - 1;
    text::Block board{text::Line("  pads as placed over the board's lands · pin 1 marked", faintStyle)};
    for (text::Line& l : render::RenderSeating(m.board ? *m.board : none, drawn, R, std::max(1, H - 3), m.boardv.zoom,
                                               m.boardv.panX, m.boardv.panY))
      board.push_back(std::move(l));
    out = sideBySide(left, board, L, W, H - 1);
  } else {
    out = left;
    // Cut or filled up to H - 1 lines, so the key hint lands on the last row.
    out.resize(std::max(1, H - 1));
  }
  out.push_back(text::Line(withBoard ? "  ↑↓ pick · enter opens its line item · +- zoom · ←→ ⇧↑↓ pan · 0 reset · esc back"
                                     : "  ↑↓ pick · enter opens its line item · esc back",
                           faintStyle));
  return out;
}

// The moves may take the cursor out of range, as "end" does on an empty list with -1; the clamp at
// the end puts it right before the next drawing.
Cmd updatePlaced(Model& m, const term::KeyMsg& key) {
  placedState& st = m.check.placed;
  const std::string& k = key.Name;
  verdict::Lines ls = lines(m);
  verdict::PlacementReview r = placedReview(m, ls);
  std::vector<const verdict::Seating*> parts = listed(r);
  int n = static_cast<int>(parts.size());
  int rows = listRows(m.contentH());
  if (k == "esc" || k == "p") {
    st.open = false;
  } else if (k == "up" || k == "k") {
    --st.cur;
  } else if (k == "down" || k == "j") {
    ++st.cur;
  } else if (k == "home" || k == "g") {
    st.cur = 0;
  } else if (k == "end" || k == "G") {
    st.cur = n - 1;
  } else if (m.boardv.viewKey(k)) {
  } else if (k == "enter" && st.cur >= 0 && st.cur < n) {
    st.open = false;
    // The reference is copied before the jump, so the jump does not depend on the review's
    // pointers.
    std::string ref = parts[st.cur]->Placement->Designator;
    jumpToComponent(m, ref);
  }
  clampPlaced(st, n, rows);
  return {};
}

}  // namespace tui
