#pragma once
// Text as Unicode code points, for editors and cutters that count characters rather than bytes.
// Bytes that are not UTF-8 become U+FFFD, so any input decodes.
#include <string>
#include <string_view>
#include <vector>

namespace tui {

std::vector<char32_t> toRunes(std::string_view s);
std::string fromRunes(const std::vector<char32_t>& runes, size_t from = 0, size_t to = std::string::npos);
void appendRune(std::string& out, char32_t r);

}  // namespace tui
