// Drawing the Components table: layout, header, rows, scroll bars, and the sidebar beside it.
#include "tui/components/table.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "tui/app/lines.hpp"
#include "tui/background/records.hpp"
#include "tui/components/sidebar.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/age.hpp"
#include "verdict/pricing.hpp"

namespace tui {

namespace {

// The columns in the order they give way to a narrow terminal: what identifies a line item and
// whether it is ready come first, so the state is on screen at 80 columns; the rest is reached by
// scrolling sideways.
constexpr std::array<int, columnCount - 1> fixedWidths = {9, 12, 10, 9, 4, 11, 18, 10, 5, 9};
// Columns are tied together by position: fixedWidths, headers, columnKeys and the cells filled in
// rowCells must all be changed when one moves. NOTE has no entry in fixedWidths because it takes
// the width left over.
constexpr std::array<std::string_view, columnCount> headers = {
    "REF", "STATE", "VALUE", "LCSC", "QTY", "STOCK", "FOOTPRINT", verdict::UnitPriceBoughtHead, "ROT", "DATASHEET", "NOTE"};
// sortNone marks a column that has no order of its own: STATE, DATASHEET and NOTE.
constexpr std::array<sortKey, columnCount> columnKeys = {sortRef,   sortNone,      sortValue, sortCode, sortQty, sortStock,
                                                         sortFootprint, sortPrice, sortRot,   sortNone, sortNone};
// Two leading cells and a separator of three before every column but the first.
constexpr int rowChrome = 2 + 3 * (columnCount - 1);
// A whole row then fits a content width of 200 beside the sidebar.
constexpr int minNoteW = 21;
// The sidebar takes two fifths of the width up to this cap, which it reaches at a width of 120.
constexpr int sidebarMax = 48;
// The table keeps the columns up to STOCK beside the sidebar, or the sidebar folds away.
constexpr int priorityW = 2 + 9 + 12 + 10 + 9 + 4 + 11 + 3 * 5;

// Text and style are kept apart because the cursor row uses the text alone, under one style for
// the whole row.
struct cell {
  std::string text;
  text::Style style;
};

// Null while line item i has no part record; m.assigned may also be shorter than m.items.
const part::Part* assignedPart(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.assigned.size()) || !m.assigned[i]) return nullptr;
  return &*m.assigned[i];
}

// Kinds other than Basic and Extended are bold, among them the Unknown that rowCells passes for a
// code without a record.
text::Style libStyle(part::LibKind k) {
  switch (k) {
    case part::Basic:
      return okStyle;
    case part::Extended:
      return warnStyle;
    default:
      return boldStyle;
  }
}

// Here i is an index into m.items, not a row position, and must be valid. Each cell's index is its
// column, in the order of headers.
std::array<cell, columnCount> rowCells(const Model& m, int i) {
  const kicad::Item& it = m.items[i];
  const part::Part* p = assignedPart(m, i);
  std::array<cell, columnCount> c;
  stateLook look = lookOf(m, i);
  c[0] = {refText(it), accentStyle};
  c[1] = {look.marker + " " + look.word, look.markerStyle};
  c[2] = {it.Value, {}};
  c[3] = it.LCSC.empty() ? cell{"—", faintStyle} : cell{it.LCSC, libStyle(p ? libOf(m, i) : part::Unknown)};
  c[4] = {base::Sprintf("%d", it.Quantity), faintStyle};
  // An old record's stock is shown with its age, in the colour of a figure to doubt.
  c[5] = !p ? cell{"—", faintStyle}
         : p->Stale ? cell{verdict::WithAge(groupThousands(p->Stock), *p), warnStyle}
                    : cell{groupThousands(p->Stock), okStyle};
  c[6] = {it.Footprint, dimStyle};
  // Priced for the boards being ordered, so the figure changes with the board count.
  c[7] = {p ? verdict::UnitPriceBoughtText(it, *p, boardCount(m)) : "—", warnStyle};
  text::Line rot = rotCell(m, i);
  // The first span's style stands for the whole cell, which works because rotCell builds a line in
  // a single style.
  c[8] = {rot.Plain(), rot.Spans().empty() ? text::Style{} : rot.Spans().front().Style};
  c[9] = p && !p->Datasheet.empty() ? cell{"datasheet", linkStyle} : cell{"", {}};
  // The note goes to the first that has something to say: the design, then the state, then the
  // part's description or number. stateOK has an empty note, and so a ready part shows its
  // description.
  if (std::string note = designNote(m, i); !note.empty()) {
    c[10] = {std::move(note), faintStyle};
  } else if (!look.note.empty()) {
    c[10] = {look.note, look.noteStyle};
  } else if (p) {
    c[10] = {!p->Desc.empty() ? p->Desc : !p->MPN.empty() ? p->MPN : "—", dimStyle};
  } else {
    c[10] = {"—", look.noteStyle};
  }
  return c;
}

