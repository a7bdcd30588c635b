// The suggestion box under the filter bar: the keys of the language while a key is being typed,
// then the values that occur among the line items that the other words let through, each with
// how many line items carry it.
#include <algorithm>
#include <unordered_map>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Candidates past this count get no row of their own; the box gives their number in a last line
// instead.
constexpr int maxRows = 8;
constexpr int firstSuggestionRow = 4;  // panel row 2 is the bar, row 3 the box's top line

struct keyHelp {
  std::string_view key;
  std::string_view description;
};
// Shown in this order, since suggestions() does not sort keys. A key added here also needs
// isFilterKey to accept it and a branch in countItem, or no values are ever offered for it.
constexpr keyHelp keySuggestions[] = {
    {"net", "what a part connects to"},
    {"val", "component value"},
    {"fp", "footprint"},
    {"st", "assigned, out of stock, dnp…"},
    {"lib", "basic / extended"},
    {"ref", "designator"},
    {"lcsc", "part code"},
};


// Candidates in the order first met, with how often each occurs.
class tally {
 public:
  // Empty values are dropped, so a line item without a code adds no blank candidate. Adding
  // "100n", "10k", "100n" leaves 100n with 2 and 10k with 1, in that order.
  void add(const std::string& v) {
    if (v.empty()) return;
    // The position is taken before the push, so it is the index the new entry is about to get.
    auto [at, fresh] = index_.try_emplace(v, static_cast<int>(list_.size()));
    if (fresh) list_.push_back({v, 0});
    ++list_[at->second].second;
  }
  // A fixed entry counted from zero.
  void fixed(const std::string& v) {
    // Give each word once: a repeat would add a second row while the index keeps pointing at the
    // first.
    index_.emplace(v, static_cast<int>(list_.size()));
    list_.push_back({v, 0});
  }
  // Words that were not fixed beforehand are ignored, which lets countItem pass on a state that
  // has no word.
  void bump(const std::string& v) {
    if (auto at = index_.find(v); at != index_.end()) ++list_[at->second].second;
  }
  const std::vector<std::pair<std::string, int>>& list() const { return list_; }

 private:
  // Maps a value to its position in list_, which is right only because entries are appended and
  // never moved or removed.
  std::unordered_map<std::string, int> index_;
  std::vector<std::pair<std::string, int>> list_;
};

// These words must match the ones valueSuggestions fixes for "st". States without a word, such as
// stateUnchecked or stateShort, give an empty string that bump finds nowhere.
std::string stateWord(ItemState s) {
  switch (s) {
    case stateUnassigned:
      return "unassigned";
    case stateOutOfStock:
      return "oos";
    case stateMismatch:
      return "mismatch";
    case statePlacement:
      return "placement";
    case statePackage:
      return "package";
    case stateExcluded:
      return "excluded";
    case stateOK:
      return "ok";
    default:
      return "";
  }
}

// Free values are added as they turn up, while "st" and "lib" only raise words fixed beforehand.
// One line item can count under several candidates, for example once for each of its designators.
void countItem(const Model& m, int i, std::string_view key, tally& t) {
  const kicad::Item& it = m.items[i];
  if (key == "fp") {
    t.add(it.Footprint);
  } else if (key == "val") {
    t.add(it.Value);
  } else if (key == "lcsc") {
    t.add(it.LCSC);
  } else if (key == "ref") {
    for (const std::string& d : it.Designators) t.add(d);
  } else if (key == "net") {
    for (const std::string& n : it.Nets) t.add(n);
  } else if (key == "st") {
    // Up to four words rise for one line item: a DNP part with an override counts under its state,
    // "dnp" and "rot".
    t.bump(stateWord(stateOf(m, i)));
    if (it.DNP) t.bump("dnp");
    if (!it.NothingToPlace.empty()) t.bump("nothing");
    if (it.HasRotOverride) t.bump("rot");
  } else if (key == "lib") {
    std::string word = libWord(itemLib(m, i));
    // libWord's "unknown" is offered as "none", the word in the fixed list.
    t.bump(word == "unknown" ? "none" : word);
  }
}

// These lists keep their given order and show words with a count of zero, instead of being ranked
// by count.
bool fixedList(std::string_view key) { return key == "st" || key == "lib"; }

