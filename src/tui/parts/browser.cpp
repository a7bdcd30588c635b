// The Parts tab's browser: searching the active catalog by keyword or inside a category, the
// stock and Basic filters, datasheets, and pinning parts for the comparison.
#include "tui/parts/browser.hpp"

#include <algorithm>
#include <chrono>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "taxonomy/taxonomy.hpp"
#include "tui/app/app.hpp"
#include "tui/app/opener.hpp"
#include "tui/app/views.hpp"
#include "tui/parts/category.hpp"
#include "tui/search/search.hpp"
#include "tui/widgets/parttable.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Typing restarts the search only after this pause, not on each key.
constexpr auto kDebounce = std::chrono::milliseconds(300);
constexpr int kPageSize = 100;
// Together with the page size this caps a category search at 4 requests and 400 requested parts.
constexpr int kLastCategoryPage = 4;
// The first table row is screen row 7 (tab bar, panel border, five lines above the rows), and
// the rows' prefix starts at screen column 2.
constexpr int kFirstRowY = 7;
constexpr int kTableLeft = 2;
// Row indexes start at 0, so -1 can't be taken for a row.
constexpr int kSeparator = -1;

bool sameCategory(const part::Part& p, const std::string& cat) {
  return base::ToLower(base::TrimSpace(p.Category)) == base::ToLower(base::TrimSpace(cat));
}

// The row under the cursor, or null.
const part::Part* cursorPart(const std::vector<part::Part>& rows, int cursor) {
  // The pointer leads into the caller's vector. rows() returns a fresh one each time, so callers
  // must keep it in a variable for as long as they use the part.
  if (cursor < 0 || cursor >= static_cast<int>(rows.size())) return nullptr;
  return &rows[cursor];
}

// `to` may lie one step outside the list, as the mouse wheel passes it; clampParts() then settles
// the cursor and the scroll position.
void moveTo(Model& m, int to) {
  m.parts.cursor = to;
  clampParts(m);
}

// Shared by the view and the mouse, so a click is tested against the same columns that were drawn.
resultCols partsCols(const Model& m, int width) { return resultColsFor(width, m.srcHasLibrary()); }

// What each table line on screen shows: a row index, or the separator between the pinned rows
// and the results. The view draws these lines and the mouse reads them back.
std::vector<int> tableLines(const Model& m) {
  // The separator is added only when a pinned row is visible above it, and it does not count as a
  // row. With resultsFrom() at 2, top at 0 and room for 3 rows, the lines are 0, 1, -1, 2.
  const partsState& st = m.parts;
  int n = static_cast<int>(st.rows().size());
  int from = st.resultsFrom();
  std::vector<int> lines;
  for (int i = st.top, shown = 0; i < n && shown < partsRows(m); ++i, ++shown) {
    if (i == from && i > st.top) lines.push_back(kSeparator);
    lines.push_back(i);
  }
  return lines;
}

// The order of the tests matters: a running search hides the rest, and a failure is reported only
// while there are no results to show.
text::Line partsStatus(const Model& m) {
  const partsState& st = m.parts;
  std::string where = m.srcLabel() + " — no board needed";
  if (st.loading) return text::Line(m.spin.Frame() + " searching…");
  if (st.results.empty() && !st.failed.empty()) return text::Line("✗ search failed: " + st.failed, badStyle);
  if (st.results.empty() && !st.field.Focused()) {
    text::Line l("press ", faintStyle);
    l.Append("/", boldStyle);
    l.Append(" to search " + where, faintStyle);
    return l;
  }
  if (st.results.empty() && !st.answered.empty())
    return text::Line("no parts match '" + st.answered + "'" + leftOut(st), warnStyle);
  if (st.results.empty()) return text::Line("type to search " + where, faintStyle);
  if (!st.filtered().empty() || st.cat.empty()) {
    text::Line l(partsCount(m), dimStyle);
    l.Append("   ");
    return l + partsChips(m);
  }
  text::Line l(base::Sprintf("none of the %d results are in %s", static_cast<int>(st.results.size()), st.cat),
               warnStyle);
  l.Append("   t to change the category", faintStyle);
  return l;
}

// Works on parts already fetched, so no search is started. The row numbers change with the filter,
// hence the return to the top.
void flipStock(Model& m) {
  m.parts.inStockOnly = !m.parts.inStockOnly;
  m.parts.cursor = 0;
  m.parts.top = 0;
}

}  // namespace

