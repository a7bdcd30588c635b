// The table filter: parsing the one-line query, matching line items against its terms, the bar
// at the top of the table and the keys typed into it.
#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Tells a mistyped key from a value that happens to hold a colon: "foo:1" is reported as unknown,
// but "10k:1" stays an ordinary bare term because of its digits.
bool isLowerWord(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isTokenKey(std::string_view key) { return key == "ref" || key == "val" || key == "lcsc"; }

bool anyOf(const std::vector<std::string>& texts, std::string_view key, std::string_view want) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return fieldMatch(key, t, want); });
}

text::Line barLeft(const Model& m) {
  if (m.filter.open) {
    text::Line l("▸ ", boldStyle);
    l.Append("/", boldStyle);
    l.Append(" ");
    l += m.filter.field.View();
    return l;
  }
  text::Line l("  ");
  l.Append("/", faintStyle);
  l.Append(" ");
  l.Append(m.filter.f.raw, dimStyle);
  l.Append("   tab edit · esc clear", faintStyle);
  return l;
}

text::Line barRight(const Model& m) {
  const filter& f = m.filter.f;
  // Unknown keys come before the counts, because their words were dropped from the filter and the
  // count alone would not show that.
  if (!f.unknown.empty()) {
    std::vector<std::string> keys(filterKeys.begin(), filterKeys.end());
    text::Line l("unknown: " + base::Join(f.unknown, " "), badStyle);
    l.Append("  try " + base::Join(keys, " "), faintStyle);
    return l;
  }
  if (f.active() && m.view.empty()) return text::Line("nothing matches", badStyle);
  return text::Line(base::Sprintf("%d of %d", static_cast<int>(m.view.size()), static_cast<int>(m.items.size())),
                    dimStyle);
}

}  // namespace

bool isFilterKey(std::string_view key) {
  return std::find(filterKeys.begin(), filterKeys.end(), key) != filterKeys.end();
}

// The loop runs one step past the end so that the last word is closed too, even inside an
// unfinished quote. For example, net:"/A B" 10k gives two words, net:"/A B" and 10k. The words are
// views into the text, which must outlive them.
std::vector<std::string_view> filterWords(std::string_view text) {
  std::vector<std::string_view> words;
  bool quoted = false;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i <= text.size(); ++i) {
    bool blank = i == text.size() || (!quoted && (text[i] == ' ' || text[i] == '\t'));
    if (blank) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      continue;
    }
    if (start == std::string_view::npos) start = i;
    if (text[i] == '"') quoted = !quoted;
  }
  return words;
}

// Follows the same quote rule as filterWords. "ref:R1 va" gives 7, the start of "va"; a text
// ending in an unquoted blank gives its own size, which means an empty last word.
size_t lastWordStart(std::string_view text) {
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    else if (!quoted && (text[i] == ' ' || text[i] == '\t')) start = i + 1;
  }
  return start;
}

std::string unquoted(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word)
    if (c != '"') out += c;
  return out;
}

// The quotes keep filterWords from splitting the value, and unquoted takes them out again when the
// word is parsed.
std::string quotedValue(std::string_view value) {
  if (value.find_first_of(" \t") == std::string_view::npos) return std::string(value);
  return '"' + std::string(value) + '"';
}

filter parseFilter(std::string_view text) {
  filter f;
  f.raw = std::string(base::TrimSpace(text));
  // The words point into f.raw, so it must not change during this loop.
  for (std::string_view typed : filterWords(f.raw)) {
    // Quotes only hold blanks together, so they go before the "-" and the key are read.
    std::string bare = unquoted(typed);
    std::string_view word = bare;
    bool negate = false;
    if (word.starts_with('-')) {
      negate = true;
      word.remove_prefix(1);
    }
    // A lone "-" is a negation still being typed and adds no term.
    if (word.empty()) continue;
    // Starts as a bare term with an empty key; a known key before the first colon replaces it.
    // "-lib:Basic" becomes key "lib", want "basic", negated.
    filterTerm t{"", base::ToLower(word), negate};
    if (size_t colon = word.find(':'); colon != std::string_view::npos) {
      std::string key = base::ToLower(word.substr(0, colon));
      if (isFilterKey(key)) {
        t = {key, base::ToLower(word.substr(colon + 1)), negate};
      } else if (isLowerWord(key)) {
        // The word is left out of the terms, so a mistyped key hides no rows and is only named in
        // the bar.
        f.unknown.push_back(key);
        continue;
      }
    }
    // A key without a value yet, such as "net:", adds no term, so the table stays unfiltered by it
    // while the value is typed.
    if (!t.want.empty()) f.terms.push_back(std::move(t));
  }
  return f;
}

