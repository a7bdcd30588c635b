// Category pairs: from parts, deduplicated, merged, and turned into search keywords.
#include <re2/re2.h>

#include <algorithm>
#include <set>

#include "base/strings.hpp"
#include "taxonomy/taxonomy.hpp"

namespace taxonomy {

// A part without a leaf category yields nothing. A blank parent becomes "other", which Harvest
// leaves out when it searches by parent.
std::optional<Cat> catOf(const part::Part& p) {
  std::string leaf(base::TrimSpace(p.Category));
  if (leaf.empty()) return std::nullopt;
  std::string parent(base::TrimSpace(p.ParentCat));
  return Cat{parent.empty() ? "other" : parent, leaf};
}

std::vector<Cat> dedupe(std::vector<Cat> list) {
  // Sorting comes first because unique removes only neighbouring duplicates.
  std::sort(list.begin(), list.end(), [](const Cat& a, const Cat& b) {
    return a.Parent != b.Parent ? a.Parent < b.Parent : a.Leaf < b.Leaf;
  });
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

std::vector<Cat> FromParts(const std::vector<part::Part>& parts) {
  std::vector<Cat> out;
  for (const part::Part& p : parts)
    if (auto c = catOf(p)) out.push_back(std::move(*c));
  return dedupe(std::move(out));
}

std::vector<Cat> Merge(const std::vector<Cat>& a, const std::vector<Cat>& b) {
  std::vector<Cat> all = a;
  all.insert(all.end(), b.begin(), b.end());
  return dedupe(std::move(all));
}

std::string Keyword(std::string_view category) {
  static const RE2 groups(R"(\s*\([^)]*\))");
  std::string s(category);
  RE2::GlobalReplace(&s, groups, "");
  // Drops the qualifier after a spaced dash: "Chip Resistor - Surface Mount" becomes "Chip
  // Resistor". A dash at the very start is left, since cutting there would empty the name.
  if (size_t dash = s.find(" - "); dash != std::string::npos && dash > 0) s.resize(dash);
  // "SMD/SMT" must come before its halves, or removing those would leave a stray slash.
  for (std::string_view word : {"SMD/SMT", "SMD", "SMT", "Surface Mount"})
    for (size_t at; (at = s.find(word)) != std::string::npos;) s.erase(at, word.size());
  std::string out;
  // Closes the gaps the removals left: runs of blanks become one space and leading ones vanish.
  for (char c : s) {
    if (base::IsSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  // A name made up only of removed words, such as "SMD", is searched as it stands rather than as
  // an empty keyword.
  if (out.empty()) return std::string(base::TrimSpace(category));
  return out;
}

}  // namespace taxonomy
