// The vendor's footprint for the selected line item in the sidebar: what the fetch got, the fit
// against the board's land, the drawing turned to match the board, and the rotation the vendor's
// pads call for when it differs from what the export would send.
#include <algorithm>
#include <cmath>

#include "base/format.hpp"
#include "export/rotation.hpp"
#include "kicad/padalign.hpp"
#include "render/footprint.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// The pointer goes into m.items, so it is good only until that vector changes; an index outside it
// gives null.
const kicad::Item* itemAt(const Model& m, int i) {
  return i >= 0 && i < static_cast<int>(m.items.size()) ? &m.items[i] : nullptr;
}

// The first designator stands for the whole line item. Null comes back when the item has no
// designators or no placement carries that one.
const kicad::Placement* firstPlacement(const Model& m, const kicad::Item& it) {
  if (it.Designators.empty()) return nullptr;
  for (const kicad::Placement& p : m.placements)
    if (p.Designator == it.Designators.front()) return &p;
  return nullptr;
}

// Cut to w cells with "…" as the last when anything was dropped.
text::Line cutLine(const std::string& s, text::Style st, int w) {
  // With w of 5, "abcdefg" becomes "abcd…": four cells of text and one for the mark. At w of 1 or
  // less there is no room for both, so the text is only fitted, and a negative width counts as 0.
  if (text::Width(s) <= w) return text::Line(s, st);
  if (w <= 1) return text::Fit(text::Line(s, st), std::max(w, 0));
  return text::Line(text::Fit(text::Line(s), w - 1).Plain() + "…", st);
}

}  // namespace

const easyeda::Footprint* fetchedFootprint(const Model& m, const std::string& code) {
  auto it = m.edaLands.find(code);
  return it == m.edaLands.end() ? nullptr : &it->second;
}

std::optional<verdict::RotationCheck> rotationCheckOf(const Model& m, int i) {
  const kicad::Item* it = itemAt(m, i);
  const kicad::Placement* p = it ? firstPlacement(m, *it) : nullptr;
  if (!p) return std::nullopt;
  verdict::Line l = lineOf(m, i);
  return verdict::CheckRotation(*p, &l);
}

// Compares the rotation the pads call for with the one being sent. With a design rotation of 90,
// pads at 180 and 90 sent, the hint reads 90 against 0.
std::optional<padHint> padSuggestion(const Model& m, int i) {
  std::optional<verdict::RotationCheck> c = rotationCheckOf(m, i);
  // The small tolerance keeps floating-point noise from showing up as a suggestion.
  if (!c || !c->Pads || std::abs(*c->Pads - c->Sends) < 1e-6) return std::nullopt;
  const kicad::Item& it = m.items[i];
  // Not null here: rotationCheckOf gives a value only after finding this same placement.
  double design = firstPlacement(m, it)->Rotation;
  // Both as the table's ROT column shows them: what is added to the design rotation.
  return padHint{exporter::NormalizeRotation(*c->Pads - design), exporter::NormalizeRotation(c->Sends - design),
                 it.HasRotOverride ? "override" : "rule"};
}

void applyPadRotation(Model& m) {
  int i = m.sel();
  if (!itemAt(m, i)) return;
  kicad::Item& it = m.items[i];
  std::optional<padHint> hint = padSuggestion(m, i);
  if (!hint) {
    m.flash = base::Sprintf("%s: the vendor's pads suggest no other rotation", it.ID());
    return;
  }
  it.HasRotOverride = true;
  // The override holds whole degrees, so 89.6 is stored as 90, where a plain cast would cut it to
  // 89.
  it.RotOverride = static_cast<int>(std::lround(hint->pads));
  m.flash = base::Sprintf("%s CPL rotation → +%d° as the vendor's pads suggest (O resets · w saves)", it.ID(),
                          it.RotOverride);
}

// Each return gives two lines, the second blank when there is nothing to say, so the header keeps
// its height as the selection moves.
text::Block partFootprintHeader(const Model& m, int W) {
  const kicad::Item* it = itemAt(m, m.sel());
  text::Line first("Part", boldStyle);
  if (!it) return {first, text::Line()};
  if (it->LCSC.empty()) {
    first.Append(" ");
    first.Append("none assigned", faintStyle);
    return {first, text::Line()};
  }
  first.Append(" ");
  first.Append(it->LCSC, accentStyle);
  const easyeda::Footprint* fp = fetchedFootprint(m, it->LCSC);
  if (fp && !fp->Package.empty()) {
    // With W of 40 and a seven-cell code, 20 are left for the package name; a narrow pane still
    // grants it 8.
    int room = std::max(8, W - text::Width(it->LCSC) - 13);
    first.Append(" ");
    first.Append(shortenRunes(fp->Package, room), dimStyle);
  }
  if (!fp) {
    // A wait that holds for the whole vendor is named before this part's own state, and the
    // failure text shows only once m.pads has given up on the code.
    const char* why = waitingOnVendor(m)             ? "vendor is turning us away — waiting it out"
                      : !m.pads.GaveUp(it->LCSC)     ? "fetching pads…"
                                                     : "could not reach the vendor for its pads";
    return {first, text::Line(why, faintStyle)};
  }
  // An entry without lands is an answer already received, unlike the missing entry handled above.
  if (fp->Lands.empty()) return {first, text::Line("no footprint published for this part", faintStyle)};
  FitVerdict fit = landFit(m, m.sel());
  // A misfit takes the place of the pad summary, as there is just one line for either.
  if (!fit.Fits) return {first, cutLine(fit.Message, badStyle, W)};
  std::string summary = render::FootprintSummary(fp->Lands);
  const std::vector<kicad::Land>* board = boardLandsOf(m, *it);
  if (double turn = board ? kicad::PadAlign(*board, fp->Lands) : 0; turn != 0)
    summary += base::Sprintf(" · turned %.0f° to match", exporter::NormalizeRotation(turn));
  return {first, cutLine(summary, faintStyle, W)};
}

text::Block partFootprint(const Model& m, int W, int H) {
  const kicad::Item* it = itemAt(m, m.sel());
  if (!it || H <= 0) return {};
  const easyeda::Footprint* fp = fetchedFootprint(m, it->LCSC);
  // Nothing is drawn or explained here, since partFootprintHeader already names the reason.
  if (!fp || fp->Lands.empty()) return {};
  text::Block out;
  // The hint takes one row from the drawing, so it appears only where at least three rows remain
  // for the pads.
  if (std::optional<padHint> hint = padSuggestion(m, m.sel()); hint && H >= 4) {
    out.push_back(cutLine(base::Sprintf("pads suggest %.0f°, %s gives %.0f° · p applies", hint->pads, hint->source, hint->sends),
                          warnStyle, W));
    --H;
  }
  const std::vector<kicad::Land>* board = boardLandsOf(m, *it);
  double turn = board ? kicad::PadAlign(*board, fp->Lands) : 0;
  // Two turns add up: the one that lines the vendor's pads up with the board's lands, and the
  // selected row's own rotation.
  text::Block drawing = render::Footprint(fp->Lands, W, H, "", turn + rotOf(m, m.sel()));
  if (drawing.empty()) {
    out.push_back(text::Line("too small to draw", faintStyle));
  } else {
    out.insert(out.end(), drawing.begin(), drawing.end());
  }
  return out;
}

}  // namespace tui
