/*
 * Lays out and draws the parts table and moves a cursor over it. resultColsFor settles the widths
 * once, and the heading, the rows and the datasheet hit test all read that same record, where a
 * width of 0 removes a column everywhere. The cursor functions end in clampList, which keeps
 * cursor and top consistent before partRows draws from top. The list length is passed in as n
 * because the shown parts may be fewer than the results held.
 */
#include "tui/widgets/parttable.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Three cells wide, which spent and the blanks of a selected row also count on; being plain ASCII,
// its byte size equals its cell width.
constexpr std::string_view kSep = " | ";

const text::Style& libStyle(part::LibKind kind) {
  switch (kind) {
    case part::Basic:
      return okStyle;
    case part::Preferred:
      return boldStyle;
    case part::Extended:
      return warnStyle;
    default:
      return faintStyle;
  }
}

struct cell {
  std::string text;
  text::Style style;
};

// The cells of one part, each fitted to its width, in column order; a column of width 0 is left out.
std::vector<cell> cellsOf(const resultCols& c, const part::Part& p, const priceColumn& price) {
  std::vector<cell> out;
  auto add = [&out](int width, const std::string& text, const text::Style& style) {
    if (width > 0) out.push_back({pad(text, width), style});
  };
  // The order here must match the headings in partHead and the widths summed in inSheetColumn.
  add(c.code, p.Code, boldStyle);
  add(c.lib, p.Lib == part::Unknown ? "—" : std::string(part::String(p.Lib)), libStyle(p.Lib));
  add(c.pkg, p.Package, dimStyle);
  if (p.Stock > 0) add(c.stock, groupThousands(p.Stock), okStyle);
  else add(c.stock, "out", badStyle);
  add(c.price, price.of(p), warnStyle);
  add(c.sheet, p.Datasheet.empty() ? "" : "datasheet", linkStyle);
  add(c.mpn, p.MPN, {});
  add(c.desc, p.Description(), dimStyle);
  return out;
}

// The description says what a part is (its value among it), so it keeps this much room; the
// columns that matter least give theirs up first.
constexpr int kMinDesc = 24;

// Cells used by all but the description: two for the row prefix, then each visible column with the
// separator that follows it.
int spent(const resultCols& c) {
  int cells = 2, columns = 0;
  for (int w : {c.code, c.lib, c.pkg, c.stock, c.price, c.sheet, c.mpn})
    if (w > 0) cells += w, ++columns;
  return cells + 3 * columns;
}

}  // namespace

resultCols resultColsFor(int width, bool library) {
  resultCols c;
  c.lib = library ? 9 : 0;
  // Columns go one at a time until the description has its room. At width 100 with the library
  // column, 96 cells are spent and 4 remain; dropping the datasheet leaves 16, dropping the MPN
  // leaves 37, and the loop stops there.
  for (int* dropped : {&c.sheet, &c.mpn, &c.lib, &c.pkg}) {
    if (width - spent(c) >= kMinDesc) break;
    *dropped = 0;
  }
  // On a very narrow table the description still gets 8 cells, even if the columns then add up to
  // more than the width.
  c.desc = std::max(8, width - spent(c));
  return c;
}

text::Line libCell(part::LibKind kind, std::string_view s) { return text::Line(s, libStyle(kind)); }

text::Line partHead(const resultCols& c, int width, const priceColumn& price) {
  // Two blanks stand over the rows' cursor mark, so every heading sits over its column.
  const std::pair<const char*, int> cols[] = {{"CODE", c.code},   {"LIBRARY", c.lib},     {"PKG", c.pkg},
                                              {"STOCK", c.stock}, {price.head.c_str(), c.price}, {"DATASHEET", c.sheet},
                                              {"MPN", c.mpn},     {"DESCRIPTION", c.desc}};
  std::string joined = "  ";
  bool first = true;
  for (const auto& [h, w] : cols) {
    // Hidden columns are skipped along with their separator, as in the rows.
    if (w <= 0) continue;
    joined += (first ? "" : std::string(kSep)) + pad(h, w);
    first = false;
  }
  return padRender(text::Line(joined, headerStyle), width);
}

