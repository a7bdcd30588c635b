#pragma once
// Reaching a line item in the Components table from another view, by designator.
#include <string_view>

#include "tui/app/model.hpp"

namespace tui {

// The first line item whose designators hold `designator` (any case, blanks trimmed), or -1.
int itemIndexOf(const Model& m, std::string_view designator);
// Shows that line item on the Components tab, clearing the filter when it hides it.
void jumpToComponent(Model& m, std::string_view designator);

}  // namespace tui