// Applies the stock and category filters to the fetched results without touching them, so turning
// a filter off brings the parts back at once.
std::vector<part::Part> partsState::filtered() const {
  std::vector<part::Part> out;
  for (const part::Part& p : results) {
    if (inStockOnly && p.Stock <= 0) continue;
    if (!cat.empty() && !sameCategory(p, cat)) continue;
    out.push_back(p);
  }
  return out;
}

// Pinned parts come first and skip the filters. Results that are pinned are left out, so a part
// doesn't show up twice.
std::vector<part::Part> partsState::rows() const {
  std::vector<part::Part> out = pinned;
  for (part::Part& p : filtered())
    if (pinAt(p.Source, p.Code) < 0) out.push_back(std::move(p));
  return out;
}

// Compares source and code together, because a code on its own doesn't say which catalog it
// belongs to.
int partsState::pinAt(const std::string& source, const std::string& code) const {
  for (int i = 0; i < static_cast<int>(pinned.size()); ++i)
    if (pinned[i].Source == source && pinned[i].Code == code) return i;
  return -1;
}

int countIn(const std::vector<part::Part>& parts, const std::string& cat) {
  return static_cast<int>(std::count_if(parts.begin(), parts.end(), [&](const part::Part& p) { return sameCategory(p, cat); }));
}

// Six lines are not rows: title, query, status, column heads, rule and footer. Pins add the
// separator, so a content height of 20 leaves 14 rows, or 13 with pins. The minimum of 1 covers
// very small terminals.
int partsRows(const Model& m) { return std::max(1, m.contentH() - (m.parts.pinned.empty() ? 6 : 7)); }

void clampParts(Model& m) { clampList(m.parts, static_cast<int>(m.parts.rows().size()), partsRows(m)); }

// With a category set, the count is given against what was fetched, since that filter runs here
// and says nothing about the whole catalog.
std::string partsCount(const Model& m) {
  const partsState& st = m.parts;
  int n = static_cast<int>(st.filtered().size());
  if (!st.cat.empty())
    return base::Sprintf("%d of the %d fetched", n, static_cast<int>(st.results.size())) + leftOut(st);
  return countOf(st, n);
}

// Starts the search for the current query and filters. It is called for changes the provider must
// answer, unlike the stock filter, which needs no new request.
Cmd researchParts(Model& m) {
  partsState& st = m.parts;
  st.cursor = 0;
  st.top = 0;
  std::string query(base::TrimSpace(st.field.Value()));
  // An empty query inside a category still needs a word to send, so one is derived from the
  // category.
  if (query.empty() && !st.cat.empty()) query = taxonomy::Keyword(st.cat);
  if (query.empty()) {
    clearResults(st);
    // A search still out was for a query that is gone: its reply must not fill the list.
    st.loading = false;
    ++st.token;
    return {};
  }
  st.loading = true;
  // The new number makes the reply of an earlier search stale; updatePartsDone() drops it even if
  // it arrives last.
  ++st.token;
  return partsSearchCmd(m.srcHandle(), st.token, query, st.basicOnly, st.cat);
}

Cmd partsSearchCmd(std::shared_ptr<part::Provider> src, int token, const std::string& query, bool basicOnly,
                   const std::string& cat) {
  // The values are captured by copy, and the shared pointer keeps the provider alive while the
  // task runs.
  return term::Task<Msg>([src, token, query, basicOnly, cat]() -> Msg {
    if (!src) return partsDoneMsg{token, {}, base::Error("no parts source configured"), {}};
    part::Query q;
    q.Keyword = query;
    q.Size = kPageSize;
    q.BasicOnly = basicOnly;
    auto first = src->Search(q);
    // Only a failing first page fails the search. If a later page fails or is empty, paging stops
    // and the parts gathered so far are still delivered.
    if (!first) return partsDoneMsg{token, {}, first.error(), {}};
    part::Result res = *first;
    // Inside a category the first page may hold few of its parts: page on until enough are.
    for (int page = 2; !cat.empty() && page <= kLastCategoryPage && countIn(res.Items, cat) < categoryWanted; ++page) {
      q.Page = page;
      auto more = src->Search(q);
      if (!more || more->Items.empty()) break;
      res.Items.insert(res.Items.end(), more->Items.begin(), more->Items.end());
      // Items and dropped counts add up over the pages, while the other fields of the result stay
      // those of the first page.
      res.Dropped += more->Dropped;
    }
    // The stored category list grows here, off the event thread, since it reads and writes a file.
    std::vector<taxonomy::Cat> cats = taxonomy::Add(src->ID(), res.Items);
    return partsDoneMsg{token, std::move(res), std::nullopt, std::move(cats)};
  });
}

