// The sidebar beside the table: layout, the inspector card and the selected footprint's lands.
#include "tui/components/sidebar.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "render/footprint.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/background/records.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/age.hpp"
#include "verdict/pricing.hpp"

namespace tui {

namespace {

// Labels have to stay shorter than this: "footprint" takes 9 cells, which leaves one blank before
// its value.
constexpr int labelWidth = 10;

// `n` lines: the block's first n, blank lines after it.
text::Block fitLines(text::Block block, int n, int S) {
  // On a very low terminal the callers' subtractions give a negative n, which resize would take as
  // a huge unsigned count.
  block.resize(std::max(n, 0));
  for (text::Line& l : block) l = padRender(l, S);
  return block;
}

text::Line labelled(std::string_view label, text::Line value) {
  text::Line line(pad(label, labelWidth), faintStyle);
  line += value;
  return line;
}

// Null when no row is selected. The pointer goes into m.items, so it holds only as long as that
// vector is left unchanged.
const kicad::Item* selectedItem(const Model& m) {
  int i = m.sel();
  if (i < 0 || i >= static_cast<int>(m.items.size())) return nullptr;
  return &m.items[i];
}

// Lands are stored by footprint name, so line items with the same footprint share one entry; null
// when the design has none for it.
const std::vector<kicad::Land>* landsOf(const Model& m, const kicad::Item& it) {
  auto found = m.designLands.find(it.Footprint);
  return found == m.designLands.end() ? nullptr : &found->second;
}

// The design's own note comes first, so a part marked DNP reads "do not populate" whatever its
// state. stateOK carries an empty note in stateDecor, and that is what turns into "ready" here.
text::Line statusValue(const Model& m, int i) {
  if (std::string note = designNote(m, i); !note.empty()) return text::Line(note, faintStyle);
  stateLook look = lookOf(m, i);
  if (look.note.empty()) return text::Line("ready", okStyle);
  text::Line l(look.marker, look.markerStyle);
  l.Append(" ");
  l.Append(look.note, look.noteStyle);
  return l;
}

// The default branch would show an unknown kind as "Extended" too, so partLines asks part::Known
// before calling.
text::Line libValue(part::LibKind k) {
  switch (k) {
    case part::Basic:
      return text::Line("Basic", okStyle);
    case part::Preferred:
      return text::Line("Preferred", boldStyle);
    default:
      return text::Line("Extended", warnStyle);
  }
}

// "$0.08 each, 100 bought": the table's price and the quantity the order buys at it.
std::string boughtPrice(const kicad::Item& it, const part::Part& p, int boards) {
  std::optional<verdict::UnitBought> u = verdict::UnitPriceBought(it, p, boards);
  if (!u) return "—";
  return base::Sprintf("%s each, %s bought", part::PriceText(u->USD), groupThousands(u->Qty));
}

// The code shown is the line item's, everything after it comes from the fetched part. Rows that
// would say nothing are left out, so the number of rows varies and selectedInspector has to cut
// the list to its height.
void partLines(text::Block& out, const kicad::Item& it, const part::Part& p, int boards) {
  text::Line code(it.LCSC, accentStyle);
  if (!p.Brand.empty()) {
    code.Append(" · ", faintStyle);
    code.Append(p.Brand, dimStyle);
  }
  out.push_back(labelled("lcsc", code));
  // The part number stands in for a missing description, and a dash for both.
  out.push_back(labelled("desc", text::Line(!p.Desc.empty() ? p.Desc : !p.MPN.empty() ? p.MPN : "—", faintStyle)));
  out.push_back(labelled("stock", text::Line(verdict::WithAge(groupThousands(p.Stock), p), p.Stale ? warnStyle : okStyle)));
  out.push_back(labelled("price", text::Line(verdict::WithAge(boughtPrice(it, p, boards), p), warnStyle)));
  if (part::Known(p.Lib)) out.push_back(labelled("library", libValue(p.Lib)));
  // A minimum of 0 or 1 restricts nobody, so the row starts at 2.
  if (p.MinBuy >= 2) out.push_back(labelled("moq", text::Line(base::Sprintf("%d", p.MinBuy), dimStyle)));
  // Either figure alone brings the row up: a minimum of 1 with a loss of 3 reads "min 1 · loss 3".
  if (p.AsmMin > 1 || p.Loss > 0)
    out.push_back(labelled("assembly", text::Line(base::Sprintf("min %d · loss %d", p.AsmMin, p.Loss), dimStyle)));
  if (std::string specs = p.Specs(); !specs.empty()) out.push_back(labelled("specs", text::Line(specs, faintStyle)));
}

}  // namespace

// The rule takes one line and the rest is halved, the odd line going to the footprint panes: H =
// 40 gives 19 lines, the rule and 20 lines; H = 1 gives the rule alone.
text::Block sidebarBlock(const Model& m, int S, int H) {
  int U = (H - 1) / 2;
  text::Block out = fitLines(compactOverview(m, S, U), U, S);
  if (H > U) out.push_back(text::Repeat("─", S, ruleStyle));
  for (text::Line& l : fitLines(footprintPanes(m, S, H - U - 1), H - U - 1, S)) out.push_back(std::move(l));
  // viewTable reads one line of this block for each y below H, so the count must come out exact.
  out.resize(std::max(H, 0), text::Blanks(S));
  return out;
}

namespace {

// What stands behind line item i's rotation beyond the table's word: a guess for a package the
// vendor draws several ways, until its pads are in; then what the pads say.
text::Line rotationNote(const Model& m, int i) {
  // The result is added straight onto the rotation cell, so having nothing to say means an empty
  // line, which changes nothing there.
  std::optional<verdict::RotationCheck> c = rotationCheckOf(m, i);
  if (!c) return {};
  switch (c->Basis) {
    case verdict::RotationBasis::Guess:
      return text::Line("  guess · pads not fetched", warnStyle);
    case verdict::RotationBasis::PadsAgree:
      return text::Line("  vendor's pads agree", faintStyle);
    case verdict::RotationBasis::PadsDiffer:
      if (std::optional<padHint> hint = padSuggestion(m, i))
        return text::Line(base::Sprintf("  pads say %.0f° · p applies", hint->pads), warnStyle);
      // Without a suggestion there is no angle to name and nothing for the key to apply, so the
      // note stays empty.
      break;
    case verdict::RotationBasis::Rule:
    case verdict::RotationBasis::Chosen:
      break;
  }
  return {};
}

}  // namespace

// The rows go from status down to placement, and a low card loses them from the bottom. The lcsc
// row has three forms: a fetched part with its details, a code with the reason it is unchecked, or
// no code at all.
text::Block selectedInspector(const Model& m, int S, int n) {
  int i = m.sel();
  if (i < 0 || i >= static_cast<int>(m.items.size()) || n < 3) return {};
  const kicad::Item& it = m.items[i];
  text::Block lines;
  lines.push_back(labelled("status", statusValue(m, i)));
  lines.push_back(labelled("value", text::Line(it.Value, dimStyle)));
  // m.assigned may be shorter than m.items, so the index is checked before the entry.
  if (i < static_cast<int>(m.assigned.size()) && m.assigned[i]) {
    partLines(lines, it, *m.assigned[i], boardCount(m));
  } else if (!it.LCSC.empty()) {
    text::Line code(it.LCSC, accentStyle);
    code.Append(" " + std::string(uncheckedReason(m, it.LCSC)), faintStyle);
    lines.push_back(labelled("lcsc", code));
  } else {
    lines.push_back(labelled("lcsc", text::Line("— unassigned", faintStyle)));
  }
  lines.push_back(labelled("footprint", text::Line(it.Footprint, faintStyle)));
  lines.push_back(labelled("rotation", rotCell(m, i) + rotationNote(m, i)));
  // Right under the rotation: the other half of where the part is placed.
  if (text::Line centre = offsetNote(m, i); !centre.Plain().empty()) lines.push_back(labelled("centre", centre));
  // Two of the n lines are kept back for the card around the rows: n = 12 leaves 10 rows. The
  // check for n below 3 above means the status row survives.
  if (static_cast<int>(lines.size()) > n - 2) lines.resize(n - 2);
  return sideCard(S, "◆ " + refText(it), lines);
}

// Below 10 lines only the design's own footprint is drawn. From there on the height is split with
// the part's footprint below: n = 21 gives panes of 10 and 11 lines, whose drawings get 8 and 9
// after two header lines each.
text::Block footprintPanes(const Model& m, int S, int n) {
  // Fitting header and body together keeps a body that is too tall from pushing the lower pane
  // down.
  auto pane = [S](text::Block head, const text::Block& body, int lines) {
    head.insert(head.end(), body.begin(), body.end());
    return fitLines(std::move(head), lines, S);
  };
  if (n < 10) return pane(footprintHeader(m, S), miniFootprint(m, S, n - 2), n);
  int upper = n / 2;
  int lower = n - upper;
  text::Block out = pane(footprintHeader(m, S), miniFootprint(m, S, upper - 2), upper);
  for (text::Line& l : pane(partFootprintHeader(m, S), partFootprint(m, S, lower - 2), lower)) out.push_back(std::move(l));
  return out;
}

// Returns two lines in every case, even without a selection, because footprintPanes takes 2 off
// the height for the drawing.
text::Block footprintHeader(const Model& m, int S) {
  const kicad::Item* it = selectedItem(m);
  if (!it) return {text::Line("Footprint", boldStyle), text::Line()};
  text::Line first("Footprint", boldStyle);
  first.Append(" ");
  // "Footprint" and the blank take 10 of the S cells and one is spared: S = 48 leaves 37 for the
  // name.
  first.Append(shortenRunes(it->Footprint, std::max(S - 11, 8)), dimStyle);
  text::Line second;
  if (const auto* lands = landsOf(m, *it)) {
    text::Line rot = rotCell(m, m.sel());
    text::Line summary(render::FootprintSummary(*lands), faintStyle);
    // The gap pushes the angle to the right edge: with S = 48, a summary of 20 cells and "90°", it
    // is 25 cells. One blank stays between them even when there is no room.
    summary += text::Blanks(std::max(S - summary.Width() - rot.Width(), 1));
    summary += rot;
    second = padRender(summary, S);
  }
  return {first, second};
}

// A reason in words replaces the drawing when there are no pads or the renderer returns nothing;
// with 2 lines or fewer the pane stays empty.
text::Block miniFootprint(const Model& m, int S, int n) {
  const kicad::Item* it = selectedItem(m);
  if (!it) return {};
  const auto* lands = landsOf(m, *it);
  if (!lands || lands->empty()) {
    return {text::Line(m.fromBoard() ? "no pads on this footprint" : "no pad geometry — bom csv has none", faintStyle)};
  }
  if (n <= 2) return {};
  // A net name is handed on only when the line item has exactly one; with several, no single name
  // would hold for it.
  std::string net = it->Nets.size() == 1 ? it->Nets.front() : std::string();
  // rotOf puts the override before the table's angle, as rotCell does, so the drawing turns with
  // the angle shown in the header.
  text::Block drawing = render::Footprint(*lands, S, n, net, rotOf(m, m.sel()));
  if (drawing.empty()) return {text::Line("too small to draw", faintStyle)};
  return drawing;
}

}  // namespace tui
