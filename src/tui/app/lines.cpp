#include "tui/app/lines.hpp"

#include <functional>

#include "tui/app/views.hpp"
#include "tui/background/records.hpp"

namespace tui {

namespace {

// Line item i as the catalogs, the assembler and the lands describe it, before the placement
// check has said anything.
verdict::Line unseatedLine(const Model& m, int i) {
  const kicad::Item& item = m.items[i];
  verdict::Line l;
  l.Item = &item;
  l.Excluded = m.isExcluded(i);
  // A record left behind by a code since cleared is not the item's part.
  if (!item.LCSC.empty() && i < static_cast<int>(m.assigned.size()) && m.assigned[i]) l.Assigned = &*m.assigned[i];
  if (auto rec = m.asmRecords.find(item.LCSC); !item.LCSC.empty() && rec != m.asmRecords.end()) l.AsmRec = &rec->second;
  if (!item.LCSC.empty()) l.Fit = landFit(m, i);
  l.BoardLands = boardLandsOf(m, item);
  const easyeda::Footprint* fp = item.LCSC.empty() ? nullptr : fetchedFootprint(m, item.LCSC);
  if (fp && !fp->Lands.empty()) l.VendorLands = &fp->Lands;
  if (!item.LCSC.empty() && l.Assigned == nullptr) l.Unchecked = uncheckedReason(m, item.LCSC);
  if (l.Unchecked.empty()) l.Unchecked = asmUncheckedReason(m, item.LCSC);
  return l;
}

template <class T>
void mix(size_t& h, const T& v) {
  h ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

// Everything the placement check reads: the placements, and of each line item what is sent
// (exclusion, override, offset) and the lands it is seated from.
size_t seatingKey(const Model& m, const verdict::Lines& ls) {
  size_t h = 0;
  mix(h, static_cast<const void*>(m.placements.data()));
  mix(h, m.placements.size());
  for (const verdict::Line& l : ls) {
    const kicad::Item& it = *l.Item;
    mix(h, static_cast<const void*>(&it));
    mix(h, l.Excluded);
    mix(h, l.Fit.Fits);
    mix(h, it.HasRotOverride ? it.RotOverride : -1000);
    mix(h, it.PartOffset ? it.PartOffset->X : 1e9);
    mix(h, it.PartOffset ? it.PartOffset->Y : 1e9);
    mix(h, static_cast<const void*>(l.BoardLands ? l.BoardLands->data() : nullptr));
    mix(h, static_cast<const void*>(l.VendorLands ? l.VendorLands->data() : nullptr));
    mix(h, l.VendorLands ? l.VendorLands->size() : 0);
  }
  return h;
}

void seat(verdict::Line& l, const verdict::ItemSeating& s) {
  l.Placement = s.Fault;
  l.Seated = s.Seated;
}

verdict::Lines unseatedLines(const Model& m) {
  verdict::Lines out;
  out.reserve(m.items.size());
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) out.push_back(unseatedLine(m, i));
  return out;
}

}  // namespace

void reseat(Model& m) {
  verdict::Lines ls = unseatedLines(m);
  size_t key = seatingKey(m, ls);
  if (key == m.seatingKey && m.seating.size() == ls.size()) return;
  m.seating = verdict::SeatItems(ls, m.placements);
  m.seatingKey = key;
}

verdict::Line lineOf(const Model& m, int i) {
  verdict::Line l = unseatedLine(m, i);
  if (i < static_cast<int>(m.seating.size())) seat(l, m.seating[i]);
  return l;
}

verdict::Lines lines(const Model& m) {
  verdict::Lines out = unseatedLines(m);
  for (size_t i = 0; i < out.size() && i < m.seating.size(); ++i) seat(out[i], m.seating[i]);
  return out;
}

}  // namespace tui
