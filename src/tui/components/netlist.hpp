#pragma once
// The net list popup over the Components table.
#include <string>
#include <vector>

#include "tui/app/model.hpp"

namespace tui {

// Net rows shown for the terminal's height.
int netRows(const Model& m);
// Indices into the design's nets whose names hold the query, ignoring case, in design order.
std::vector<int> netsMatching(const Model& m);
// Keeps the cursor on a matching net and inside the rows shown.
void clampNets(Model& m);
// Replaces any net word of the table filter by one for `name` and returns to the table.
void pickNet(Model& m, const std::string& name);

}  // namespace tui
