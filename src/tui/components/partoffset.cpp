// The part's centre as the vendor's pads put it, against the footprint's anchor: said beside the
// rotation when the two differ, applied by a key, kept on the board like a rotation override.
#include <cmath>

#include "base/format.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/placement.hpp"

namespace tui {

namespace {

double distance(kicad::Point a, kicad::Point b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

kicad::Point applied(const kicad::Item& it) { return it.PartOffset.value_or(kicad::Point{}); }

}  // namespace

std::optional<kicad::Point> offsetSuggestion(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size())) return std::nullopt;
  std::optional<kicad::Point> pads = verdict::PadsOffset(lineOf(m, i));
  // Where the pads agree with what is sent already there is nothing to apply, and a centre on
  // the anchor is only worth applying to take back an offset that is set.
  if (!pads || distance(*pads, applied(m.items[i])) <= kicad::kOffsetTolerance) return std::nullopt;
  return pads;
}

void applyPartOffset(Model& m) {
  int i = m.sel();
  if (i < 0 || i >= static_cast<int>(m.items.size())) return;
  kicad::Item& it = m.items[i];
  std::optional<kicad::Point> pads = offsetSuggestion(m, i);
  if (!pads) {
    m.flash = base::Sprintf("%s: the vendor's pads call for no other centre", it.ID());
    return;
  }
  it.PartOffset = verdict::OffsetMatters(*pads) ? pads : std::nullopt;
  m.flash = base::Sprintf("%s positions.csv centre %.2f mm from the anchor, as the vendor's pads say (M resets · w saves)",
                          it.ID(), std::hypot(pads->X, pads->Y));
}

void resetPartOffset(Model& m) {
  int i = m.sel();
  if (i < 0 || i >= static_cast<int>(m.items.size())) return;
  kicad::Item& it = m.items[i];
  if (!it.PartOffset) {
    m.flash = it.ID() + " already placed on its anchor";
    return;
  }
  it.PartOffset.reset();
  m.flash = it.ID() + " placed on its anchor again (save with w)";
}

text::Line offsetNote(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size())) return {};
  const kicad::Item& it = m.items[i];
  if (std::optional<kicad::Point> pads = offsetSuggestion(m, i))
    return text::Line(base::Sprintf("%.2f mm from the anchor · m applies", std::hypot(pads->X, pads->Y)), warnStyle);
  if (it.PartOffset)
    return text::Line(base::Sprintf("%.2f mm from the anchor · yours", std::hypot(it.PartOffset->X, it.PartOffset->Y)),
                      warnStyle);
  return {};
}

}  // namespace tui
