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
const part::Part* activePart(const Line& l) { return l.excluded ? nullptr : l.assigned; }

bool priced(const part::Part* p) { return p != nullptr && !p->Prices.empty(); }

// Break k changes the unit price: it is not the first, starts above one part, and its price
// differs from the break before it.
bool changesPrice(const std::vector<part::Price>& breaks, size_t k) {
  return k > 0 && breaks[k].Ladder > 1 && breaks[k].USD != breaks[k - 1].USD;
}

// The board count at which `quantity` parts are first needed, when it is one worth a row.
std::optional<int> boardsFor(long long quantity, long long perBoard) {
  long long b = ceilDiv(quantity, perBoard);
  if (b < 2 || b > maxBreakBoards) return std::nullopt;
  return static_cast<int>(b);
}

}  // namespace

long long buyQty(const kicad::Item& item, const part::Part& p, int boards) {
  long long need = static_cast<long long>(boards) * item.Quantity;
  return std::max<long long>(need, p.MinBuy);
}

runCost costAt(const Lines& lines, int boards) {
  runCost c;
  for (const Line& l : lines) {
    if (l.excluded) continue;
    if (!priced(l.assigned)) {
      c.complete = false;
      continue;
    }
    long long q = buyQty(*l.item, *l.assigned, boards);
    c.total += l.assigned->PriceAt(q) * static_cast<double>(q);
  }
  return c;
}

overbuy moqImpact(const Lines& lines, int boards) {
  overbuy o;
  for (const Line& l : lines) {
    const part::Part* p = activePart(l);
    if (!priced(p)) continue;
    long long need = static_cast<long long>(boards) * l.item->Quantity;
    if (need >= p->MinBuy) continue;
    ++o.count;
    o.extra += p->PriceAt(p->MinBuy) * static_cast<double>(p->MinBuy - need);
  }
  return o;
}

std::vector<int> breakBoards(const Lines& lines) {
  std::set<int> found{1};
  for (const Line& l : lines) {
    const part::Part* p = activePart(l);
    int q = l.item->Quantity;
    if (p == nullptr || q <= 0) continue;
    for (size_t k = 0; k < p->Prices.size(); ++k)
      if (changesPrice(p->Prices, k))
        if (auto b = boardsFor(p->Prices[k].Ladder, q)) found.insert(*b);
    if (q < p->MinBuy)
      if (auto b = boardsFor(p->MinBuy, q)) found.insert(*b);
  }
  return {found.begin(), found.end()};
}

std::string whyBreak(const Lines& lines, int boards) {
  for (const Line& l : lines) {
    const part::Part* p = activePart(l);
    int q = l.item->Quantity;
    if (p == nullptr || q <= 0) continue;
    if (q < p->MinBuy && ceilDiv(p->MinBuy, q) == boards) return l.item->ID() + " clears its minimum";
    // Only a break that changes the price explains a change; one at the same price does not.
    for (size_t k = 0; k < p->Prices.size(); ++k)
      if (changesPrice(p->Prices, k) && ceilDiv(p->Prices[k].Ladder, q) == boards)
        return base::Sprintf("%s hits %d", l.item->ID(), p->Prices[k].Ladder);
  }
  return {};
}

std::vector<priceRow> pricingRows(const Lines& lines, int target, int n) {
  bool anyPriced = std::any_of(lines.begin(), lines.end(), [](const Line& l) { return priced(activePart(l)); });
  if (!anyPriced) return {};
  std::vector<int> counts = breakBoards(lines);
  if (target > 0 && !std::binary_search(counts.begin(), counts.end(), target))
    counts.insert(std::upper_bound(counts.begin(), counts.end(), target), target);

  std::vector<priceRow> rows;
  for (int b : counts) {
    runCost c = costAt(lines, b);
    double per = c.total / b;
    bool isTarget = b == target;
    if (!rows.empty() && !isTarget && rows.back().PerBoard > 0 && std::fabs(per - rows.back().PerBoard) < 0.00005)
      continue;
    std::string why = isTarget ? std::string(yourOrder) : rows.empty() ? std::string() : whyBreak(lines, b);
    rows.push_back({b, c.total, per, c.complete, std::move(why)});
  }
  if (n > 0 && static_cast<int>(rows.size()) > n) return thinRows(rows, n);
  return rows;
}

std::vector<priceRow> thinRows(const std::vector<priceRow>& rows, int n) {
  int c = static_cast<int>(rows.size());
  if (c == 0) return {};
  std::vector<bool> keep(c, false);
  keep.front() = keep.back() = true;
  for (int i = 0; i < c; ++i)
    if (rows[i].Why == yourOrder) keep[i] = true;
  int kept = static_cast<int>(std::count(keep.begin(), keep.end(), true));
  if (n - kept + 1 > 0) {
    double step = static_cast<double>(c - 1) / (n - kept + 1);
    for (int k = 1; k * step < c - 1 && kept < n; ++k) {
      int i = static_cast<int>(std::floor(k * step));
      if (keep[i]) continue;
      keep[i] = true;
      ++kept;
    }
  }
  std::vector<priceRow> out;
  for (int i = 0; i < c; ++i)
    if (keep[i]) out.push_back(rows[i]);
  return out;
}

costEstimate totalCost(const Lines& lines) {
  costEstimate e;
  for (const Line& l : lines) {
    if (!priced(l.assigned)) {
      e.complete = false;
      continue;
    }
    e.usd += l.assigned->UnitPrice() * l.item->Quantity;
  }
  return e;
}

}  // namespace verdict