// `at` must lie inside the text. `width` is in bytes, because "±" takes more than one in UTF-8 and
// the caller must step over all of it.
bool isTokenSep(std::string_view text, size_t at, size_t& width) {
  width = 1;
  switch (text[at]) {
    case '\t':
    case ' ':
    case '%':
    case '(':
    case ')':
    case ',':
    case '/':
    case ';':
    case '[':
    case ']':
    case '~':
      return true;
    default:
      break;
  }
  if (text.substr(at).starts_with("±")) {
    width = std::string_view("±").size();
    return true;
  }
  return false;
}

// Looks for `want` only where a token begins. In "10k ±1%" the tokens begin at "10k" and "1%", so
// "10" and "1%" match but "0k" does not. Once begun, the comparison may run on over separators, as
// the "%" here shows.
bool tokenPrefix(std::string_view text, std::string_view want) {
  // Compares case-blind in place: the text is never copied, since this runs for every line item
  // on every key.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  bool atStart = true;
  for (size_t i = 0; i < text.size();) {
    size_t w = 1;
    if (isTokenSep(text, i, w)) {
      atStart = true;
      i += w;
      continue;
    }
    // The size check keeps the comparison below inside the text.
    if (atStart && text.size() - i >= want.size()) {
      size_t k = 0;
      while (k < want.size() && lower(text[i + k]) == want[k]) ++k;
      if (k == want.size()) return true;
    }
    atStart = false;
    ++i;
  }
  return want.empty();
}

bool contains(std::string_view text, std::string_view want) { return base::ContainsFold(text, want); }

bool fieldMatch(std::string_view key, std::string_view text, std::string_view want) {
  if (want.empty()) return true;
  return isTokenKey(key) ? tokenPrefix(text, want) : contains(text, want);
}

std::string libWord(part::LibKind lib) {
  switch (lib) {
    case part::Basic:
      return "basic";
    case part::Preferred:
      return "preferred";
    case part::Extended:
      return "extended";
    default:
      return "unknown";
  }
}

part::LibKind itemLib(const Model& m, int i) { return m.items[i].LCSC.empty() ? part::Unknown : libOf(m, i); }

// Full names and short forms are compared first; "none" needs this, as it is part of no class
// name. Other words match as a part of the name, so "pre" already finds preferred parts.
bool hitLib(part::LibKind lib, std::string_view want) {
  if (want == "basic") return lib == part::Basic;
  if (want == "pref" || want == "preferred") return lib == part::Preferred;
  if (want == "ext" || want == "extended") return lib == part::Extended;
  if (want == "none" || want == "unknown") return !part::Known(lib);
  return libWord(lib).find(want) != std::string::npos;
}

// The first three words read the item's own fields, so they hold whatever state the item is in.
// The others compare with the single state that stateOf gives, so an item answers to one group of
// them at most. Words must be complete: an unfinished one matches nothing.
bool hitState(const Model& m, int i, std::string_view want) {
  const kicad::Item& it = m.items[i];
  if (want == "dnp") return it.DNP;
  if (want == "nothing") return !it.NothingToPlace.empty();
  if (want == "rot") return it.HasRotOverride;
  ItemState s = stateOf(m, i);
  if (want == "todo" || want == "unassigned") return s == stateUnassigned;
  if (want == "noasm" || want == "unplaceable") return s == stateNoAsm;
  if (want == "oos" || want == "out" || want == "nostock") return s == stateOutOfStock;
  if (want == "short" || want == "stock") return s == stateShort;
  if (want == "fp" || want == "land" || want == "footprint") return s == stateWrongFootprint;
  if (want == "placement" || want == "placed") return s == statePlacement;
  if (want == "package" || want == "pkg") return s == statePackage;
  if (want == "mismatch") return s == stateMismatch;
  if (want == "unchecked") return s == stateUnchecked;
  if (want == "ok") return s == stateOK;
  if (want == "excluded") return s == stateExcluded;
  return false;
}