// hoff can lie past the end after the window has grown. Drawing has only a const model, so the
// value is limited on each use and not written back.
int offsetOf(const Model& m) { return std::clamp(m.hoff, 0, maxHoff(m)); }

}  // namespace

// DNP comes first. "Nothing to place" is said only while the line item is excluded, so the note
// goes away once the user takes it in.
std::string designNote(const Model& m, int i) {
  const kicad::Item& it = m.items[i];
  if (it.DNP) return it.DNPReason.empty() ? "do not populate" : "do not populate · " + it.DNPReason;
  if (!it.NothingToPlace.empty() && m.isExcluded(i)) return "nothing to place · " + it.NothingToPlace;
  return {};
}

// Either source may be missing, the assigned part or the assembler's record for the code; both go
// in as pointers, null for none.
part::LibKind libOf(const Model& m, int i) {
  auto rec = m.asmRecords.find(m.items[i].LCSC);
  return verdict::LibraryClass(assignedPart(m, i), rec != m.asmRecords.end() ? &rec->second : nullptr);
}

// Starts from the fixed look of the state and replaces the note where this line item has something
// more exact to say: why it is unchecked, how its placement fails, or that its value could not be
// confirmed.
stateLook lookOf(const Model& m, int i) {
  ItemState s = stateOf(m, i);
  stateLook look = stateDecor(s);
  if (s == stateUnchecked) {
    const part::Part* p = assignedPart(m, i);
    std::string_view why = lineOf(m, i).Unchecked;
    // The record's age is given as the reason only when there is no other: a stale part with an
    // empty Unchecked text reads "record …, vendor not reached".
    look.note = p != nullptr && p->Stale && why.empty() ? "record " + verdict::AgeText(*p) + ", vendor not reached"
                                                         : std::string(why);
    // An answer may still come: the state says so, and is not the word a failure gets.
    if (why == checkingReason) look.word = "checking…";
  }
  if (s == statePlacement) look.note = std::string(lineOf(m, i).Placement);
  // A part that states no value is not a wrong value, and the note must not claim one.
  if (const part::Part* p = assignedPart(m, i); s == stateMismatch && p != nullptr &&
      verdict::ValueCheck(m.items[i], verdict::PartText(*p)).Message == value::Unconfirmed)
    look.note = "value not confirmed";
  return look;
}

// In order: marker, its style, note, its style, and the word for the STATE column. An empty note
// carries meaning, since statusValue turns it into "ready" and rowCells shows the part's
// description in its place.
stateLook stateDecor(ItemState s) {
  switch (s) {
    case stateUnassigned:
      return {"○", faintStyle, "needs LCSC part", faintStyle, "needs part"};
    case stateNoAsm:
      return {"⊘", badStyle, "ASSEMBLER HAS NO SUCH PART", badStyle, "NOT AT JLC"};
    case stateOutOfStock:
      return {"✗", badStyle, "OUT OF STOCK", badStyle, "NO STOCK"};
    case stateShort:
      return {"▽", badStyle, "NOT ENOUGH STOCK", badStyle, "SHORT"};
    case stateWrongFootprint:
      return {"▣", badStyle, "WRONG FOOTPRINT", badStyle, "FOOTPRINT"};
    case statePlacement:
      return {"✗", badStyle, "OFF ITS LANDS", badStyle, "placement"};
    case statePackage:
      return {"▣", badStyle, "PACKAGE MISMATCH", badStyle, "package"};
    case stateMismatch:
      return {"⚠", warnStyle, "value mismatch", warnStyle, "mismatch"};
    case stateUnchecked:
      return {"◌", warnStyle, "unchecked", warnStyle, "unchecked"};
    case stateOK:
      return {"●", okStyle, "", dimStyle, "ready"};
    case stateExcluded:
      return {"∅", faintStyle, "excluded from BOM", faintStyle, "excluded"};
  }
  // The marker is a blank and not empty, so a row still starts with its two leading cells.
  return {" ", {}, "", {}};
}