// "-net:GND" is titled "net  parts": the minus and the value are dropped. Without a colon the user
// is still choosing a key.
text::Line titleOf(std::string_view word) {
  size_t colon = word.find(':');
  if (colon == std::string_view::npos) return text::Line("filter by…", boldStyle);
  std::string_view key = word.substr(0, colon);
  if (key.starts_with('-')) key.remove_prefix(1);
  text::Line l(key, boldStyle);
  l.Append("  parts", faintStyle);
  return l;
}

// The 9 cells beside a label are the two borders, a blank at each end and 5 for the count, so a
// label of 30 cells asks for 39. The result lies between 26 and 46 unless the table is narrower.
int boxWidth(const std::vector<suggestion>& list, int width) {
  int W = 26;
  for (const suggestion& s : list) W = std::max(W, text::Width(s.label) + 9);
  return std::min({W, 46, width});
}

}  // namespace

// baseFilter and acceptSuggestion cut the text at the same lastWordStart, so the word completed is
// exactly the one left out of the filter and replaced.
std::string currentWord(std::string_view text) { return std::string(text.substr(lastWordStart(text))); }

// Leaving out the word being typed keeps it from hiding its own candidates: in "st:ok val:10" the
// values offered come from the line items that pass "st:ok".
filter baseFilter(std::string_view text) {
  size_t at = lastWordStart(text);
  if (at == 0) return {};
  return parseFilter(text.substr(0, at));
}

std::vector<suggestion> valueSuggestions(const Model& m, std::string_view key, std::string_view prefix, bool negate) {
  filter base = baseFilter(m.filter.field.Value());
  tally t;
  if (key == "st") {
    for (const char* w : {"unassigned", "oos", "mismatch", "placement", "package", "ok", "excluded", "dnp", "nothing", "rot"})
      t.fixed(w);
  } else if (key == "lib") {
    for (const char* w : {"basic", "preferred", "extended", "none"}) t.fixed(w);
  }
  // Counting goes over m.items, so it does not depend on the rows the table happens to show.
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    if (passes(m, i, base)) countItem(m, i, key, t);
  std::string lead = (negate ? "-" : "") + std::string(key) + ":";
  std::vector<suggestion> out;
  // The inserted text is quoted where needed, while the label keeps the bare value for display and
  // sorting.
  for (const auto& [value, count] : t.list())
    if (fieldMatch(key, value, prefix)) out.push_back({lead + quotedValue(value), value, count});
  if (fixedList(key)) return out;
  std::vector<std::pair<std::string, suggestion>> keyed;
  keyed.reserve(out.size());
  // The lowered copy is made before the pair's constructor moves s, so the label is still whole
  // when it is read. Lowering once here spares the sort from doing it on each comparison.
  for (suggestion& s : out) keyed.emplace_back(base::ToLower(s.label), std::move(s));
  // Most frequent first, then by name without regard to case: GND 12, VCC 5, 3V3 5 come out as
  // GND, 3V3, VCC. "GND" and "gnd" with equal counts keep the order in which they were met.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.count != b.second.count) return a.second.count > b.second.count;
    return a.first < b.first;
  });
  out.clear();
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

// A known key before a colon switches from offering keys to offering values: "-NET:g" becomes key
// "net", prefix "g" and negate set. The minus is put back on whatever is offered.
std::vector<suggestion> suggestions(const Model& m) {
  std::string word = currentWord(m.filter.field.Value());
  bool negate = word.starts_with('-');
  if (negate) word.erase(0, 1);
  if (size_t colon = word.find(':'); colon != std::string::npos) {
    std::string key = base::ToLower(std::string_view(word).substr(0, colon));
    if (isFilterKey(key))
      return valueSuggestions(m, key, base::ToLower(unquoted(std::string_view(word).substr(colon + 1))), negate);
  }
  // A word with an unknown key still has its colon here, so it is the start of no key and the list
  // comes out empty.
  std::string typed = base::ToLower(word);
  std::vector<suggestion> out;
  for (const keyHelp& k : keySuggestions) {
    if (!k.key.starts_with(typed)) continue;
    std::string value = (negate ? "-" : "") + std::string(k.key) + ":";
    // The count of -1 marks a key, for which suggestBox prints no number.
    out.push_back({value, std::string(k.key) + ":  " + std::string(k.description), -1});
  }
  return out;
}

