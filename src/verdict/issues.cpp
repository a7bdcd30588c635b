/*
 * Turns each line item's state into an issue the user can read. StateOf settles one state per
 * item, and IssueLabel then asks the stock, value and package helpers again for the wording that
 * fits it. CountKinds works on the finished list, so it needs no lines.
 */
#include "verdict/issues.hpp"

#include "value/value.hpp"
#include "verdict/age.hpp"
#include "verdict/stock.hpp"

namespace verdict {

namespace {

std::string uncheckedWhy(const Line& l) {
  // A reason given by the caller wins over a stale record's age, even when both are present.
  if (!l.Unchecked.empty()) return std::string(l.Unchecked);
  if (l.Assigned != nullptr && l.Assigned->Stale)
    return "the catalog record is " + AgeText(*l.Assigned) + " and the vendor could not be asked";
  return "no catalog record of this code";
}

}  // namespace

std::string IssueLabel(const Line& l, ItemState kind, int boards) {
  switch (kind) {
    case stateUnassigned:
      return "no LCSC part assigned";
    case stateNoAsm:
      return "the assembler has no record of this part — it will come back unmatched";
    case stateOutOfStock:
      return "assigned part is out of stock";
    case stateShort:
      return StockShort(l, boards).Text;
    case stateWrongFootprint:
      return l.Fit.Message;
    case statePlacement:
      return "would be placed off its lands — " + std::string(l.Placement);
    case statePackage:
      return PackageMismatchText(l);
    case stateMismatch:
      return l.Assigned == nullptr ? std::string() : ValueCheck(*l.Item, PartText(*l.Assigned)).Message;
    case stateUnchecked:
      return "unchecked — " + uncheckedWhy(l);
    case stateOK:
    case stateExcluded:
      break;
  }
  return {};
}

std::vector<Issue> Issues(const Lines& lines, int boards) {
  std::vector<Issue> out;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    ItemState s = StateOf(lines[i], boards);
    if (s == stateOK || s == stateExcluded) continue;
    // Idx is the position in `lines`, not in `out`: if only items 0 and 2 have issues, the second
    // issue carries Idx 2.
    out.push_back({i, lines[i].Item->ID(), s, IssueLabel(lines[i], s, boards)});
  }
  return out;
}

KindCounts CountKinds(const std::vector<Issue>& list) {
  // The array ends just before stateOK, so the range test below keeps other states from indexing
  // past it.
  KindCounts c{};
  for (const Issue& is : list)
    if (is.Kind >= 0 && is.Kind < stateOK) ++c[is.Kind];
  return c;
}

}  // namespace verdict