Cmd updatePartsDone(Model& m, const partsDoneMsg& msg) {
  partsState& st = m.parts;
  // Checked before anything else: a stale reply must not even clear `loading`, as a newer search
  // is still running.
  if (msg.token != st.token) return {};
  st.loading = false;
  if (msg.err) {
    m.err = "parts: " + msg.err->Message();
    searchFailed(st, msg.err->Message());
    return {};
  }
  m.err.clear();
  st.failed.clear();
  st.answered = std::string(base::TrimSpace(st.field.Value()));
  st.results = msg.res.Items;
  st.total = msg.res.Total;
  st.dropped = msg.res.Dropped;
  st.cursor = 0;
  st.top = 0;
  // The list from the task replaces the one held only if it is longer. Otherwise the categories of
  // the new parts are merged in.
  if (msg.cats.size() > m.cat.cats.size())
    m.cat.cats = msg.cats;
  else
    m.cat.cats = taxonomy::Merge(m.cat.cats, taxonomy::FromParts(msg.res.Items));
  return {};
}

namespace {

// Pinning moves a part between the pinned rows and the results; the cursor goes with it.
void followPart(Model& m, const std::string& source, const std::string& code) {
  // Read again after the pin changed, since the row numbers have moved. If a filter now hides the
  // part, the cursor keeps its number and is only clamped.
  std::vector<part::Part> rows = m.parts.rows();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[i].Source == source && rows[i].Code == code) m.parts.cursor = i;
  clampParts(m);
}

}  // namespace

Cmd togglePin(Model& m) {
  partsState& st = m.parts;
  // A copy of the rows, so `p` stays valid while `pinned` is edited below.
  std::vector<part::Part> rows = st.rows();
  const part::Part* p = cursorPart(rows, st.cursor);
  if (!p) return {};
  if (int at = st.pinAt(p->Source, p->Code); at >= 0) {
    m.flash = "unpinned " + p->Code;
    st.pinned.erase(st.pinned.begin() + at);
    followPart(m, p->Source, p->Code);
    return {};
  }
  // Tested only after the unpin case, so a full set can still be reduced.
  if (static_cast<int>(st.pinned.size()) >= maxPinned) {
    m.flash = base::Sprintf("%d parts is the most you can compare — unpin one first", maxPinned);
    return {};
  }
  st.pinned.push_back(*p);
  m.flash = base::Sprintf("pinned %s (%d/%d)", p->Code, static_cast<int>(st.pinned.size()), maxPinned);
  followPart(m, p->Source, p->Code);
  const part::Part& added = st.pinned.back();
  // The row from the search is shown at once; these two requests fetch the part's details and its
  // lands in the background.
  return term::Batch<Msg>({pinDetailCmd(m, added.Source, added.Code), landsCmd(m, added.Code)});
}

Cmd pinDetailCmd(const Model& m, const std::string& source, const std::string& code) {
  // The provider is taken now, so a source switch before the task runs does not send the code to
  // another catalog.
  std::shared_ptr<part::Provider> src = m.srcHandle();
  return term::Task<Msg>([src, source, code]() -> Msg {
    if (!src) return pinDetailMsg{source, code, {}, base::Error("no parts source configured")};
    auto p = src->Detail(code);
    if (!p) return pinDetailMsg{source, code, {}, p.error()};
    return pinDetailMsg{source, code, std::move(*p), std::nullopt};
  });
}

Cmd updatePinDetail(Model& m, const pinDetailMsg& msg) {
  // A failed or empty answer leaves the row from the search in place.
  if (msg.err || msg.part.Code.empty()) return {};
  // The pin is looked up again because it may have been removed or moved while the request was
  // out.
  if (int at = m.parts.pinAt(msg.source, msg.code); at >= 0) m.parts.pinned[at] = msg.part;
  return {};
}

Cmd switchPartsSource(Model& m) {
  if (!m.cycleSrc()) return {};
  // The Basic filter can't stay on for a source that doesn't have it, as the chip and the key to
  // turn it off would be missing.
  if (!m.srcHasBasic()) m.parts.basicOnly = false;
  // The old results belong to the previous source and must not stand under the new one's name.
  // Pins stay, so parts from different sources can be compared.
  m.parts.results.clear();
  m.parts.total = m.parts.dropped = 0;
  return researchParts(m);
}