// Replaces only the word being typed and then applies the whole text as if it had been typed.
void acceptSuggestion(Model& m) {
  std::vector<suggestion> list = suggestions(m);
  if (list.empty()) return;
  // The list may have shrunk since sug was set, so the index is brought back into range.
  const suggestion& s = list[std::clamp(m.filter.sug, 0, static_cast<int>(list.size()) - 1)];
  std::string text = m.filter.field.Value();
  std::string next = text.substr(0, lastWordStart(text)) + s.value;
  // After a key the next thing typed is its value, so "st:ok ne" becomes "st:ok net:" without a
  // blank; after a value the blank ends the word.
  if (!s.value.ends_with(':')) next += " ";
  m.filter.field.SetValue(next);
  applyFilterText(m);
}

text::Block suggestBox(const Model& m, int width) {
  if (!m.filter.open) return {};
  std::vector<suggestion> list = suggestions(m);
  if (list.empty()) return {};
  int W = boxWidth(list, width);
  int inner = W - 2;
  // A label gets W - 9 cells, which is inner - 7, so from 7 down there would be no room for one.
  if (inner <= 7) return {};
  int n = static_cast<int>(list.size());
  int rows = std::min(n, maxRows);
  int hidden = n - rows;
  // The highlight stays on a row that is drawn, even when more candidates exist.
  int sel = std::clamp(m.filter.sug, 0, rows - 1);

  text::Block out;
  text::Line title = titleOf(currentWord(m.filter.field.Value()));
  text::Line top("╭ ", ruleStyle);
  top += title;
  top.Append(" ", ruleStyle);
  // The 4 cells are the corner and blank on the left and the blank and corner on the right: W = 26
  // with "filter by…" leaves 12 dashes.
  top += text::Repeat("─", std::max(0, W - title.Width() - 4), ruleStyle);
  top.Append("╮", ruleStyle);
  out.push_back(padRender(top, width));

  // Padding out to the table's width makes each line replace the whole table line beneath it, with
  // no remains beside the box.
  auto framed = [&](const text::Line& body) {
    text::Line l("│", ruleStyle);
    l += padRender(body, inner);
    l.Append("│", ruleStyle);
    return padRender(l, width);
  };
  for (int r = 0; r < rows; ++r) {
    const suggestion& s = list[r];
    // Adds up to inner: a blank, W - 9 for the label, 5 for the count and a blank make W - 2.
    std::string row = " " + pad(s.label, W - 9) + padRight(s.count < 0 ? "" : base::Sprintf("%d", s.count), 5) + " ";
    text::Style style = r == sel ? selectedRowStyle : s.count == 0 ? faintStyle : dimStyle;
    out.push_back(framed(text::Line(r == sel ? pad(row, inner) : row, style)));
  }
  if (hidden > 0) out.push_back(framed(text::Line(base::Sprintf("  +%d more — keep typing", hidden), faintStyle)));
  text::Line bottom("╰", ruleStyle);
  bottom += text::Repeat("─", W - 2, ruleStyle);
  bottom.Append("╯", ruleStyle);
  out.push_back(padRender(bottom, width));
  return out;
}

// Works out the clickable rows from the same box tableBlock draws, at the same width. With 11
// candidates the box has 11 lines: taking off two borders and the "+3 more" line leaves 8 rows.
clickBand suggestClickRows(const Model& m) {
  clickBand band;
  band.first = firstSuggestionRow;
  if (m.mode != modeTable) return band;
  text::Block box = suggestBox(m, layoutOf(m).tableW);
  if (box.empty()) return band;
  int rows = static_cast<int>(box.size()) - 2;
  if (static_cast<int>(suggestions(m).size()) > maxRows) --rows;
  // The table draws the box from its second line up to its last line but one; rows beyond are cut.
  int drawnRows = m.contentH() - 3;
  band.rows = std::clamp(rows, 0, std::max(drawnRows, 0));
  return band;
}

// False means the click hit no suggestion and nothing was changed. Otherwise the row's distance
// from the first one is its index: y = 6 accepts the third suggestion.
bool clickSuggestion(Model& m, const mouseEvent& ev) {
  clickBand band = suggestClickRows(m);
  if (ev.y < band.first || ev.y >= band.first + band.rows) return false;
  m.filter.sug = ev.y - band.first;
  acceptSuggestion(m);
  return true;
}

}  // namespace tui