// A line item with four entries in Bases reads as its ID followed by "×4"; with one, the ID stands
// alone.
std::string refText(const kicad::Item& item) {
  if (item.Bases.size() > 1) return base::Sprintf("%s ×%d", item.ID(), static_cast<int>(item.Bases.size()));
  return item.ID();
}

// The colour tells the source apart: an override is in the warning style, the automatic angle in
// the ok style, even when both give the same number.
text::Line rotCell(const Model& m, int i) {
  const kicad::Item& it = m.items[i];
  if (it.HasRotOverride) return text::Line(base::Sprintf("%d°", it.RotOverride), warnStyle);
  return text::Line(base::Sprintf("%.0f°", rotOf(m, i)), okStyle);
}

std::array<int, columnCount> columnWidths(int noteW) {
  std::array<int, columnCount> w{};
  std::copy(fixedWidths.begin(), fixedWidths.end(), w.begin());
  w[columnCount - 1] = noteW;
  return w;
}

// Everything that draws or takes clicks gets its measures from here, so they agree. At a width of
// 200 the sidebar takes 48 and the table 150: 97 for the fixed columns, 32 for lead and separators
// and 21 for the note, so nothing needs scrolling. At 80 the sidebar folds, the table gets 79 and
// the row stays 150 wide.
tableLayout layoutOf(const Model& m) {
  tableLayout l;
  l.w = m.contentW();
  l.h = m.contentH();
  int side = std::min(l.w * 2 / 5, sidebarMax);
  // With sidebarAuto the sidebar appears from a width of 123, where 123 - 48 - 2 leaves the 73
  // cells asked for here.
  bool fits = l.w - side - 2 >= priorityW + 1;
  l.sideW = (m.sidebar == sidebarShown || (m.sidebar == sidebarAuto && fits)) ? side : 0;
  // The vertical scroll bar takes one cell, and a blank before the sidebar the second.
  l.tableW = l.sideW > 0 ? l.w - l.sideW - 2 : l.w - 1;
  bool bar = filterBarVisible(m);
  // The lines taken off are the heading, its rule and the horizontal scroll bar, plus the filter
  // bar when visible. At least one row is reported, however low the window.
  l.rows = std::max(1, l.h - (bar ? 4 : 3));
  // A screen row, not an index into the block: the block's first line is on screen row 2, with the
  // heading and the rule before the first table row.
  l.firstRow = bar ? 5 : 4;
  int fixed = 0;
  for (int w : fixedWidths) fixed += w;
  l.noteW = std::max(l.tableW - (rowChrome + fixed), minNoteW);
  l.fullW = fixed + l.noteW + rowChrome;
  return l;
}

int visibleRows(const Model& m) { return layoutOf(m).rows; }

// Zero when the whole row fits; a row of 150 cells in a table of 79 can be moved by 71.
int maxHoff(const Model& m) {
  tableLayout l = layoutOf(m);
  return std::max(0, l.fullW - l.tableW);
}

// c counts cells from the left end of the full row, before any sideways scrolling. With the usual
// widths REF covers 2 to 10 and STATE 14 to 25; a click on the separator between them gives
// sortNone.
sortKey colSortKey(int c, const std::array<int, columnCount>& widths) {
  int start = 2;
  for (int k = 0; k < columnCount; ++k) {
    if (c >= start && c < start + widths[k]) return columnKeys[k];
    start += widths[k] + 3;
  }
  return sortNone;
}

