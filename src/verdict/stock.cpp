/*
 * Weighs the stock behind each line item against what a run of boards needs, taking the
 * assembler's figure when its record was found and the assigned part's own otherwise. StockFor
 * pairs the two numbers; StockShort and ThinStock both judge that pair, and ShortCount tallies
 * StockShort over the active lines.
 */
#include "verdict/stock.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "verdict/age.hpp"
#include "verdict/pricing.hpp"

namespace verdict {

std::optional<StockNeed> StockFor(const Line& l, int boards) {
  if (l.Assigned == nullptr) return std::nullopt;
  StockNeed s;
  s.Assembly = l.AsmRec != nullptr && l.AsmRec->Found;
  s.Stock = s.Assembly ? l.AsmRec->Stock : l.Assigned->Stock;
  s.Need = BuyQty(*l.Item, *l.Assigned, boards);
  return s;
}

Shortfall StockShort(const Line& l, int boards) {
  // A record that confirms nothing cannot make an item short either.
  std::optional<StockNeed> s = Checked(l) ? StockFor(l, boards) : std::nullopt;
  // Only a stock from 1 to Need - 1 is short: against a need of 400, 120 is, while 0 and 400 are
  // not.
  if (!s || s->Stock <= 0 || s->Stock >= s->Need) return {};
  std::string stock = base::Sprintf("%s %s", s->Assembly ? "assembly stock" : "shop stock", base::groupThousands(s->Stock));
  if (!s->Assembly) stock = WithAge(stock, *l.Assigned);
  return {true, base::Sprintf("%s, the order needs %s", stock, base::groupThousands(s->Need))};
}

int ShortCount(const Lines& lines, int boards) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [boards](const Line& l) {
    return !l.Excluded && StockShort(l, boards).IsShort;
  }));
}

Thinness ThinStock(const Lines& lines, int boards) {
  Thinness t;
  double tightest = 0;
  for (const Line& l : lines) {
    if (l.Excluded || !Checked(l)) continue;
    std::optional<StockNeed> s = StockFor(l, boards);
    if (!s || s->Stock < 1 || s->Need < 1 || s->Stock < s->Need) continue;
    double ratio = static_cast<double>(s->Stock) / static_cast<double>(s->Need);
    if (ratio >= 2.0) continue;
    // Count 0 marks the first hit, since the initial 0 would beat every ratio. Equal ratios keep
    // the earlier item.
    if (t.Count == 0 || ratio < tightest) {
      tightest = ratio;
      t.Text = base::Sprintf("%s at %.1f×", l.Item->ID(), ratio);
    }
    ++t.Count;
  }
  return t;
}

}  // namespace verdict
