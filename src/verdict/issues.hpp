#pragma once
// What stands between the design and an order: one issue per line item that is not ready.
#include <array>
#include <string>
#include <vector>

#include "verdict/state.hpp"

namespace verdict {

struct Issue {
  int Idx = 0;        // index of the line item in the list
  std::string Ref;    // the line item's identifier
  ItemState Kind = stateUnassigned;
  std::string Label;  // what is wrong, in words
};

// Every line item not in stateOK or stateExcluded, in list order.
std::vector<Issue> Issues(const Lines& lines, int boards);
// The explanation of a state for one line item.
std::string IssueLabel(const Line& l, ItemState kind, int boards);

// How many issues there are of each warning state, indexed by the state.
using KindCounts = std::array<int, stateOK>;
KindCounts CountKinds(const std::vector<Issue>& list);

}  // namespace verdict
