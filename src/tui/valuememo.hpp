#pragma once
// Whether a line item's value agrees with its part's text, remembered per pair of texts. Every
// frame judges every line item several times (tab bar, bottom bar, overview) and the value
// reader is far slower than a look-up, so answers are kept for the event thread.
#include <string_view>

namespace tui {

bool valueMatches(std::string_view designText, std::string_view partText);

}  // namespace tui