text::Line partRow(const resultCols& c, int width, const part::Part& p, std::string_view prefix, bool selected,
                   const priceColumn& price) {
  std::vector<cell> cells = cellsOf(c, p, price);
  text::Line line(prefix);
  // The selected row is joined into one string so that a single style covers it without gaps;
  // three blanks replace the separator, so the columns do not shift when the cursor moves.
  if (selected) {
    std::string joined(prefix);
    for (size_t i = 0; i < cells.size(); ++i) joined += (i ? "   " : "") + cells[i].text;
    return padRender(text::Line(joined, selectedRowStyle), width);
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line.Append(kSep, faintStyle);
    line.Append(cells[i].text, cells[i].style);
  }
  return padRender(line, width);
}

std::string leftOut(const partList& l) {
  return l.dropped > 0 ? base::Sprintf(" · %d not Basic, left out", l.dropped) : std::string();
}

std::string countOf(const partList& l, int shown) { return base::Sprintf("%d of %d", shown, l.total) + leftOut(l); }

void searchFailed(partList& l, std::string why) {
  // Clearing comes first because it also empties the failure text set below.
  clearResults(l);
  l.failed = std::move(why);
}

// Search numbers, the loading flag and the filters are left as they are.
void clearResults(partList& l) {
  l.results.clear();
  l.total = l.dropped = 0;
  l.cursor = l.top = 0;
  l.answered.clear();
  l.failed.clear();
}

void clampList(partList& l, int n, int rows) {
  if (n <= 0) {
    l.cursor = l.top = 0;
    return;
  }
  l.cursor = std::clamp(l.cursor, 0, n - 1);
  // Scrolls by the least that brings the cursor into view: with 10 rows from top 0, cursor 12
  // moves top to 3.
  if (l.cursor < l.top) l.top = l.cursor;
  if (l.cursor >= l.top + rows) l.top = l.cursor - rows + 1;
  // With rows at 0 the step above puts top one past the cursor, which could be past the last part.
  l.top = std::clamp(l.top, 0, n - 1);
}

void moveCursor(partList& l, int delta, int n, int rows) {
  // The upper bound is held at 0 for an empty list, since std::clamp needs its bounds in order.
  l.cursor = std::clamp(l.cursor + delta, 0, std::max(0, n - 1));
  clampList(l, n, rows);
}

void cursorHome(partList& l, int n, int rows) {
  l.cursor = 0;
  clampList(l, n, rows);
}

void cursorEnd(partList& l, int n, int rows) {
  l.cursor = std::max(0, n - 1);
  clampList(l, n, rows);
}

text::Block partRows(const partList& l, const std::vector<const part::Part*>& shown, const resultCols& cols,
                     int width, int rows, const priceColumn& price) {
  text::Block out;
  int n = static_cast<int>(shown.size());
  // Stops at the end of the list without blank filler, so the block may be shorter than rows.
  for (int i = l.top; i < n && i < l.top + rows; ++i) {
    bool at = i == l.cursor;
    out.push_back(partRow(cols, width, *shown[i], at ? "▶ " : "  ", at, price));
  }
  return out;
}

int partAt(const partList& l, int n, int y, int firstRow) {
  int i = y - firstRow + l.top;
  // The test on y matters once the list is scrolled: with top 5 and firstRow 3, a click on row 2
  // gives index 4, a real part that is not on screen.
  return y >= firstRow && i >= 0 && i < n ? i : -1;
}

bool inSheetColumn(const resultCols& c, int x, int left) {
  if (c.sheet <= 0) return false;
  // Starts after the two-cell prefix and adds each visible column before the datasheet with its
  // separator. With left 1, no library column and the other default widths, the column covers 52
  // to 60.
  int start = left + 2;
  for (int w : {c.code, c.lib, c.pkg, c.stock, c.price})
    if (w > 0) start += w + static_cast<int>(kSep.size());
  return x >= start && x < start + c.sheet;
}

}  // namespace tui
