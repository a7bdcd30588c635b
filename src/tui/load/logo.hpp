#pragma once
// The banner of the Load view: "taldrun" in shadowed block letters.
#include "text/line.hpp"

namespace tui {

text::Block logo();

}  // namespace tui
