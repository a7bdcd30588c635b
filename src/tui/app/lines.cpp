#include "tui/app/lines.hpp"

#include "tui/app/views.hpp"
#include "tui/background/records.hpp"

namespace tui {

verdict::Line lineOf(const Model& m, int i) {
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
  return l;
}

verdict::Lines lines(const Model& m) {
  verdict::Lines out;
  out.reserve(m.items.size());
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) out.push_back(lineOf(m, i));
  return out;
}

}  // namespace tui
