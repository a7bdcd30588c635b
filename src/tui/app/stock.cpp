// Stock of the assigned parts against the order's board count, as the model holds them.
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "verdict/stock.hpp"

namespace tui {

Shortfall stockShort(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size())) return {};
  return verdict::StockShort(lineOf(m, i), boardCount(m));
}

}  // namespace tui