text::Line headRow(const Model& m) {
  tableLayout l = layoutOf(m);
  auto widths = columnWidths(l.noteW);
  std::string row = "  ";
  for (int k = 0; k < columnCount; ++k) {
    if (k > 0) row += " | ";
    std::string h(headers[k]);
    // Without the first test each column keyed sortNone would match an unsorted table and get an
    // arrow.
    if (m.sort != sortNone && columnKeys[k] == m.sort) h += m.sortAsc ? "▲" : "▼";
    row += pad(h, widths[k]);
  }
  return text::Line(row);
}

// pos is a position in m.view, which is turned into an item index here. The cursor row is built as
// one plain string, so the cells' own colours cannot break up the highlight; both kinds of row are
// fullW wide, as tableBlock's cut expects.
text::Line rowView(const Model& m, int pos, const text::Line& separator) {
  tableLayout l = layoutOf(m);
  if (pos < 0 || pos >= static_cast<int>(m.view.size())) return text::Blanks(l.fullW);
  int i = m.view[pos];
  auto widths = columnWidths(l.noteW);
  std::array<cell, columnCount> cells = rowCells(m, i);
  if (pos == m.cursor) {
    std::string row = "▶ ";
    for (int k = 0; k < columnCount; ++k) {
      if (k > 0) row += "   ";
      row += pad(cells[k].text, widths[k]);
    }
    return text::Line(pad(row, l.fullW), selectedRowStyle);
  }
  // Marker and blank fill the two leading cells that "▶ " takes on the cursor row, so the columns
  // line up.
  stateLook look = lookOf(m, i);
  text::Line row(look.marker, look.markerStyle);
  row.Append(" ");
  for (int k = 0; k < columnCount; ++k) {
    if (k > 0) row += separator;
    row.Append(pad(cells[k].text, widths[k]), cells[k].style);
  }
  return text::Fit(row, l.fullW);
}

// The thumb's length is to the track as the visible rows are to all rows. With 100 rows and 20
// visible it is 4 long, and at top = 80 it starts at 16 and ends exactly at the bottom. When all
// rows fit it fills the track.
text::Block vScrollCol(const Model& m, int H) {
  tableLayout l = layoutOf(m);
  // firstRow is a screen row and the block starts at screen row 2, so this is the number of lines
  // above the first table row.
  int before = l.firstRow - 2;
  int R = l.rows;
  int N = static_cast<int>(m.view.size());
  int thumb = R, start = 0;
  if (N > R) {
    thumb = std::max(R * R / N, 1);
    int t = std::clamp(m.top, 0, N - R);
    start = t * (R - thumb) / std::max(N - R, 1);
  }
  const text::Line track("│", ruleStyle);
  const text::Line bar("█", boldStyle);
  text::Block out;
  out.reserve(std::max(H, 0));
  for (int y = 0; y < H; ++y) {
    int p = y - before;
    // The last line lies beside the horizontal scroll bar and never carries the thumb.
    bool onTrack = y != H - 1 && p >= 0 && p < R;
    out.push_back(onTrack && p >= start && p < start + thumb ? bar : track);
  }
  return out;
}

// T = 79 and fullW = 150 give a thumb of 41 cells; at the largest offset, 71, it starts at 38 and
// so touches the right end. A row that fits gets a plain rule.
text::Line hScrollRow(int T, int fullW, int offset) {
  if (fullW <= T) return text::Repeat("─", T, ruleStyle);
  int thumb = std::clamp(T * T / fullW, 1, T);
  int start = offset * (T - thumb) / std::max(fullW - T, 1);
  text::Line line = text::Repeat("─", start, ruleStyle);
  line += text::Repeat("━", thumb, boldStyle);
  line += text::Repeat("─", T - start - thumb, ruleStyle);
  return line;
}

