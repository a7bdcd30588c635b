#pragma once
// The results table of catalog parts that the search screen and the Parts browser share: its
// columns for a width, heading, rows, and the cursor and scrolling over a list of parts. Each
// screen keeps its own partList record and decides which parts the list shows (its filters);
// the table only draws and moves over what it is given.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "part/part.hpp"
#include "text/line.hpp"

namespace tui {

// Column widths for a table `width` cells wide; lib is 0 when the LIBRARY column is left out.
struct resultCols {
  int code = 9;
  int lib = 0;
  int pkg = 7;
  int stock = 11;
  int price = 10;
  int sheet = 9;
  int mpn = 18;
  int desc = 8;
};
resultCols resultColsFor(int width, bool library);

// What the PRICE column says of a part, and its heading. Without an order in view (the Parts
// browser) it is the part's lowest break price; the search screen shows the unit price its line
// item's order pays.
struct priceColumn {
  std::string head = "PRICE";
  std::function<std::string(const part::Part&)> text;  // empty: the part's lowest break price
  std::string of(const part::Part& p) const { return text ? text(p) : p.PriceLabel(); }
};

// The heading row, fitted to the width.
text::Line partHead(const resultCols& cols, int width, const priceColumn& price = {});
// One row: the prefix, then the cells; the selected row is drawn whole in selectedRowStyle.
text::Line partRow(const resultCols& cols, int width, const part::Part& p, std::string_view prefix, bool selected,
                   const priceColumn& price = {});
// The library class cell: Basic good, Preferred bold, Extended a warning, unknown faint.
text::Line libCell(part::LibKind kind, std::string_view text);

// The part of a screen both tables keep: the last page received, the cursor and the first row
// shown (both index the list the screen shows), the search in flight and the match count.
struct partList {
  std::vector<part::Part> results;  // unfiltered, in catalog order
  int cursor = 0;
  int top = 0;
  int token = 0;     // number of the last search sent; other replies are dropped
  int debounce = 0;  // number of the last edit of the query
  bool loading = false;
  int total = 0;  // the source's match count over all pages
  int dropped = 0;  // parts the source sent that the search rules out (not Basic), left out
  std::string answered;  // the query the shown results answer; "" before any reply
  std::string failed;    // why the last search failed; "" once one answers or the query is gone
  bool inStockOnly = false;
  bool basicOnly = false;
};

// What the source sent that the search ruled out (" · 3 not Basic, left out"), or "": a short
// Basic-only list is not to be taken for all there is.
std::string leftOut(const partList& l);
// How many shown of how many the source matched ("12 of 340"), then leftOut.
std::string countOf(const partList& l, int shown);
// A search that failed leaves no results: those of the query before are no answer to this one,
// and a row left on screen could still be assigned.
void searchFailed(partList& l, std::string why);
// The list of a query that is gone: nothing to show, nothing failed.
void clearResults(partList& l);

// Holds cursor in the n shown parts and top so that the cursor is among `rows` rows from it.
void clampList(partList& l, int n, int rows);
// Moves the cursor by `delta` (clamped), or to the first or last part.
void moveCursor(partList& l, int delta, int n, int rows);
void cursorHome(partList& l, int n, int rows);
void cursorEnd(partList& l, int n, int rows);

// `rows` rows of the shown parts from top: "▶ " marks the cursor row, which is the selected row.
text::Block partRows(const partList& l, const std::vector<const part::Part*>& shown, const resultCols& cols,
                     int width, int rows, const priceColumn& price = {});
// The index into the shown parts of screen row y when the first result is on screen row
// `firstRow`; -1 when that row shows no part.
int partAt(const partList& l, int n, int y, int firstRow);
// Whether screen column x falls in the DATASHEET column of rows whose two-cell prefix starts at
// screen column `left`.
bool inSheetColumn(const resultCols& cols, int x, int left);

}  // namespace tui
