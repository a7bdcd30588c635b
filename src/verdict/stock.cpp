#include "verdict/stock.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "verdict/pricing.hpp"

namespace verdict {

std::optional<stockNeed> stockFor(const Line& l, int boards) {
  if (l.assigned == nullptr) return std::nullopt;
  stockNeed s;
  s.assembly = l.asmRec != nullptr && l.asmRec->Found;
  s.stock = s.assembly ? l.asmRec->Stock : l.assigned->Stock;
  s.need = buyQty(*l.item, *l.assigned, boards);
  return s;
}

shortfall stockShort(const Line& l, int boards) {
  std::optional<stockNeed> s = stockFor(l, boards);
  if (!s || s->stock <= 0 || s->stock >= s->need) return {};
  return {true, base::Sprintf("%s %s, the order needs %s", s->assembly ? "assembly stock" : "shop stock",
                              base::groupThousands(s->stock), base::groupThousands(s->need))};
}

int shortCount(const Lines& lines, int boards) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [boards](const Line& l) {
    return !l.excluded && stockShort(l, boards).isShort;
  }));
}

thinness thinStock(const Lines& lines, int boards) {
  thinness t;
  double tightest = 0;
  for (const Line& l : lines) {
    if (l.excluded) continue;
    std::optional<stockNeed> s = stockFor(l, boards);
    if (!s || s->stock < 1 || s->need < 1 || s->stock < s->need) continue;
    double ratio = static_cast<double>(s->stock) / static_cast<double>(s->need);
    if (ratio >= 2.0) continue;
    if (t.count == 0 || ratio < tightest) {
      tightest = ratio;
      t.text = base::Sprintf("%s at %.1f×", l.item->ID(), ratio);
    }
    ++t.count;
  }
  return t;
}

}  // namespace verdict