Cmd togglePartsBasic(Model& m) {
  if (!m.offerBasic()) return {};
  m.parts.basicOnly = !m.parts.basicOnly;
  return researchParts(m);
}

void openPartsDatasheet(Model& m) {
  std::vector<part::Part> rows = m.parts.rows();
  m.flash = openDatasheetOf(cursorPart(rows, m.parts.cursor));
}

// Arrows, esc, tab, enter and the ctrl keys are handled first and work while typing. Plain letters
// reach the shortcuts at the end only when the query field is not focused.
Cmd updatePartsKey(Model& m, const term::KeyMsg& key) {
  partsState& st = m.parts;
  const std::string& k = key.Name;
  if (k == "up" || k == "ctrl+p" || k == "down" || k == "ctrl+n") {
    st.field.Blur();
    int step = k == "up" || k == "ctrl+p" ? -1 : 1;
    // The max() keeps the upper bound at 0 for an empty list; std::clamp needs a lower bound no
    // greater than the upper.
    int last = std::max(0, static_cast<int>(st.rows().size()) - 1);
    moveTo(m, std::clamp(st.cursor + step, 0, last));
    return {};
  }
  if (k == "esc") {
    // From the list, esc first goes back to a query that has text; pressed in the field, or with
    // an empty query, it leaves for the table.
    if (!st.field.Focused() && !base::TrimSpace(st.field.Value()).empty()) {
      st.field.Focus();
      return {};
    }
    return gotoTab(m, modeTable);
  }
  if (k == "tab" || k == "shift+tab") {
    st.field.Focused() ? st.field.Blur() : st.field.Focus();
    return {};
  }
  if (k == "enter") return togglePin(m);
  if (k == "ctrl+o") return switchPartsSource(m);
  if (k == "ctrl+s") {
    flipStock(m);
    return {};
  }
  if (k == "ctrl+b") return togglePartsBasic(m);
  if (k == "ctrl+d") {
    openPartsDatasheet(m);
    return {};
  }
  if (st.field.Focused()) {
    std::string before = st.field.Value();
    st.field.Update(k, key.Text);
    // Keys that only move within the text don't trigger a search.
    if (st.field.Value() == before) return {};
    // The tick carries the number it was started with, so one from an earlier keystroke can be
    // told from the latest.
    int seq = ++st.debounce;
    return term::Tick<Msg>(kDebounce, partsDebounceMsg{seq});
  }
  if (tabKeyResult t = tabSwitchKey(m, k); t.handled) return t.cmd;
  int n = static_cast<int>(st.rows().size());
  if (k == "p" || k == " " || k == "space") return togglePin(m);
  if (k == "s") flipStock(m);
  else if (k == "/") st.field.Focus();
  else if (k == "t" || k == "i") return openCategories(m);
  else if (k == "g" || k == "home") moveTo(m, 0);
  else if (k == "G" || k == "end") moveTo(m, std::max(0, n - 1));
  else if (k == "pgup") moveTo(m, std::max(0, st.cursor - partsRows(m)));
  else if (k == "pgdown") moveTo(m, std::clamp(st.cursor + partsRows(m), 0, std::max(0, n - 1)));
  else if (k == "o") return switchPartsSource(m);
  else if (k == "b") return togglePartsBasic(m);
  else if (k == "c") return gotoTab(m, modeCompare);
  else if (k == "d") openPartsDatasheet(m);
  return {};
}

Cmd mouseParts(Model& m, const mouseEvent& ev) {
  partsState& st = m.parts;
  if (ev.wheel) {
    // The wheel moves the cursor by one row, and the list scrolls only as far as the cursor
    // requires.
    moveTo(m, st.cursor + (ev.button == term::MouseButton::WheelUp ? -1 : 1));
    return {};
  }
  if (!ev.click || ev.button != term::MouseButton::Left) return {};
  std::vector<int> lines = tableLines(m);
  int line = ev.y - kFirstRowY;
  if (line < 0 || line >= static_cast<int>(lines.size()) || lines[line] == kSeparator) return {};
  int i = lines[line];
  std::vector<part::Part> rows = st.rows();
  // A click in the datasheet column opens the sheet and moves the cursor, but never pins. Without
  // a datasheet it counts as a click on the row.
  if (inSheetColumn(partsCols(m, m.contentW()), ev.x, kTableLeft) && !rows[i].Datasheet.empty()) {
    st.cursor = i;
    (void)openWebAddress(rows[i].Datasheet);
    return {};
  }
  // The first click picks a row; a click on the row already picked pins or unpins it.
  if (st.cursor == i) return togglePin(m);
  st.cursor = i;
  return {};
}

