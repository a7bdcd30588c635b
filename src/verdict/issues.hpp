#pragma once
// What stands between the design and an order: one issue per line item that is not ready.
#include <array>
#include <string>
#include <vector>

#include "verdict/state.hpp"

namespace verdict {

struct issue {
  int idx = 0;        // index of the line item in the list
  std::string ref;    // the line item's identifier
  itemState kind = stateUnassigned;
  std::string label;  // what is wrong, in words
};

// Every line item not in stateOK or stateExcluded, in list order.
std::vector<issue> issues(const Lines& lines, int boards);
// The explanation of a state for one line item.
std::string issueLabel(const Line& l, itemState kind, int boards);

// How many issues there are of each warning state, indexed by the state.
using kindCounts = std::array<int, stateOK>;
kindCounts countKinds(const std::vector<issue>& list);

}  // namespace verdict
