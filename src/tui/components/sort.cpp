// The table's row list: which line items pass the filter, in which order, and keeping the cursor
// and the first shown row inside it.
#include <algorithm>
#include <optional>

#include "base/strings.hpp"
#include "export/rotation.hpp"
#include "kicad/pcb.hpp"
#include "tui/app/lines.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/table.hpp"
#include "verdict/pricing.hpp"

namespace tui {

namespace {

// One line item's value under a sort column, worked out once per item so sorting compares
// ready-made keys instead of lowering strings on every comparison.
struct rowKey {
  std::string text;
  double number = 0;
};

const part::Part* assignedPart(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.assigned.size()) || !m.assigned[i]) return nullptr;
  return &*m.assigned[i];
}

rowKey keyOf(const Model& m, int i) {
  const kicad::Item& it = m.items[i];
  const part::Part* p = assignedPart(m, i);
  switch (m.sort) {
    case sortValue:
      return {base::ToLower(it.Value)};
    case sortFootprint:
      return {base::ToLower(it.Footprint)};
    case sortQty:
      return {{}, static_cast<double>(it.Quantity)};
    case sortCode:
      return {it.LCSC};
    case sortStock:
      return {{}, p ? static_cast<double>(p->Stock) : -1.0};
    case sortPrice: {
      // The price the column shows: what one part costs at the quantity the order buys.
      std::optional<verdict::UnitBought> u;
      if (p) u = verdict::UnitPriceBought(it, *p, boardCount(m));
      return {{}, u ? u->USD : -1.0};
    }
    case sortRot:
      return {{}, rotOf(m, i)};
    default:
      return {it.ID()};
  }
}

bool numericSort(sortKey k) { return k == sortQty || k == sortStock || k == sortPrice || k == sortRot; }

bool keyLess(sortKey k, const rowKey& a, const rowKey& b) {
  if (numericSort(k)) return a.number < b.number;
  if (k == sortValue || k == sortFootprint || k == sortCode) return a.text < b.text;
  return kicad::refLess(a.text, b.text);
}

}  // namespace

double rotOf(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size())) return 0;
  const kicad::Item& it = m.items[i];
  if (it.HasRotOverride) return it.RotOverride;
  return exporter::RotationOffset(it.Footprint).value_or(0);
}

bool itemLess(const Model& m, int a, int b) { return keyLess(m.sort, keyOf(m, a), keyOf(m, b)); }

void reindex(Model& m) {
  // The selected line item keeps the cursor wherever the new order puts it.
  int selected = m.sel();
  m.view.clear();
  int n = static_cast<int>(m.items.size());
  for (int i = 0; i < n; ++i)
    if (passes(m, i, m.filter.f)) m.view.push_back(i);
  if (m.sort != sortNone) {
    std::vector<rowKey> keys(n);
    for (int i : m.view) keys[i] = keyOf(m, i);
    sortKey k = m.sort;
    if (m.sortAsc) {
      std::stable_sort(m.view.begin(), m.view.end(), [&](int a, int b) { return keyLess(k, keys[a], keys[b]); });
    } else {
      std::stable_sort(m.view.begin(), m.view.end(), [&](int a, int b) { return keyLess(k, keys[b], keys[a]); });
    }
  }
  if (auto at = std::find(m.view.begin(), m.view.end(), selected); selected >= 0 && at != m.view.end())
    m.cursor = static_cast<int>(at - m.view.begin());
  clampScroll(m);
}

void clampWindow(int& cursor, int& top, int n, int rows) {
  if (n <= 0) {
    cursor = top = 0;
    return;
  }
  cursor = std::clamp(cursor, 0, n - 1);
  if (cursor < top) top = cursor;
  if (cursor >= top + rows) top = cursor - rows + 1;
  top = std::clamp(top, 0, n - 1);
}

void clampScroll(Model& m) { clampWindow(m.cursor, m.top, static_cast<int>(m.view.size()), visibleRows(m)); }

}  // namespace tui
