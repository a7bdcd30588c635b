/*
 * Derives the texts and prices that are shown for a part, and fills in query defaults. The price
 * methods share the break list, and only PriceAt depends on its ascending order.
 */
#include "part/part.hpp"

#include <set>

#include "base/format.hpp"

namespace part {

std::string String(LibKind k) {
  switch (k) {
    case Basic: return "Basic";
    case Preferred: return "Preferred";
    case Extended: return "Extended";
    default: return "unknown";
  }
}

std::string Part::Description() const {
  if (!Desc.empty()) return Desc;
  if (!MPN.empty()) return MPN;
  return "—";
}

double Part::UnitPrice() const {
  if (Prices.empty()) return 0;
  double lo = Prices.front().USD;
  for (const auto& p : Prices)
    if (p.USD < lo) lo = p.USD;
  return lo;
}

// Four significant digits without trailing zeros: 0.00123456 becomes $0.001235 and 1.50 becomes
// $1.5.
std::string PriceText(double usd) { return base::Sprintf("$%.4g", usd); }

std::string Part::PriceLabel() const {
  if (Prices.empty()) return "—";
  return PriceText(UnitPrice());
}

// The last break not above qty wins. With breaks 1: $0.10, 10: $0.08 and 100: $0.05, a quantity of
// 50 gives $0.08. A quantity below the first break still gets the first price.
double Part::PriceAt(long long qty) const {
  if (Prices.empty()) return 0;
  double price = Prices.front().USD;
  for (const auto& p : Prices) {
    if (p.Ladder > qty) break;
    price = p.USD;
  }
  return price;
}

std::string Part::Specs() const {
  // Values shown elsewhere as the part's value and kind.
  static const std::set<std::string> shownElsewhere = {"Capacitance", "Resistance", "Inductance", "Type"};
  std::string out;
  for (const auto& p : Params) {
    if (p.Value.empty() || shownElsewhere.contains(p.Name)) continue;
    if (!out.empty()) out += ' ';
    out += p.Value;
  }
  return out;
}

Query Query::Norm() const {
  Query q = *this;
  if (q.Page <= 0) q.Page = 1;
  if (q.Size <= 0) q.Size = 25;
  return q;
}

}  // namespace part
