/*
 * Gives each line item a single state and tallies those states for the order. StateOf tests
 * conditions in a fixed order and returns at the first that holds, calling PackageMismatch and
 * ValueMatches near the end. Those two keep their answers in per-thread tables keyed by a pair of
 * texts, so repeated calls skip the parsing and need no lock.
 */
#include "verdict/state.hpp"

#include <functional>
#include <unordered_map>

#include "value/package.hpp"
#include "value/value.hpp"
#include "verdict/stock.hpp"

namespace verdict {

// The order of the tests decides which problem is reported, not the numbers of the enum: a part
// that has the wrong footprint and is also out of stock returns stateWrongFootprint.
ItemState StateOf(const Line& l, int boards) {
  if (l.Excluded) return stateExcluded;
  if (l.Item->LCSC.empty()) return stateUnassigned;
  if (!l.Fit.Fits) return stateWrongFootprint;
  if (!l.Placement.empty()) return statePlacement;
  // Only a record that says "not found" counts against the part; a null record passes on to the
  // tests below.
  if (l.AsmRec != nullptr && !l.AsmRec->Found) return stateNoAsm;
  // A look-up still out (or given up) leaves the part unconfirmed, whatever else has answered.
  if (!Checked(l) || !l.Unchecked.empty()) return stateUnchecked;
  if (PackageMismatch(l)) return statePackage;
  std::optional<StockNeed> stock = StockFor(l, boards);
  if (stock->Stock <= 0) return stateOutOfStock;
  if (StockShort(l, boards).IsShort) return stateShort;
  return ValueMatches(*l.Item, PartText(*l.Assigned)) ? stateOK : stateMismatch;
}

ItemCounts Counts(const Lines& lines, int boards) {
  ItemCounts c;
  for (const Line& l : lines) {
    ItemState s = StateOf(l, boards);
    // Relies on the numeric order of ItemState. An unchecked item is a warning but not assigned, a
    // short one is both, and an excluded one is neither, so a new state's number decides how it is
    // counted.
    if (s >= stateNoAsm && s <= stateOK && s != stateUnchecked) ++c.Assigned;
    if (s < stateOK) ++c.Warnings;
  }
  return c;
}

// The view may point into `p`, so it must not outlive the part.
std::string_view PartText(const part::Part& p) {
  if (!p.Desc.empty()) return p.Desc;
  if (!p.MPN.empty()) return p.MPN;
  return "—";
}

namespace {

// Enough for every pair of a large design; a design that outgrows it starts afresh.
constexpr size_t memoLimit = 1 << 14;

struct textPair {
  std::string_view design, part;
};

struct storedPair {
  std::string design, part;
};

// Looked up by views, stored as copies, so a hit allocates nothing.
struct pairHash {
  using is_transparent = void;
  size_t operator()(const textPair& p) const {
    size_t h = std::hash<std::string_view>{}(p.design);
    return h ^ (std::hash<std::string_view>{}(p.part) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  }
  // Goes through the view overload so that a stored pair and a looked-up pair with equal texts
  // hash alike, which the lookup by views depends on.
  size_t operator()(const storedPair& p) const { return (*this)(textPair{p.design, p.part}); }
};

struct pairEqual {
  using is_transparent = void;
  static textPair view(const textPair& p) { return p; }
  static textPair view(const storedPair& p) { return {p.design, p.part}; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    textPair x = view(a), y = view(b);
    return x.design == y.design && x.part == y.part;
  }
};

using pairMemo = std::unordered_map<storedPair, bool, pairHash, pairEqual>;

// `judge()` for the pair, as remembered in `memo`.
template <class Judge>
bool remembered(pairMemo& memo, std::string design, std::string_view part, Judge judge) {
  textPair key{design, part};
  if (auto found = memo.find(key); found != memo.end()) return found->second;
  // Clearing everything at 16384 entries bounds the memory; the cost is only that pairs are judged
  // again.
  if (memo.size() >= memoLimit) memo.clear();
  bool verdict = judge();
  // `key` views `design`, so the string is moved out only here, after the last use of the key.
  memo.emplace(storedPair{std::move(design), std::string(part)}, verdict);
  return verdict;
}

}  // namespace

value::CheckResult ValueCheck(const kicad::Item& item, std::string_view partText) {
  return value::CheckAs(item.Value, value::ImpliedKind(item.ID()), partText);
}

bool ValueMatches(const kicad::Item& item, std::string_view partText) {
  thread_local pairMemo memo;
  // The designator's kind is part of the key: "100n" reads differently on C3 and on U3.
  std::string design(1, static_cast<char>('0' + value::ImpliedKind(item.ID())));
  design += item.Value;
  // Only the yes or no is remembered; a caller that needs the full result uses ValueCheck, which
  // parses each time.
  return remembered(memo, std::move(design), partText, [&] { return ValueCheck(item, partText).OK; });
}

bool PackageMismatch(const Line& l) {
  // A part without a package name gives nothing to compare, so it is not reported as a mismatch.
  if (l.Seated || l.Assigned == nullptr || l.Assigned->Package.empty()) return false;
  thread_local pairMemo memo;
  const std::string& footprint = l.Item->Footprint;
  const std::string& package = l.Assigned->Package;
  return remembered(memo, footprint, package, [&] {
    return value::PackagesDiffer(value::ReadPackage(footprint), value::ReadPackage(package));
  });
}

// Words the two packages without testing that they differ, so PackageMismatch has to be asked
// first.
std::string PackageMismatchText(const Line& l) {
  if (l.Assigned == nullptr) return {};
  return "package mismatch — the part is " + value::Describe(value::ReadPackage(l.Assigned->Package)) +
         ", its footprint " + value::Describe(value::ReadPackage(l.Item->Footprint));
}

}  // namespace verdict
