#include "kicad/dnp.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"

namespace kicad {

namespace {

// Lower case, with blanks, "-" and "_" read as one blank between words and none at the ends, so
// "Not_Fitted", "not  fitted" and "Do-Not-Populate" read alike.
std::string words(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char ch : base::TrimSpace(text)) {
    if (ch == ' ' || ch == '\t' || ch == '-' || ch == '_') {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  }
  return out;
}

bool oneOf(const std::string& w, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

}  // namespace

std::string dnpField(std::string_view name, std::string_view text) {
  if (!oneOf(words(name), {"dnp", "do not populate"})) return {};
  if (!oneOf(words(text), {"1", "t", "true", "yes", "dnp"})) return {};
  return base::Sprintf("field %s=%s", base::TrimSpace(name), base::TrimSpace(text));
}

std::string dnpValue(std::string_view value) {
  if (!oneOf(words(value), {"dnp", "dni", "nf", "no fit", "not fitted"})) return {};
  return base::Sprintf("value %s", base::TrimSpace(value));
}

}  // namespace kicad