// Builds the lines from the top down, keeps the last one for the horizontal scroll bar and lays
// the suggestion box over the finished block at the end.
text::Block tableBlock(const Model& m, int T, int H) {
  tableLayout l = layoutOf(m);
  int off = offsetOf(m);
  // Every line below is exactly the full row wide, so the width of its cut is known.
  int shown = std::clamp(l.fullW - off, 0, T);
  auto shifted = [&](const text::Line& line) {
    // An unscrolled row that fits needs no cutting, only blanks up to T.
    if (off == 0 && l.fullW <= T) return line + text::Blanks(T - l.fullW);
    return text::Cut(line, off, off + T) + text::Blanks(T - shown);
  };
  text::Block out;
  out.reserve(std::max(H, 0));
  if (filterBarVisible(m)) out.push_back(padRender(filterBar(m, T), T));
  // Plain drops whatever styles the heading came with, so the whole line carries headerStyle.
  out.push_back(shifted(text::Line(text::Fit(headRow(m), l.fullW).Plain(), headerStyle)));
  out.push_back(shifted(text::Repeat("─", l.fullW, ruleStyle)));
  const text::Line separator(" │ ", faintStyle);
  int n = static_cast<int>(m.view.size());
  // The limit of H - 1 holds even when the layout reports its minimum of one row in a window too
  // low for it.
  for (int pos = m.top; pos < n && pos < m.top + l.rows && static_cast<int>(out.size()) < H - 1; ++pos)
    out.push_back(shifted(rowView(m, pos, separator)));
  while (static_cast<int>(out.size()) < H - 1) out.push_back(text::Blanks(T));
  if (H > 0) out.push_back(hScrollRow(T, l.fullW, off));
  // Cuts the fixed lines on a tiny H, since viewTable reads exactly H lines.
  out.resize(std::max(H, 0));
  text::Block box = suggestBox(m, T);
  // Starts on the second line, right under the filter bar, and stops before the scroll bar's line.
  // suggestClickRows relies on both limits, so change them together.
  for (int j = 0; j < static_cast<int>(box.size()) && 1 + j <= H - 2; ++j) out[1 + j] = padRender(box[j], T);
  return out;
}

text::Block viewTable(const Model& m, int W, int H) {
  (void)W;
  // An empty design yields this single line and not H of them.
  if (m.items.empty()) return {text::Line("no components", dimStyle)};
  tableLayout l = layoutOf(m);
  text::Block table = tableBlock(m, l.tableW, H);
  text::Block bar = vScrollCol(m, H);
  text::Block side = l.sideW > 0 ? sidebarBlock(m, l.sideW, H) : text::Block();
  text::Block out;
  out.reserve(H);
  // Table, bar and sidebar are read by the same index, so each of them has to hold H lines.
  for (int y = 0; y < H; ++y) {
    text::Line line = table[y];
    line += bar[y];
    if (l.sideW > 0) {
      line.Append(" ");
      line += side[y];
    }
    out.push_back(std::move(line));
  }
  return out;
}

// Turns a screen row on the track into the first row shown: with 100 rows and 20 visible, the
// track's last row gives 80 * 19 / 19 = 80, the very end.
void vScrollTo(Model& m, int y) {
  tableLayout l = layoutOf(m);
  int N = static_cast<int>(m.view.size());
  int R = l.rows;
  if (N <= R) return;
  int p = std::clamp(y - l.firstRow, 0, R - 1);
  // Keeps the divisor from becoming zero when only one row is visible.
  int div = R < 3 ? 1 : R - 1;
  m.top = std::clamp((N - R) * p / div, 0, N - R);
  // The cursor is pulled into the new window; left outside, the next clampScroll would move top
  // back to it.
  m.cursor = std::clamp(m.cursor, m.top, m.top + R - 1);
}

// Screen column 2 counts as the start of the track. With a table 79 wide and 71 cells to scroll, x
// = 80 gives p = 78 and the full 71; when the row fits, most is 0 and the offset becomes 0.
void hScrollTo(Model& m, int x) {
  tableLayout l = layoutOf(m);
  int most = maxHoff(m);
  int p = std::clamp(x - 2, 0, std::max(l.tableW - 1, 0));
  m.hoff = std::clamp(p * most / std::max(l.tableW - 1, 1), 0, most);
}

}  // namespace tui