text::Block viewParts(const Model& m, int width, int height) {
  const partsState& st = m.parts;
  text::Block out;
  text::Line head(st.field.Focused() ? "  " : "▸ ", boldStyle);
  head.Append("browse ", dimStyle);
  head.Append(m.srcLabel(), boldStyle);
  head.Append("  pin parts to compare them", dimStyle);
  text::Line chips = sourceChips(m);
  // Pushes the source chips to the right edge; at least one blank stays between them, and
  // truncANSI() cuts what no longer fits.
  head += text::Blanks(std::max(1, width - head.Width() - chips.Width()));
  out.push_back(truncANSI(head + chips, width));
  text::Line field(st.field.Focused() ? "▸ " : "  ", boldStyle);
  out.push_back(truncANSI(field + st.field.View(), width));
  out.push_back(truncANSI(partsStatus(m), width));
  resultCols cols = partsCols(m, width);
  out.push_back(partHead(cols, width));
  out.push_back(text::Repeat("─", width, ruleStyle));

  std::vector<part::Part> rows = st.rows();
  for (int i : tableLines(m)) {
    if (i == kSeparator) {
      out.push_back(text::Repeat("╌", width, ruleStyle));
      continue;
    }
    // Both prefix cells carry meaning: "▶" is the cursor and "◆" a pin, so a pinned row under the
    // cursor shows both.
    bool at = i == st.cursor, pinned = i < st.resultsFrom();
    std::string prefix = at ? (pinned ? "▶◆" : "▶ ") : (pinned ? "◆ " : "  ");
    out.push_back(partRow(cols, width, rows[i], prefix, at));
  }
  if (rows.empty() && !st.loading && !st.results.empty())
    out.emplace_back("  nothing in stock matches — toggle ^s", faintStyle);
  if (height < 1) return out;
  out.resize(std::max<size_t>(out.size(), height - 1));
  out.resize(height - 1);
  out.push_back(pinnedFooter(m, width));
  return out;
}

// Without pins the footer explains the keys; with pins it lists them on the left and gives the
// next step on the right.
text::Line pinnedFooter(const Model& m, int width) {
  const partsState& st = m.parts;
  if (st.pinned.empty()) {
    std::string tab = st.field.Focused() ? "tab leaves the query" : "tab focuses the query";
    return text::Line("  enter pin · " + tab + " · nothing pinned yet", faintStyle);
  }
  text::Line left("  ◆ pinned ", boldStyle);
  for (size_t i = 0; i < st.pinned.size(); ++i) {
    if (i) left.Append(" · ", faintStyle);
    left += libCell(st.pinned[i].Lib, st.pinned[i].Code);
  }
  text::Line right;
  // A comparison needs two parts, so it is offered from the second pin on.
  if (st.pinned.size() < 2) {
    right = text::Line("enter pin/unpin · d datasheet", faintStyle);
  } else {
    right = text::Line("ready to compare", okStyle);
    right.Append(" · c opens it", faintStyle);
  }
  return truncANSI(left + text::Blanks(std::max(1, width - left.Width() - right.Width())) + right, width);
}

text::Line partsChips(const Model& m) {
  const partsState& st = m.parts;
  text::Line out = filterChip("in-stock", st.inStockOnly);
  if (!st.cat.empty()) {
    out.Append(" ");
    out.Append("[" + shortenRunes(st.cat, 30) + "]", boldStyle);
  }
  bool basic = m.srcHasBasic();
  if (basic) out += text::Line(" ") + filterChip("basic", st.basicOnly);
  // Lists the keys that work right now: "b" only if the source has a Basic filter, "o" only if
  // there is another source to switch to.
  std::vector<std::string> keys = {"s"};
  if (basic) keys.push_back("b");
  if (m.srcs.size() >= 2) keys.push_back("o");
  bool typing = st.field.Focused();
  // While typing, plain letters go into the query, so the ctrl forms are shown. The category key
  // has none and is left out.
  if (typing)
    for (std::string& k : keys) k = "^" + k;
  out.Append("  " + base::Join(keys, " ") + (typing ? "" : " · t category"), faintStyle);
  return out;
}

}  // namespace tui
