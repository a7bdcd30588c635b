#include "verdict/issues.hpp"

#include "value/value.hpp"
#include "verdict/stock.hpp"

namespace verdict {

std::string issueLabel(const Line& l, itemState kind, int boards) {
  switch (kind) {
    case stateUnassigned:
      return "no LCSC part assigned";
    case stateNoAsm:
      return "the assembler has no record of this part — it will come back unmatched";
    case stateOutOfStock:
      return "assigned part is out of stock";
    case stateShort:
      return stockShort(l, boards).text;
    case stateWrongFootprint:
      return l.fit.message;
    case stateMismatch:
      return l.assigned == nullptr ? std::string() : value::Check(designValueText(*l.item), partText(*l.assigned)).Message;
    case stateUnchecked:
      return "unchecked — " + std::string(l.unchecked);
    case stateOK:
    case stateExcluded:
      break;
  }
  return {};
}

std::vector<issue> issues(const Lines& lines, int boards) {
  std::vector<issue> out;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    itemState s = stateOf(lines[i], boards);
    if (s == stateOK || s == stateExcluded) continue;
    out.push_back({i, lines[i].item->ID(), s, issueLabel(lines[i], s, boards)});
  }
  return out;
}

kindCounts countKinds(const std::vector<issue>& list) {
  kindCounts c{};
  for (const issue& is : list)
    if (is.kind >= 0 && is.kind < stateOK) ++c[is.kind];
  return c;
}

}  // namespace verdict
