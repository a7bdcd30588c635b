/*
 * Turns a designator into an item index, then into a row of m.view, since the table's cursor
 * counts displayed rows and not items. An active filter is cleared only when it is what may hide
 * the item, and the row is looked up again afterwards. The view switches only once a row is found;
 * otherwise the flash line says why not.
 */
#include "tui/app/jump.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "tui/app/app.hpp"
#include "tui/components/table.hpp"

namespace tui {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

int positionOf(const Model& m, int i) {
  auto at = std::find(m.view.begin(), m.view.end(), i);
  return at == m.view.end() ? -1 : static_cast<int>(at - m.view.begin());
}

}  // namespace

int itemIndexOf(const Model& m, std::string_view designator) {
  std::string want = upper(base::TrimSpace(designator));
  if (want.empty()) return -1;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    for (const std::string& d : m.items[i].Designators)
      if (upper(base::TrimSpace(d)) == want) return i;
  return -1;
}

void jumpToComponent(Model& m, std::string_view designator) {
  std::string d(designator);
  int i = itemIndexOf(m, d);
  if (i < 0) {
    m.flash = d + " is not in this design — nothing to open";
    return;
  }
  if (positionOf(m, i) < 0 && m.filter.f.active()) {
    closeFilter(m, true);
    m.flash = "cleared the filter to reach " + d;
  }
  int pos = positionOf(m, i);
  if (pos < 0) {
    m.flash = d + " is in the design but not on screen";
    return;
  }
  gotoTab(m, modeTable);
  m.cursor = pos;
  clampScroll(m);
  // Keeps a message already set, such as the one about the cleared filter.
  if (m.flash.empty()) m.flash = "→ " + m.items[i].ID();
}

}  // namespace tui