// Tests one term without regard to its negation, which passes applies.
bool hit(const Model& m, int i, const filterTerm& t) {
  if (i < 0 || i >= static_cast<int>(m.items.size())) return false;
  const kicad::Item& it = m.items[i];
  const std::string& k = t.key;
  if (k == "ref") return anyOf(it.Designators, k, t.want) || fieldMatch(k, it.ID(), t.want);
  if (k == "val") return fieldMatch(k, it.Value, t.want);
  if (k == "fp") return fieldMatch(k, it.Footprint, t.want);
  if (k == "lcsc") return fieldMatch(k, it.LCSC, t.want);
  if (k == "net") return anyOf(it.Nets, k, t.want);
  if (k == "lib") return hitLib(itemLib(m, i), t.want);
  if (k == "st") return hitState(m, i, t.want);
  // A bare term has an empty key and ends here: it may begin a token of the ID, a designator or
  // the value, or stand anywhere in the footprint.
  return tokenPrefix(it.ID(), t.want) || std::any_of(it.Designators.begin(), it.Designators.end(),
                                                     [&](const std::string& d) { return tokenPrefix(d, t.want); }) ||
         tokenPrefix(it.Value, t.want) || contains(it.Footprint, t.want);
}

// Terms are joined by "and", and a filter without terms passes everything. With "ref:R -val:10k",
// a 10k resistor R1 hits both terms and is out, because the second is negated.
bool passes(const Model& m, int i, const filter& f) {
  return std::all_of(f.terms.begin(), f.terms.end(), [&](const filterTerm& t) { return hit(m, i, t) != t.negate; });
}

bool filterBarVisible(const Model& m) { return m.filter.open || m.filter.f.active(); }

// Without `clear` the parsed filter stays in force and the rows stay as they are. With it, the
// terms must be emptied before reindex runs.
void closeFilter(Model& m, bool clear) {
  m.filter.open = false;
  m.filter.field.Blur();
  if (!clear) return;
  m.filter.field.SetValue("");
  m.filter.f = {};
  reindex(m);
}

void handBackFromFilter(Model& m) {
  closeFilter(m, false);
  m.cursor = 0;
  m.top = 0;
  clampScroll(m);
}

void applyFilterText(Model& m) {
  m.filter.f = parseFilter(m.filter.field.Value());
  // The new text may offer fewer suggestions, so the old highlight could lie past their end.
  m.filter.sug = 0;
  m.cursor = 0;
  m.top = 0;
  reindex(m);
}

Cmd updateFilterKey(Model& m, const term::KeyMsg& key) {
  const std::string& k = key.Name;
  int n = static_cast<int>(suggestions(m).size());
  // The highlight moves among the first eight suggestions at most and wraps: with eight, up from 0
  // gives 7. The n > 0 checks also prevent a remainder by zero.
  int shown = std::min(n, 8);
  if (k == "up" || k == "ctrl+p") {
    if (n > 0) m.filter.sug = (m.filter.sug - 1 + shown) % shown;
  } else if (k == "down" || k == "ctrl+n") {
    if (n > 0) m.filter.sug = (m.filter.sug + 1) % shown;
  } else if (k == "tab" || k == "shift+tab") {
    if (n > 0) {
      acceptSuggestion(m);
    } else {
      handBackFromFilter(m);
    }
  } else if (k == "enter") {
    handBackFromFilter(m);
  } else if (k == "esc") {
    closeFilter(m, true);
  } else {
    // Only a changed text filters again; a key that leaves it as it was must not send the table
    // back to its first row.
    std::string before = m.filter.field.Value();
    m.filter.field.Update(key.Name, key.Text);
    if (m.filter.field.Value() != before) applyFilterText(m);
  }
  return {};
}

text::Line filterBar(const Model& m, int width) {
  text::Line left = barLeft(m);
  text::Line right = barRight(m);
  text::Line line = left;
  // The gap pushes the count to the right edge: width 80 with sides of 30 and 12 leaves 38 blanks.
  // At least one remains when the sides do not fit, and the line is then wider than `width`.
  line += text::Blanks(std::max(1, width - left.Width() - right.Width()));
  line += right;
  return line;
}

}  // namespace tui
