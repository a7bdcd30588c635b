#pragma once
// The Components table: the row list (filter and sort), its layout on screen, drawing, and the
// keys and mouse that move, sort, scroll and toggle it.
#include <array>
#include <string>

#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "tui/app/views.hpp"

namespace tui {

// Marker, note and note style of a state; a state outside the table draws a blank marker and no note.
struct stateLook {
  std::string marker;
  text::Style markerStyle;
  std::string note;
  text::Style noteStyle;
  std::string word;  // the state in a word or two, for the STATE column
};
stateLook stateDecor(ItemState s);
// Line item i's look; an unchecked item's note says why.
stateLook lookOf(const Model& m, int i);

// What the design itself says of line item i, shown instead of its state's note: "do not populate"
// with the mark that says so, or "nothing to place" with the reason while the item is left out;
// empty when the design says nothing.
std::string designNote(const Model& m, int i);

// The library class of item i's part: the catalog record's, else the assembler's answer.
part::LibKind libOf(const Model& m, int i);

// Rebuilds `view` from the filter and the sort, then clamps the scroll.
void reindex(Model& m);
// Sort order of two line items under the current sort column.
bool itemLess(const Model& m, int a, int b);
// The rotation that sorts the ROT column: the override, else the automatic correction.
double rotOf(const Model& m, int i);

// Keeps a cursor among n rows and the first shown row such that the cursor is among the `rows` shown.
void clampWindow(int& cursor, int& top, int n, int rows);

// Where the table sits inside the main panel.
struct tableLayout {
  int w = 0, h = 0;   // content width and height
  int sideW = 0;      // sidebar width; 0 without a sidebar
  int tableW = 0;     // table width
  int rows = 0;       // data rows shown
  int firstRow = 0;   // screen row of the first data row
  int noteW = 0;      // width of the NOTE column
  int fullW = 0;      // width of a whole row
};
tableLayout layoutOf(const Model& m);
int visibleRows(const Model& m);
int maxHoff(const Model& m);

inline constexpr int columnCount = 11;
// The column of the datasheet links, which a click opens.
inline constexpr int datasheetColumn = 9;
// Column widths, the last (NOTE) from the table width.
std::array<int, columnCount> columnWidths(int noteW);
// The sort key of the header cell `c` of the full row; sortNone between columns and on columns
// that do not sort.
sortKey colSortKey(int c, const std::array<int, columnCount>& widths);

// Drawing.
text::Block tableBlock(const Model& m, int T, int H);
text::Line headRow(const Model& m);
text::Line rowView(const Model& m, int pos, const text::Line& separator);
text::Block vScrollCol(const Model& m, int H);
text::Line hScrollRow(int T, int fullW, int offset);
// The ROT cell: the override in amber, else the automatic correction in green.
text::Line rotCell(const Model& m, int i);
// The REF cell: the identifier, with "×n" when there are several base designators.
std::string refText(const kicad::Item& item);

// Scrolling by the bars.
void vScrollTo(Model& m, int y);
void hScrollTo(Model& m, int x);

// Opens line item i's datasheet; false when its part has none.
bool openDatasheet(const Model& m, int i);

}  // namespace tui
