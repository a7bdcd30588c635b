#include "tui/widgets/parttable.hpp"

#include <algorithm>

#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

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

// The cells of one part, each fitted to its width, in column order.
std::vector<cell> cellsOf(const resultCols& c, const part::Part& p) {
  std::vector<cell> out;
  out.push_back({pad(p.Code, c.code), boldStyle});
  if (c.lib > 0) {
    std::string lib = pad(p.Lib == part::Unknown ? "—" : part::String(p.Lib), c.lib);
    out.push_back({lib, libStyle(p.Lib)});
  }
  out.push_back({pad(p.Package, c.pkg), dimStyle});
  if (p.Stock > 0) out.push_back({pad(groupThousands(p.Stock), c.stock), okStyle});
  else out.push_back({pad("out", c.stock), badStyle});
  out.push_back({pad(p.PriceLabel(), c.price), warnStyle});
  out.push_back({pad(p.Datasheet.empty() ? "" : "datasheet", c.sheet), linkStyle});
  out.push_back({pad(p.MPN, c.mpn), {}});
  out.push_back({pad(p.Description(), c.desc), dimStyle});
  return out;
}

}  // namespace

resultCols resultColsFor(int width, bool library) {
  resultCols c;
  c.lib = library ? 9 : 0;
  int others = c.code + c.lib + c.pkg + c.stock + c.price + c.sheet + c.mpn;
  int seps = library ? 7 : 6;
  c.desc = std::max(8, width - others - 3 * seps - 2);
  return c;
}

text::Line libCell(part::LibKind kind, std::string_view s) { return text::Line(s, libStyle(kind)); }

text::Line partHead(const resultCols& c, int width) {
  // Two blanks stand over the rows' cursor mark, so every heading sits over its column.
  std::vector<std::string> heads = {"  " + pad("CODE", c.code)};
  if (c.lib > 0) heads.push_back(pad("LIBRARY", c.lib));
  const std::pair<const char*, int> rest[] = {{"PKG", c.pkg}, {"STOCK", c.stock}, {"PRICE", c.price},
                                              {"DATASHEET", c.sheet}, {"MPN", c.mpn}, {"DESCRIPTION", c.desc}};
  for (const auto& [h, w] : rest) heads.push_back(pad(h, w));
  std::string joined;
  for (size_t i = 0; i < heads.size(); ++i) joined += (i ? std::string(kSep) : "") + heads[i];
  return padRender(text::Line(joined, headerStyle), width);
}

text::Line partRow(const resultCols& c, int width, const part::Part& p, std::string_view prefix, bool selected) {
  std::vector<cell> cells = cellsOf(c, p);
  text::Line line(prefix);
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

void clampList(partList& l, int n, int rows) {
  if (n <= 0) {
    l.cursor = l.top = 0;
    return;
  }
  l.cursor = std::clamp(l.cursor, 0, n - 1);
  if (l.cursor < l.top) l.top = l.cursor;
  if (l.cursor >= l.top + rows) l.top = l.cursor - rows + 1;
  l.top = std::clamp(l.top, 0, n - 1);
}

void moveCursor(partList& l, int delta, int n, int rows) {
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
                     int width, int rows) {
  text::Block out;
  int n = static_cast<int>(shown.size());
  for (int i = l.top; i < n && i < l.top + rows; ++i) {
    bool at = i == l.cursor;
    out.push_back(partRow(cols, width, *shown[i], at ? "▶ " : "  ", at));
  }
  return out;
}

int partAt(const partList& l, int n, int y, int firstRow) {
  int i = y - firstRow + l.top;
  return y >= firstRow && i >= 0 && i < n ? i : -1;
}

bool inSheetColumn(const resultCols& c, int x, int left) {
  int start = left + 2 + c.code + c.pkg + c.stock + c.price + 4 * static_cast<int>(kSep.size());
  if (c.lib > 0) start += c.lib + static_cast<int>(kSep.size());
  return x >= start && x < start + c.sheet;
}

}  // namespace tui
