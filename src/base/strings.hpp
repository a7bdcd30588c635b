#pragma once
// Small text helpers shared by every reader.
#include <string>
#include <string_view>
#include <vector>

namespace base {

bool IsSpace(char c);  // space, tab, line feed, carriage return, vertical tab, form feed
std::string_view TrimSpace(std::string_view s);
std::string ToLower(std::string_view s);  // ASCII letters only
std::vector<std::string> Split(std::string_view s, char sep);
// The runs of non-white-space characters, in order.
std::vector<std::string_view> Fields(std::string_view s);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
bool ContainsFold(std::string_view haystack, std::string_view needle);  // ASCII case-insensitive
// ToLower(a) < ToLower(b), without making either: sorts call it for every comparison.
bool LessFold(std::string_view a, std::string_view b);

}  // namespace base
