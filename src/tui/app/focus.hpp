#pragma once
// Keyboard focus across the tabs' text fields.
#include "tui/app/model.hpp"

namespace tui {

// What every tab switch does first: the Load path and Parts search fields lose focus, the
// category picker closes, and the Export tab is back on its issue list without the output field.
void blurTabFields(Model& m);

}  // namespace tui
