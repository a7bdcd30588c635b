/*
 * Finds a catalog part for one line item and writes its code back to the item. openSearch seeds
 * the search state from the item and raises a token; searchCmd does the look-up as a task, and
 * updateSearch drops an answer whose token is no longer current. Typing is held back by a debounce
 * counter that works the same way. Filters leave the stored results alone: filtered() derives the
 * visible list again on each call, and the cursor, mouse, assignment and drawing index that list,
 * not the results.
 */
#include "tui/search/search.hpp"

#include <re2/re2.h>

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/app/app.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/opener.hpp"
#include "tui/app/views.hpp"
#include "tui/background/records.hpp"
#include "tui/components/undo.hpp"
#include "tui/widgets/parttable.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/pricing.hpp"
#include "webjson/client.hpp"

namespace tui {

using namespace std::chrono_literals;

namespace {

// Goes with the five lines viewSearch puts above the results (item, field, status, column head,
// rule). Adding or dropping one there without changing this makes clicks land on the wrong part.
constexpr int kFirstResultRow = 7;  // screen row of the first result
constexpr int kTableLeft = 2;       // screen column where rows start

// A size counts only as a name part of its own: the "0402" of R_Array_Concave_4x0402 is the
// size of each of four resistors, and the "1210" inside 434121025816 is no size at all.
const RE2& packagePattern() {
  // The size must have a separator or the end of the text on both sides, and the group captures it
  // without them. In C_0402_1005Metric the match is "_0402_", giving "0402"; in 4x0402 the "x" is
  // no separator, so nothing matches.
  static const RE2 re(R"((?:^|[_:(\- ])(01005|0201|0402|0603|0805|1206|1210|2010|2512)(?:$|[_)\- ]))");
  return re;
}

// Arrays and networks hold several parts in one body: no single-chip package names them.
const RE2& arrayPattern() {
  // The case flag covers all three alternatives. "rn" needs a digit after it and the start, ":" or
  // "_" before it, so the letters inside a longer word do not count as a network.
  static const RE2 re(R"((?i)array|network|(?:^|[:_])rn\d)");
  return re;
}


// Rebuilds the column layout for mouse hits. It must give the same columns as the layout
// viewSearch draws, or a click is matched to the wrong one.
resultCols searchCols(const Model& m) { return resultColsFor(std::max(m.contentW(), 24), m.srcHasLibrary()); }

// Raising the token makes the answer to any search still running stale, so the latest one started
// is the one shown.
Cmd startSearch(Model& m, const std::string& query) {
  m.search.loading = true;
  ++m.search.token;
  return searchCmd(m.srcHandle(), m.search.token, query, m.search.basicOnly);
}

// The cursor counts rows of the filtered list. The pointer leads into m.search.results and dies
// when they are replaced; it is null when the list is empty.
const part::Part* underCursor(const Model& m) {
  std::vector<const part::Part*> shown = m.search.filtered();
  int c = m.search.cursor;
  return c >= 0 && c < static_cast<int>(shown.size()) ? shown[c] : nullptr;
}

void step(Model& m, int delta) {
  moveCursor(m.search, delta, static_cast<int>(m.search.filtered().size()), searchRows(m));
}

}  // namespace

// Arrays are ruled out first because their names can also hold a free-standing size: R_Array_0603
// would otherwise pass as a single 0603 chip.
std::string packageOf(const std::string& footprint) {
  std::string pkg;
  if (RE2::PartialMatch(footprint, arrayPattern())) return pkg;
  RE2::PartialMatch(footprint, packagePattern(), &pkg);
  return pkg;
}

// The identifier supplies the kind the value is read under, for texts that do not state one. Text
// that yields no value is searched as written, minus the outer blanks.
std::string searchKeyword(const kicad::Item& item) {
  value::Parsed v = value::ExtractValueAs(item.Value, value::ImpliedKind(item.ID()));
  if (v.Found) return value::Format(v.Kind, v.Magnitude);
  return std::string(base::TrimSpace(item.Value));
}

// Cuts at the first digit, so an identifier without digits comes back whole and one that starts
// with a digit gives an empty prefix.
std::string refPrefix(const kicad::Item& item) {
  std::string id = item.ID();
  size_t n = 0;
  while (n < id.size() && !(id[n] >= '0' && id[n] <= '9')) ++n;
  return id.substr(0, n);
}

value::Kind deriveKind(const std::string& text, const std::string& prefix) {
  value::Parsed v = value::ExtractValue(text);
  if (v.Found) return v.Kind;
  return value::ImpliedKind(prefix);
}

// Prepares the state for a new item but sends nothing: loading is already set, so the caller must
// start the search itself or the screen keeps waiting. The package and type filters switch on just
// when the item names a package or a kind; inStockOnly and basicOnly are not set here.
void searchState::begin(const std::string& query, const std::string& footprint, const std::string& itemValue,
                        const std::string& prefix) {
  field.SetValue(query);
  field.Focus();
  clearResults(*this);
  loading = true;
  pkg = packageOf(footprint);
  pkgOnly = !pkg.empty();
  kind = deriveKind(itemValue, prefix);
  typeOnly = kind != value::None;
  // Read with the prefix as a hint, this is the value filtered() ranks by, whereas kind is what it
  // filters by.
  want = value::ExtractValueAs(itemValue, value::ImpliedKind(prefix));
}

// Filters first, then ranks. The pointers refer to elements of results and hold until that vector
// changes.
std::vector<const part::Part*> searchState::filtered() const {
  std::vector<const part::Part*> out;
  for (const part::Part& p : results) {
    if (inStockOnly && p.Stock < 1) continue;
    // Compares the whole package text without regard to case, so a part whose package merely
    // contains the size is dropped.
    if (pkgOnly && !pkg.empty() && base::ToLower(base::TrimSpace(p.Package)) != base::ToLower(pkg)) continue;
    if (typeOnly && kind != value::None) {
      // A part is dropped when its description states another kind. One whose description yields
      // no value stays, since nothing speaks against it.
      value::Parsed v = value::ExtractValue(p.Description());
      if (v.Found && v.Kind != kind) continue;
    }
    out.push_back(&p);
  }
  // Without a readable wanted value there is nothing to rank by, and the source's own order
  // stands.
  if (!want.Found) return out;
  auto exact = [this](const part::Part* p) {
    value::Parsed v = value::ExtractValue(p->Description());
    return v.Found && value::Equal(v.Kind, want.Kind, v.Magnitude, want.Magnitude);
  };
  // The cursor starts on the first row, where enter assigns: a part of the value asked for that
  // can be bought, then those of that value out of stock, then the rest.
  auto outOfStock = std::stable_partition(out.begin(), out.end(),
                                          [&](const part::Part* p) { return exact(p) && p->InStock(); });
  // Sorts what the first pass left behind. With A (other value), B (exact, out of stock), C
  // (exact, in stock), the first pass gives C A B and this one C B A. Both are stable, so the
  // source's order survives within each group.
  std::stable_partition(outOfStock, out.end(), exact);
  return out;
}

// The task holds its own copies and a share of the source, so switching sources while it runs
// cannot destroy the provider under it.
Cmd searchCmd(std::shared_ptr<part::Provider> source, int token, const std::string& query, bool basicOnly) {
  return term::Task<Msg>([source, token, query, basicOnly]() -> Msg {
    // A missing source is answered with a message like any failure, so updateSearch can end the
    // loading state.
    if (!source) return searchDoneMsg{token, {}, base::Error("no parts source configured")};
    // Must be a named variable: a temporary would be gone before Search runs.
    webjson::Interactive first;
    auto r = source->Search(part::Query{query, 0, 100, basicOnly});
    if (!r) return searchDoneMsg{token, {}, r.error()};
    return searchDoneMsg{token, std::move(*r), std::nullopt};
  });
}

// A row of the table is mapped through m.view to an index into m.items. Both steps are checked,
// and a bad row leaves the mode unchanged.
Cmd openSearch(Model& m, int row) {
  if (row < 0 || row >= static_cast<int>(m.view.size())) return {};
  int i = m.view[row];
  if (i < 0 || i >= static_cast<int>(m.items.size())) return {};
  m.cursor = row;
  m.mode = modeSearch;
  const kicad::Item& item = m.items[i];
  std::string query = searchKeyword(item);
  m.search.begin(query, item.Footprint, item.Value, refPrefix(item));
  // begin has already set loading, so the token is all that is left to advance before sending.
  ++m.search.token;
  return searchCmd(m.srcHandle(), m.search.token, query, m.search.basicOnly);
}

// The five lines above the results are taken off the content height: 30 gives 25 rows, and a
// height of 5 or less still gives one.
int searchRows(const Model& m) { return std::max(1, m.contentH() - 5); }

void clampSearch(Model& m, int rows) { clampList(m.search, static_cast<int>(m.search.filtered().size()), rows); }

namespace {

// Searches for what the field holds; with nothing typed there is nothing to show.
Cmd searchTyped(Model& m) {
  std::string q(base::TrimSpace(m.search.field.Value()));
  if (q.empty()) {
    clearResults(m.search);
    return {};
  }
  return startSearch(m, q);
}

}  // namespace

// Skips the debounce, for changes made by a key press rather than by typing.
Cmd research(Model& m) {
  m.search.cursor = m.search.top = 0;
  return searchTyped(m);
}

// Three quick edits leave ticks 1, 2 and 3 pending while the counter stands at 3, so the first two
// return here and one search goes out.
Cmd updateSearchDebounce(Model& m, const searchDebounceMsg& msg) {
  if (msg.seq != m.search.debounce) return {};
  return searchTyped(m);
}

Cmd updateSearch(Model& m, const searchDoneMsg& msg) {
  // Tested before loading is cleared: a stale answer must not stop the spinner of the search that
  // replaced it.
  if (msg.token != m.search.token) return {};
  m.search.loading = false;
  if (msg.err) {
    m.err = "search: " + msg.err->Message();
    searchFailed(m.search, msg.err->Message());
    return {};
  }
  m.err.clear();
  m.search.failed.clear();
  m.search.answered = std::string(base::TrimSpace(m.search.field.Value()));
  m.search.results = msg.res.Items;
  m.search.total = msg.res.Total;
  m.search.dropped = msg.res.Dropped;
  m.search.cursor = m.search.top = 0;
  return {};
}

// The basic flag is part of the query sent to the source, hence the new search. The other three
// just change what filtered() lets through.
Cmd toggleSearchFilter(Model& m, const std::string& name) {
  if (name == "basic") {
    if (!m.offerBasic()) return {};
    m.search.basicOnly = !m.search.basicOnly;
    return research(m);
  }
  if (name == "pkg") m.search.pkgOnly = !m.search.pkgOnly;
  if (name == "type") m.search.typeOnly = !m.search.typeOnly;
  if (name == "stock") m.search.inStockOnly = !m.search.inStockOnly;
  // The same index would now point at a different part, so the cursor goes back to the best match.
  m.search.cursor = m.search.top = 0;
  return {};
}

Cmd switchSource(Model& m) {
  if (!m.cycleSrc()) return {};
  // Has to come before research, which sends this flag along with the query.
  if (!m.srcHasBasic()) m.search.basicOnly = false;
  // The old source's parts go at once, so none of them can be assigned while the new search runs.
  clearResults(m.search);
  return research(m);
}

// With no part under the cursor the screen stays open. Otherwise it closes, even if the selected
// line item is out of range.
void assignSelected(Model& m) {
  const part::Part* p = underCursor(m);
  if (!p) return;
  // A copy, because p points into the search results and the part has to live on in m.assigned.
  part::Part chosen = *p;
  int i = m.sel();
  if (i >= 0 && i < static_cast<int>(m.items.size())) {
    // Taken before the code changes, as recordEdit needs the state to go back to.
    itemSnap before = snapOf(m, i);
    m.items[i].LCSC = chosen.Code;
    // assigned runs parallel to items and may still be shorter.
    if (m.assigned.size() < m.items.size()) m.assigned.resize(m.items.size());
    m.status = base::Sprintf("%s ← %s  %s", m.items[i].ID(), chosen.Code, chosen.MPN);
    m.flash = m.status;  // with a design loaded the bottom bar shows its summary, not the status
    // Comes after the status text, which still reads the fields this move empties.
    m.assigned[i] = std::move(chosen);
    recordEdit(m, i, before);
  }
  m.search.field.Blur();
  m.mode = modeTable;
}

// Keys are tried in three stages: those that work with or without the field focused, then text
// input while it is focused, then single letters as commands. A letter placed before the focus
// test could no longer be typed.
Cmd updateSearchKey(Model& m, const term::KeyMsg& key) {
  const std::string& k = key.Name;
  searchState& s = m.search;
  if (k == "up" || k == "ctrl+p") {
    // Leaving the field lets the letters that follow act as commands on the list.
    s.field.Blur();
    step(m, -1);
    return {};
  }
  if (k == "down" || k == "ctrl+n") {
    s.field.Blur();
    step(m, +1);
    return {};
  }
  if (k == "esc") {
    s.field.Blur();
    m.mode = modeTable;
    return {};
  }
  if (k == "tab" || k == "shift+tab") {
    if (s.field.Focused()) s.field.Blur();
    else s.field.Focus();
    return {};
  }
  if (k == "enter") {
    assignSelected(m);
    return asmCmds(m);  // the new code's library entry, at once
  }
  if (k == "ctrl+s") return toggleSearchFilter(m, "stock");
  if (k == "ctrl+t") return toggleSearchFilter(m, "type");
  if (k == "ctrl+f") return toggleSearchFilter(m, "pkg");
  if (k == "ctrl+b") return toggleSearchFilter(m, "basic");
  if (k == "ctrl+o") return switchSource(m);

  if (s.field.Focused()) {
    std::string before = s.field.Value();
    s.field.Update(k, key.Text);
    // Keys that leave the text as it was start no timer and so no search.
    if (s.field.Value() == before) return {};
    // The new number outdates ticks already pending.
    int seq = ++s.debounce;
    return term::Tick<Msg>(300ms, searchDebounceMsg{seq});
  }

  // Comes before the letter commands, so a key that switches tabs wins over them.
  if (tabKeyResult t = tabSwitchKey(m, k); t.handled) return t.cmd;
  int n = static_cast<int>(s.filtered().size());
  if (k == "o") return switchSource(m);
  if (k == "s") return toggleSearchFilter(m, "stock");
  if (k == "t") return toggleSearchFilter(m, "type");
  if (k == "f") return toggleSearchFilter(m, "pkg");
  if (k == "b") return toggleSearchFilter(m, "basic");
  if (k == "g" || k == "home") cursorHome(s, n, searchRows(m));
  if (k == "G" || k == "end") cursorEnd(s, n, searchRows(m));
  if (k == "i" || k == "/") s.field.Focus();
  if (k == "d") m.flash = openDatasheetOf(underCursor(m));
  return {};
}

// The first click on a row moves the cursor there and a click on the row already under the cursor
// assigns it, with no time limit between the two.
Cmd mouseSearch(Model& m, const mouseEvent& ev) {
  if (ev.wheel) {
    step(m, ev.button == term::MouseButton::WheelUp ? -1 : +1);
    return {};
  }
  if (!ev.click || ev.button != term::MouseButton::Left) return {};
  std::vector<const part::Part*> shown = m.search.filtered();
  int i = partAt(m.search, static_cast<int>(shown.size()), ev.y, kFirstResultRow);
  if (i < 0) return {};
  // A part without a datasheet falls through, so its sheet column behaves like the rest of the
  // row.
  if (inSheetColumn(searchCols(m), ev.x, kTableLeft) && !shown[i]->Datasheet.empty()) {
    m.search.cursor = i;
    m.flash = openDatasheetOf(shown[i]);
    return {};
  }
  if (m.search.cursor != i) {
    m.search.cursor = i;
    return {};
  }
  assignSelected(m);
  return asmCmds(m);
}

text::Line sourceChips(const Model& m) {
  if (m.srcs.size() < 2) return {};
  text::Line out;
  for (size_t i = 0; i < m.srcs.size(); ++i) {
    if (i) out.Append(" ");
    if (static_cast<int>(i) == m.srcIdx) out += padded(m.srcs[i]->Label(), chipOnStyle, chipPadding);
    else out.Append(m.srcs[i]->Label(), faintStyle);
  }
  // While a field has focus a plain "o" is text, so the hint names the control key. The parts
  // field counts too, as the chips depend on either one.
  bool typing = m.search.field.Focused() || m.parts.field.Focused();
  out.Append(typing ? "  ^o" : "  o", faintStyle);
  return out;
}

text::Line filterChips(const Model& m) {
  const searchState& s = m.search;
  std::vector<text::Line> chips;
  if (!s.pkg.empty()) chips.push_back(filterChip(s.pkg, s.pkgOnly));
  if (s.kind != value::None) chips.push_back(filterChip(value::String(s.kind), s.typeOnly));
  chips.push_back(filterChip("in-stock", s.inStockOnly));
  if (m.srcHasBasic()) chips.push_back(filterChip("basic", s.basicOnly));
  text::Line out;
  for (size_t i = 0; i < chips.size(); ++i) {
    if (i) out.Append(" ");
    out += chips[i];
  }
  std::vector<std::string> keys = {"f", "t", "s"};
  if (m.srcHasBasic()) keys.push_back("b");
  // Follows updateSearchKey, where the plain letters work once the field has lost focus.
  if (s.field.Focused())
    for (std::string& key : keys) key = "^" + key;
  out.Append("  " + base::Join(keys, " "), faintStyle);
  return out;
}

text::Block viewSearch(const Model& m, int w, int h) {
  (void)h;
  int i = m.sel();
  if (i < 0 || i >= static_cast<int>(m.items.size())) return {text::Line("nothing selected to assign", faintStyle)};
  const kicad::Item& item = m.items[i];
  const searchState& s = m.search;
  text::Block out;

  text::Line head(s.field.Focused() ? "  " : "▸ ", boldStyle);
  head.Append("assign ", dimStyle);
  head.Append(item.ID(), boldStyle);
  head.Append(base::Sprintf("  (%s · %s)", item.Value, item.Footprint), dimStyle);
  text::Line chips = sourceChips(m);
  // Pushes the source chips to the right edge: with w 80, a head of 40 and chips of 20 the gap is
  // 20. If they do not fit, one blank remains and the line is cut.
  int gap = std::max(1, w - head.Width() - chips.Width());
  head += text::Blanks(gap);
  head += chips;
  out.push_back(truncANSI(head, w));

  text::Line field(s.field.Focused() ? "▸ " : "  ", boldStyle);
  field += s.field.View();
  out.push_back(truncANSI(field, w));

  std::vector<const part::Part*> shown = s.filtered();
  text::Line status;
  // The first case that holds wins: a running search hides older results, and results hide an
  // older failure.
  if (s.loading) {
    status.Append(m.spin.Frame() + " searching…");
  } else if (!s.results.empty()) {
    status.Append(countOf(s, static_cast<int>(shown.size())), dimStyle);
    status.Append("   ");
    status += filterChips(m);
  } else if (!s.failed.empty()) {
    status.Append("✗ search failed: " + s.failed, badStyle);
  } else if (!s.answered.empty()) {
    status.Append("no parts match '" + s.answered + "'" + leftOut(s), warnStyle);
  } else {
    status.Append("type to search " + m.srcLabel(), faintStyle);
  }
  out.push_back(truncANSI(status, w));

  resultCols cols = resultColsFor(w, m.srcHasLibrary());
  // Each candidate priced as the item's order would buy it for the board count in force.
  priceColumn price{verdict::UnitPriceBoughtHead, [&item, boards = boardCount(m)](const part::Part& p) {
                      return verdict::UnitPriceBoughtText(item, p, boards);
                    }};
  out.push_back(partHead(cols, w, price));
  out.push_back(text::Repeat("─", w, ruleStyle));
  text::Block rows = partRows(s, shown, cols, w, searchRows(m), price);
  out.insert(out.end(), rows.begin(), rows.end());
  if (shown.empty() && !s.loading && !s.results.empty())
    out.push_back(text::Line("  nothing matches the filters — tab out and toggle f pkg · t type · s stock", faintStyle));
  return out;
}

}  // namespace tui
