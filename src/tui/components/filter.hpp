#pragma once
// The table filter language: words that are bare or key:value, each negatable with "-", parsed
// into terms and matched against line items; and the suggestion box that offers keys and the
// values that occur among the line items.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tui/app/model.hpp"
#include "tui/app/views.hpp"

namespace tui {

// The keys of the language, in the order of the bar's "try" hint.
inline constexpr std::array<std::string_view, 7> filterKeys = {"net", "ref", "val", "fp", "lcsc", "lib", "st"};
bool isFilterKey(std::string_view key);

// The words of a filter text: split at blanks outside double quotes, each as typed, quotes kept.
std::vector<std::string_view> filterWords(std::string_view text);
// Where the last word begins: after the last blank outside double quotes (0 when there is none).
size_t lastWordStart(std::string_view text);
// A word or value with its double quotes taken out: net:"/Power Part/DSG_G" reads net:/Power Part/DSG_G.
std::string unquoted(std::string_view word);
// A value as a filter word carries it: in double quotes when it holds a blank.
std::string quotedValue(std::string_view value);

// The whole filter text parsed into terms and unknown keys; a value with blanks is typed in
// double quotes (net names of hierarchical sheets hold them).
filter parseFilter(std::string_view text);
// Line item i passes every term (a negated term must not match).
bool passes(const Model& m, int i, const filter& f);

// Matching helpers; `want` is lower-case.
bool isTokenSep(std::string_view text, size_t at, size_t& width);
bool tokenPrefix(std::string_view text, std::string_view want);
bool contains(std::string_view text, std::string_view want);
// Token prefix for "ref", "val" and "lcsc", substring for every other key; an empty want matches.
bool fieldMatch(std::string_view key, std::string_view text, std::string_view want);
// "basic", "preferred", "extended" or "unknown".
std::string libWord(part::LibKind lib);
// The library class of item i's part; unknown without a code.
part::LibKind itemLib(const Model& m, int i);
bool hitLib(part::LibKind lib, std::string_view want);
bool hitState(const Model& m, int i, std::string_view want);

// Closes the bar keeping the filter, and puts the table back at its first row.
void handBackFromFilter(Model& m);
// The filter text changed: parse it, highlight the first suggestion, re-filter from the top.
void applyFilterText(Model& m);

// One entry of the suggestion box.
struct suggestion {
  std::string value;  // replaces the current word when accepted
  std::string label;
  int count = -1;     // line items carrying the value; -1 for a key
};

// The word being typed: the text after the last space or tab.
std::string currentWord(std::string_view text);
// The other words parsed: the filter the value suggestions are counted under.
filter baseFilter(std::string_view text);
std::vector<suggestion> suggestions(const Model& m);
std::vector<suggestion> valueSuggestions(const Model& m, std::string_view key, std::string_view prefix, bool negate);
// Puts the highlighted suggestion into the field and re-filters; nothing without suggestions.
void acceptSuggestion(Model& m);

// The screen rows of the box's suggestion rows: the first and how many; 0 rows without a box.
struct clickBand {
  int first = 4;
  int rows = 0;
};
clickBand suggestClickRows(const Model& m);

}  // namespace tui
