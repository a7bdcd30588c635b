/*
 * Prices a run of boards and finds the board counts where the price per board can move. CostAt and
 * UnitPriceBought both take their quantity from BuyQty, so totals and unit prices rest on the same
 * purchase. PricingRows ties the rest together: BreakBoards proposes counts, CostAt prices each,
 * WhyBreak names the item behind it and ThinRows shortens the table. BreakBoards and WhyBreak must
 * round alike, or a row loses its reason.
 */
#include "verdict/pricing.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "base/format.hpp"

namespace verdict {

namespace {

long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

// The assigned part of an active line item, when it has one.
const part::Part* activePart(const Line& l) { return l.Excluded ? nullptr : l.Assigned; }

bool priced(const part::Part* p) { return p != nullptr && !p->Prices.empty(); }

// Break k changes the unit price: it is not the first, starts above one part, and its price
// differs from the break before it.
bool changesPrice(const std::vector<part::Price>& breaks, size_t k) {
  return k > 0 && breaks[k].Ladder > 1 && breaks[k].USD != breaks[k - 1].USD;
}

// The board count at which `quantity` parts are first needed, when it is one worth a row.
std::optional<int> boardsFor(long long quantity, long long perBoard) {
  // Rounded up because a part-filled board still needs its parts: 100 parts at 3 per board gives
  // 34, since 33 boards use only 99.
  long long b = ceilDiv(quantity, perBoard);
  // One board is left out here because BreakBoards seeds its set with 1.
  if (b < 2 || b > MaxBreakBoards) return std::nullopt;
  return static_cast<int>(b);
}

}  // namespace

long long BuyQty(const kicad::Item& item, const part::Part& p, int boards) {
  // Widened before multiplying, so a large run cannot overflow int.
  long long need = static_cast<long long>(boards) * item.Quantity;
  return std::max<long long>(need, p.MinBuy);
}

std::optional<UnitBought> UnitPriceBought(const kicad::Item& item, const part::Part& p, int boards) {
  if (p.Prices.empty()) return std::nullopt;
  long long q = BuyQty(item, p, boards);
  return UnitBought{q, p.PriceAt(q)};
}

std::string UnitPriceBoughtText(const kicad::Item& item, const part::Part& p, int boards) {
  std::optional<UnitBought> u = UnitPriceBought(item, p, boards);
  return u ? part::PriceText(u->USD) : "—";
}

RunCost CostAt(const Lines& lines, int boards) {
  RunCost c;
  for (const Line& l : lines) {
    if (l.Excluded) continue;
    if (!priced(l.Assigned)) {
      // An unpriced item adds nothing to the total, which is then only a lower figure; Complete
      // tells the caller so.
      c.Complete = false;
      continue;
    }
    long long q = BuyQty(*l.Item, *l.Assigned, boards);
    c.Total += l.Assigned->PriceAt(q) * static_cast<double>(q);
  }
  return c;
}

Overbuy MOQImpact(const Lines& lines, int boards) {
  Overbuy o;
  for (const Line& l : lines) {
    const part::Part* p = activePart(l);
    if (!priced(p)) continue;
    long long need = static_cast<long long>(boards) * l.Item->Quantity;
    if (need >= p->MinBuy) continue;
    ++o.Count;
    // Only the surplus is charged, at the price the minimum reaches: needing 30 with a minimum of
    // 100 adds 70 parts at the 100-part price.
    o.Extra += p->PriceAt(p->MinBuy) * static_cast<double>(p->MinBuy - need);
  }
  return o;
}

std::vector<int> BreakBoards(const Lines& lines) {
  std::set<int> found{1};
  for (const Line& l : lines) {
    const part::Part* p = activePart(l);
    int q = l.Item->Quantity;
    if (p == nullptr || q <= 0) continue;
    for (size_t k = 0; k < p->Prices.size(); ++k)
      if (changesPrice(p->Prices, k))
        if (auto b = boardsFor(p->Prices[k].Ladder, q)) found.insert(*b);
    if (q < p->MinBuy)
      if (auto b = boardsFor(p->MinBuy, q)) found.insert(*b);
  }
  return {found.begin(), found.end()};
}

std::string WhyBreak(const Lines& lines, int boards) {
  for (const Line& l : lines) {
    const part::Part* p = activePart(l);
    int q = l.Item->Quantity;
    if (p == nullptr || q <= 0) continue;
    // The minimum is tested before the breaks, and the first matching item in line order wins, so
    // one reason stands for a count that several items may share.
    if (q < p->MinBuy && ceilDiv(p->MinBuy, q) == boards) return l.Item->ID() + " clears its minimum";
    // Only a break that changes the price explains a change; one at the same price does not.
    for (size_t k = 0; k < p->Prices.size(); ++k)
      if (changesPrice(p->Prices, k) && ceilDiv(p->Prices[k].Ladder, q) == boards)
        return base::Sprintf("%s hits %d", l.Item->ID(), p->Prices[k].Ladder);
  }
  return {};
}

std::vector<PriceRow> PricingRows(const Lines& lines, int target, int n) {
  bool anyPriced = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return priced(activePart(l)); });
  if (!anyPriced) return {};
  std::vector<int> counts = BreakBoards(lines);
  // The counts stay sorted and free of duplicates, which the binary search and the comparison with
  // the previous row both rely on.
  if (target > 0 && !std::binary_search(counts.begin(), counts.end(), target))
    counts.insert(std::upper_bound(counts.begin(), counts.end(), target), target);

  std::vector<PriceRow> rows;
  for (int b : counts) {
    RunCost c = CostAt(lines, b);
    double per = c.Total / b;
    bool isTarget = b == target;
    // A count whose price per board equals the last kept row's to within half of a fourth decimal
    // is dropped, except the target, which is always shown.
    if (!rows.empty() && !isTarget && rows.back().PerBoard > 0 && std::fabs(per - rows.back().PerBoard) < 0.00005)
      continue;
    std::string why = isTarget ? std::string(YourOrder) : rows.empty() ? std::string() : WhyBreak(lines, b);
    rows.push_back({b, c.Total, per, c.Complete, std::move(why)});
  }
  if (n > 0 && static_cast<int>(rows.size()) > n) return ThinRows(rows, n);
  return rows;
}

std::vector<PriceRow> ThinRows(const std::vector<PriceRow>& rows, int n) {
  int c = static_cast<int>(rows.size());
  if (c == 0) return {};
  std::vector<bool> keep(c, false);
  keep.front() = keep.back() = true;
  for (int i = 0; i < c; ++i)
    if (rows[i].Why == YourOrder) keep[i] = true;
  int kept = static_cast<int>(std::count(keep.begin(), keep.end(), true));
  if (n - kept + 1 > 0) {
    // The places still free are spread over the gaps between the ends: 10 rows cut to 5 with no
    // target give a step of 2.25, which keeps rows 0, 2, 4, 6 and 9. A step that lands on a row
    // already kept adds nothing.
    double step = static_cast<double>(c - 1) / (n - kept + 1);
    for (int k = 1; k * step < c - 1 && kept < n; ++k) {
      int i = static_cast<int>(std::floor(k * step));
      if (keep[i]) continue;
      keep[i] = true;
      ++kept;
    }
  }
  std::vector<PriceRow> out;
  for (int i = 0; i < c; ++i)
    if (keep[i]) out.push_back(rows[i]);
  return out;
}

}  // namespace verdict
