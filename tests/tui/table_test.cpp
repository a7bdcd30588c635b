/*
 * Drives the component table through keys, mouse events and messages, then checks the Model's
 * fields and the rendered cells. table() builds the design; input goes through Update or press,
 * and the results are read from m.cursor, m.top, m.hoff, m.view and m.flash, or from the row and
 * layout functions. m.view lists item indices in display order, so a change to the sort fields
 * made by hand needs reindex before the view is read. Positions are worked out from the terminal
 * size, and a change to the layout moves the click coordinates with it. The last tests cover
 * jumping to a part, the auto-assign review and undo.
 */
#include <gtest/gtest.h>

#include "design_support.hpp"
#include "support/printers.hpp"
#include "text/width.hpp"
#include "tui/app/jump.hpp"
#include "tui/components/save.hpp"
#include "tui/components/table.hpp"
#include "tui/components/undo.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {
namespace {

using tuitest::press;

// A design of n resistors on the table at a terminal of w × h.
Model table(int n, int coded, int w = 124, int h = 40) {
  // The content area is 4 cells narrower and 4 lines shorter than the terminal, so the default 124
  // × 40 leaves 120 × 36. The first `coded` items carry C25744 and upward, and R1 is index 0.
  Model m = tuitest::fresh();
  m.load.field.Blur();
  Update(m, tuitest::size(w, h));
  tuitest::loadItems(m, n, coded);
  m.mode = modeTable;
  reindex(m);
  return m;
}

// With no prices given, the part has a stock but no unit price, a case the price sort has to
// handle.
part::Part catalogPart(const std::string& code, int stock, std::vector<part::Price> prices = {}) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = code;
  p.Desc = "10kΩ ±1% 62.5mW 0402";
  p.Stock = stock;
  p.Prices = std::move(prices);
  return p;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

Msg mouse(int x, int y, term::MouseButton b, term::MouseAction a) { return term::MouseMsg{x, y, b, a}; }

TEST(TableLayout, SidebarAndTableWidthsFollowTheContentWidth) {
  struct Case {
    // W is the content width, S the sidebar, T the table, and maxHoff the cells left to scroll.
    // Without a sidebar T is W − 1, the last cell being the scroll bar; with one it is W − 50. At
    // W = 123 that gives 123 − 50 = 73, and 150 − 73 = 77 cells to scroll. Space beyond the
    // 150-cell row goes to the note: at W = 240 the table has 190, so the note grows from 21 to
    // 61.
    int W, S, T, noteW, fullW, maxHoff;
  };
  // The sidebar comes once the table keeps the columns up to STOCK beside it.
  for (Case c : {Case{79, 0, 78, 21, 150, 72}, Case{80, 0, 79, 21, 150, 71}, Case{120, 0, 119, 21, 150, 31},
                 Case{122, 0, 121, 21, 150, 29}, Case{123, 48, 73, 21, 150, 77}, Case{200, 48, 150, 21, 150, 0},
                 Case{240, 48, 190, 61, 190, 0}}) {
    Model m = table(3, 1, c.W + 4, 30);
    tableLayout l = layoutOf(m);
    EXPECT_EQ(l.sideW, c.S) << c.W;
    EXPECT_EQ(l.tableW, c.T) << c.W;
    EXPECT_EQ(l.noteW, c.noteW) << c.W;
    EXPECT_EQ(l.fullW, c.fullW) << c.W;
    EXPECT_EQ(maxHoff(m), c.maxHoff) << c.W;
    // 26 lines less the header, the rule and the bottom line leave 23, even at the widths where
    // there is nothing to scroll sideways.
    EXPECT_EQ(l.rows, 23) << c.W;
    text::Block body = viewTable(m, c.W, 26);
    ASSERT_EQ(body.size(), 26u);
    for (const text::Line& line : body) EXPECT_EQ(line.Width(), c.W) << c.W;
    EXPECT_EQ(body[0].Plain().find("Overview") != std::string::npos, c.S > 0) << c.W;
  }
  // No items at all: one line of text comes back, not a body padded to 20 lines.
  Model empty = tuitest::fresh();
  empty.mode = modeTable;
  EXPECT_EQ(tuitest::rows(viewTable(empty, 100, 20)), std::vector<std::string>{"no components"});
}

TEST(TableKeys, HorizontalScrollStepsByEightUpToTheEnd) {
  Model m = table(3, 1);  // content width 120: 31 cells to scroll
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    press(m, "right");
    seen.push_back(m.hoff);
  }
  EXPECT_EQ(seen, (std::vector<int>{8, 16, 24, 31, 31}));
  // Going left subtracts 8 from where the clamp stopped, 31 − 8 = 23, so the way back does not
  // retrace the stops at 24 and 16.
  press(m, "h");
  EXPECT_EQ(m.hoff, 23);
  text::Block body = viewTable(m, 120, 36);
  EXPECT_TRUE(body[0].Plain().starts_with("    | VALUE")) << body[0].Plain();  // "STATE" scrolled off at cell 23
}

// The window moves only as far as it must to keep the cursor visible: with 33 rows, cursor 33
// needs top 1, and the last item, 59, needs top 60 − 33 = 27. A page is as long as the visible
// rows, so pgup from 59 lands on 26, and moves past either end leave the cursor where it is.
TEST(TableKeys, MovementQuitAndTheCsvRefusals) {
  Model m = table(60, 0);  // 33 rows shown
  int rows = visibleRows(m);
  ASSERT_EQ(rows, 33);
  press(m, "pgdown");
  EXPECT_EQ(m.cursor, 33);
  EXPECT_EQ(m.top, 1);
  press(m, "j");
  press(m, "down");
  EXPECT_EQ(m.cursor, 35);
  press(m, "k");
  EXPECT_EQ(m.cursor, 34);
  press(m, "G");
  EXPECT_EQ(m.cursor, 59);
  EXPECT_EQ(m.top, 27);
  press(m, "down");
  EXPECT_EQ(m.cursor, 59);
  press(m, "pgup");
  EXPECT_EQ(m.cursor, 26);
  press(m, "home");
  EXPECT_EQ(m.cursor, 0);
  EXPECT_EQ(m.top, 0);
  press(m, "up");
  EXPECT_EQ(m.cursor, 0);

  // The refusal depends on where the design came from: a board without nets gets one wording, and
  // a bom csv, set up below by swapping the paths, gets another.
  press(m, "n");
  EXPECT_EQ(m.flash, "this board has no nets on any pad");
  EXPECT_EQ(m.mode, modeTable);
  m.pcbPath.clear();
  m.bomPath = "/x/bom.csv";
  press(m, "w");  // the codes go to a new csv beside it, here in a folder that is not there
  EXPECT_TRUE(m.err.starts_with("write failed: ")) << m.err;
  // Clears the failed write's error before the next key is tried.
  m.err.clear();
  press(m, "n");
  EXPECT_EQ(m.flash, "no nets — a bom csv carries no connectivity");
  EXPECT_TRUE(Update(m, tuitest::typed("q")).Quits());

  // With nothing loaded there is neither a board nor a csv to speak of.
  Model none = tuitest::fresh();
  none.mode = modeTable;
  for (const char* k : {"w", "n", "x", "o", "O", "down"}) {
    // A one-character key is also passed as typed text, while a named key such as "down" has none.
    // No key may start a command or leave a message here.
    EXPECT_FALSE(Update(none, tuitest::key(k, std::string(k).size() == 1 ? k : "")));
    EXPECT_EQ(none.flash, "") << k;
  }
}

TEST(TableKeys, NetsOpenTheNetListAndSlashOpensTheFilterBar) {
  Model m = table(3, 0);
  m.designNets = {kicad::Net{"GND", {"R1"}}};
  // Text left from an earlier search has to be gone when the list opens; the filter bar below does
  // the opposite and keeps its text, resetting only the chosen suggestion.
  m.nets.field.SetValue("old");
  press(m, "n");
  EXPECT_EQ(m.mode, modeNets);
  EXPECT_TRUE(m.nets.open);
  EXPECT_EQ(m.nets.field.Value(), "");
  EXPECT_TRUE(m.nets.field.Focused());

  Model f = table(3, 0);
  f.filter.field.SetValue("val:10k");
  f.filter.sug = 4;
  press(f, "tab");
  EXPECT_TRUE(f.filter.open);
  EXPECT_TRUE(f.filter.field.Focused());
  EXPECT_EQ(f.filter.sug, 0);
  EXPECT_EQ(f.filter.field.Value(), "val:10k");
  // The open filter bar takes one line above the table, so the first row moves from 4 to 5 and 33
  // visible rows become 32. Mouse clicks are mapped through the same first row.
  EXPECT_EQ(layoutOf(f).firstRow, 5);
  EXPECT_EQ(visibleRows(f), 32);
}

TEST(TableSort, HeaderClicksSortAndReverseKeepingDesignOrderAmongEquals) {
  // The 2 added to each x below is the left margin; the rest is the cell within the row.
  Model m = table(4, 0, 204, 40);  // wide enough that every header is on screen
  int qty[] = {3, 1, 2, 1};
  for (int i = 0; i < 4; ++i) m.items[i].Quantity = qty[i];
  const int header = 2;
  Update(m, tuitest::click(2 + 54, header));  // "QTY" starts at cell 54 of the row
  EXPECT_EQ(m.sort, sortQty);
  EXPECT_TRUE(m.sortAsc);
  EXPECT_EQ(m.view, (std::vector<int>{1, 3, 2, 0}));
  EXPECT_NE(headRow(m).Plain().find("QTY▲"), std::string::npos);
  // Cell 57 is the last of the four-cell QTY column, where the arrow is drawn, and it still counts
  // as the header.
  Update(m, tuitest::click(2 + 57, header));
  EXPECT_FALSE(m.sortAsc);
  // Items 1 and 3 both have quantity 1 and keep that order in both directions. Reversing the
  // finished ascending list would have put 3 before 1.
  EXPECT_EQ(m.view, (std::vector<int>{0, 2, 1, 3}));
  EXPECT_NE(headRow(m).Plain().find("QTY▼"), std::string::npos);

  for (int x : {2 + 117, 2 + 129, 2 + 20, 2 + 12, 2 + 200}) {  // DATASHEET, NOTE, STATE, between columns, past the row
    Update(m, tuitest::click(x, header));
    EXPECT_EQ(m.sort, sortQty) << x;
    EXPECT_FALSE(m.sortAsc) << x;
  }
}

// Designators compare by letters and then by number, so R2 comes before R10. An item with no part
// and a part with no price both sort below any price: ascending gives 1, 2, then 0.3 and 0.5. In
// descending order those two move to the end but stay as 1, 2, since equals keep design order.
TEST(TableSort, ColumnsOrderAsTheirValues) {
  Model m = table(4, 0);
  m.items[0].Designators = m.items[0].Bases = {"R10"};
  m.items[1].Designators = m.items[1].Bases = {"C5"};
  m.items[2].Designators = m.items[2].Bases = {"R2"};
  m.items[3].Designators = m.items[3].Bases = {"R1"};
  // By the price one board pays: C1's break at 100 is cheaper than C3, but one board buys one part.
  m.assigned[0] = catalogPart("C1", 10, {{1, 0.5}, {100, 0.2}});
  m.assigned[2] = catalogPart("C2", 20);  // no price breaks
  m.assigned[3] = catalogPart("C3", 30, {{1, 0.3}});
  struct Case {
    sortKey key;
    bool asc;
    std::vector<int> want;
  };
  for (const Case& c : {Case{sortRef, true, {1, 3, 2, 0}}, Case{sortPrice, true, {1, 2, 3, 0}},
                        Case{sortStock, false, {3, 2, 0, 1}}, Case{sortPrice, false, {0, 3, 1, 2}}}) {
    m.sort = c.key;
    m.sortAsc = c.asc;
    // Setting the sort fields alone leaves m.view as it was; the new order exists only after this
    // call.
    reindex(m);
    EXPECT_EQ(m.view, c.want) << c.key << " " << c.asc;
  }
}

// The price a line item shows is what one of its parts costs at the quantity the order buys for
// the board count: boards × quantity, raised to the minimum buy; never the largest break's.
TEST(TableRows, ThePriceIsTheUnitPriceAtTheQuantityTheOrderBuys) {
  Model m = table(1, 1, 204, 40);
  m.items[0].Quantity = 2;
  m.assigned[0] = catalogPart("C25744", 1000000, {{100, 0.08}, {1000, 0.02}, {10000, 0.0005}});
  m.assigned[0]->MinBuy = 100;
  EXPECT_NE(headRow(m).Plain().find("EACH @BUY"), std::string::npos) << headRow(m).Plain();
  // With 2 per board, a target of 250 buys 500, still on the break at 100, while 500 buys exactly
  // 1,000 and so reaches the next break. A target of 0 counts as one board: it needs 2, which the
  // minimum buy raises to 100.
  struct Case {
    int target;
    const char* price;
    const char* sidebar;
  } cases[] = {
      {0, "$0.08", "$0.08 each, 100 bought"},  // one board buys the minimum
      {250, "$0.08", "$0.08 each, 500 bought"},
      {500, "$0.02", "$0.02 each, 1,000 bought"},
      {5000, "$0.0005", "$0.0005 each, 10,000 bought"},
  };
  for (const Case& c : cases) {
    m.check.target = c.target;
    std::string row = rowView(m, 0, text::Line(" │ ")).Plain();  // the cursor row: cells three blanks apart
    // Padding the price to its 10-cell column keeps "$0.0" from matching inside a longer price
    // such as "$0.0005".
    EXPECT_NE(row.find("   " + pad(c.price, 10) + "   "), std::string::npos) << c.target << ": " << row;
    std::string side;
    for (const text::Line& l : viewTable(m, 200, 38)) side += l.Plain() + "\n";
    EXPECT_NE(side.find(c.sidebar), std::string::npos) << c.target << ": " << side.substr(side.find("price"), 120);
  }
}

TEST(TableState, StatesFollowCodesRecordsLookUpsAndExclusion) {
  // All five items have codes, C25744 to C25748, so each state below comes from the records or the
  // exclusion and not from a missing code.
  Model m = table(5, 5);
  m.assigned[1] = catalogPart("C25745", 0);
  m.asmRecords["C25745"] = AsmRecord{true, 500, part::Basic, ""};  // the assembler's stock wins
  m.assigned[2] = catalogPart("C25746", 0);
  m.asmRecords["C25746"] = AsmRecord{true, 0, part::Basic, ""};
  // An assembler record that says the part is not there is enough for stateNoAsm, even with no
  // catalog part assigned to the item.
  m.asmRecords["C25747"] = AsmRecord{false, 0, part::Unknown, ""};
  m.excluded[4] = true;
  EXPECT_EQ(stateOf(m, 0), stateUnchecked);  // a code whose record has not arrived yet
  EXPECT_EQ(stateOf(m, 1), stateOK);
  EXPECT_EQ(stateOf(m, 2), stateOutOfStock);
  EXPECT_EQ(stateOf(m, 3), stateNoAsm);
  // Exclusion is decided ahead of the code, whose record has not arrived either; without it this
  // item would be unchecked like item 0.
  EXPECT_EQ(stateOf(m, 4), stateExcluded);
  // An index outside the design reads as unassigned instead of failing.
  EXPECT_EQ(stateOf(m, 99), stateUnassigned);

  // "x" on a do-not-populate item changes nothing: the board's choice stands, and it says so.
  m.items[4].DNP = true;
  m.items[4].LCSC.clear();
  m.cursor = 4;
  press(m, "x");
  EXPECT_TRUE(m.isExcluded(4));
  EXPECT_EQ(stateOf(m, 4), stateExcluded);
  EXPECT_NE(m.flash.find("do-not-populate parts are kept as the board has them"), std::string::npos);
  EXPECT_NE(rowView(m, 4, text::Line(" │ ")).Plain().find("do not populate"), std::string::npos);
}

// Each row shows one combination: item 0 is under the cursor with its look-up pending, 1 is an
// extended part, 2 a basic part with a manual rotation, and 3 has no code. The row is 150 cells
// wide in every case.
TEST(TableRows, MarkersNotesAndCellStyles) {
  Model m = table(4, 3, 204, 40);
  m.assigned[1] = catalogPart("C25745", 1234567, {{1, 0.0123}});
  m.assigned[1]->Lib = part::Extended;
  m.assigned[1]->Datasheet = "https://example.com/ds.pdf";
  m.assigned[2] = catalogPart("C25746", 5);
  m.assigned[2]->Lib = part::Basic;
  tuitest::assemblerAnswers(m);
  m.items[2].HasRotOverride = true;  // an override equal to the automatic 0° is still amber
  m.items[0].Designators = m.items[0].Bases = {"R1", "R7", "R9"};
  m.items[0].Quantity = 3;
  const text::Line sep(" │ ", faintStyle);

  text::Line cursorRow = rowView(m, 0, sep);
  // Its record is still being looked up: "checking…", not the word a failure gets.
  EXPECT_TRUE(cursorRow.Plain().starts_with("▶ R1 ×3       ◌ checking…    10k")) << cursorRow.Plain();
  // The first and last cells both carry the selection style, so the highlight spans the row and
  // replaces the per-cell colours seen on the others.
  EXPECT_EQ(tuitest::styleAt(cursorRow, 0), selectedRowStyle);
  EXPECT_EQ(tuitest::styleAt(cursorRow, 149), selectedRowStyle);
  EXPECT_EQ(cursorRow.Width(), 150);

  text::Line extended = rowView(m, 1, sep);
  std::string plain = extended.Plain();
  EXPECT_TRUE(plain.starts_with("● R2 ")) << plain;
  EXPECT_EQ(tuitest::styleAt(extended, 0), okStyle);
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "R2")), accentStyle);
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "C25745")), warnStyle);
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "1,234,567")), okStyle);
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "datasheet")), linkStyle);
  // The item's own value is "10k" without the ohm sign, so this search finds the part's
  // description in the note column and not the VALUE cell.
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "10kΩ")), dimStyle);  // the part's text
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "│")), faintStyle);

  text::Line basic = rowView(m, 2, sep);
  EXPECT_EQ(tuitest::styleAt(basic, tuitest::columnOf(basic, "C25746")), okStyle);
  // The same 0° is amber here and in the ok style on the row above: the colour tells whether the
  // angle was set by hand, not what it is.
  EXPECT_EQ(tuitest::styleAt(basic, tuitest::columnOf(basic, "0°")), warnStyle);
  EXPECT_EQ(tuitest::styleAt(extended, tuitest::columnOf(extended, "0°")), okStyle);

  text::Line unassigned = rowView(m, 3, sep);
  EXPECT_TRUE(unassigned.Plain().starts_with("○ R4 "));
  EXPECT_EQ(tuitest::styleAt(unassigned, 0), faintStyle);
  EXPECT_EQ(tuitest::styleAt(unassigned, tuitest::columnOf(unassigned, "—")), faintStyle);
  EXPECT_EQ(tuitest::styleAt(unassigned, tuitest::columnOf(unassigned, "needs LCSC part")), faintStyle);
  // An index past the last item gives a blank row of full width, which keeps the lines below a
  // short list aligned.
  EXPECT_EQ(rowView(m, 9, sep).Plain(), std::string(150, ' '));

  text::Block body = tableBlock(m, 150, 36);
  EXPECT_TRUE(body[0].Plain().starts_with("  REF       | STATE        | VALUE      | LCSC      | QTY  | STOCK       | FOOTPRINT"))
      << body[0].Plain();
  EXPECT_EQ(tuitest::styleAt(body[0], 3), headerStyle);
  EXPECT_EQ(body[1].Plain(), repeat("─", 150));
}

TEST(TableScroll, BarsThumbsClicksAndDrags) {
  Model m = table(100, 0, 124, 30);  // content 120 × 26: 23 rows, table 119 cells, no sidebar
  tableLayout l = layoutOf(m);
  ASSERT_EQ(l.rows, 23);
  // The bar's column runs the whole height of the body: two lines beside the header and rule, 23
  // for the track, and one at the bottom. Track cell 0 is thus y = 2 here, and y = 4 on the
  // screen.
  text::Block bar = vScrollCol(m, 26);
  EXPECT_EQ(bar[0].Plain(), "│");
  for (int y = 2; y < 7; ++y) EXPECT_EQ(bar[y].Plain(), "█") << y;  // 23 × 23 / 100 = 5 cells
  EXPECT_EQ(bar[7].Plain(), "│");
  EXPECT_EQ(bar[25].Plain(), "│");

  const int barX = l.tableW + 2;
  // The last of 23 track cells maps to the furthest top, 100 − 23 = 77, and the cursor comes along
  // so that it stays in view. The thumb then fills the track's last 5 cells, 20 to 24.
  Update(m, tuitest::click(barX, 4 + 22));  // the track's last cell
  EXPECT_EQ(m.drag, 1);
  EXPECT_EQ(m.top, 77);
  EXPECT_EQ(m.cursor, 77);
  bar = vScrollCol(m, 26);
  for (int y = 20; y < 25; ++y) EXPECT_EQ(bar[y].Plain(), "█") << y;
  Update(m, mouse(barX, 4 + 11, term::MouseButton::Left, term::MouseAction::Motion));
  EXPECT_EQ(m.top, 38);  // 77 × 11 / 22
  Update(m, mouse(barX, 4 + 11, term::MouseButton::None, term::MouseAction::Release));
  EXPECT_EQ(m.drag, 0);
  // Motion counts only while m.drag is set; the press chose which bar is being dragged, 1 for
  // vertical and 2 for horizontal.
  Update(m, mouse(barX, 4, term::MouseButton::Left, term::MouseAction::Motion));
  EXPECT_EQ(m.top, 38);  // no drag any more

  EXPECT_EQ(hScrollRow(70, 136, 0).Plain(), repeat("━", 36) + repeat("─", 34));  // 70 × 70 / 136 = 36
  // Cell 118 is the last of the 119-cell table, so the click scrolls to the maximum, 150 − 119 =
  // 31.
  Update(m, tuitest::click(2 + 118, l.h + 1));  // the horizontal bar's right end
  EXPECT_EQ(m.drag, 2);
  EXPECT_EQ(m.hoff, 31);
  Update(m, mouse(2, l.h + 1, term::MouseButton::Left, term::MouseAction::Motion));
  EXPECT_EQ(m.hoff, 0);

  // A click on a row selects it; the wheel moves the cursor.
  Update(m, mouse(10, 4 + 3, term::MouseButton::None, term::MouseAction::Release));
  Update(m, tuitest::click(10, 4 + 3));
  EXPECT_EQ(m.cursor, 41);
  Update(m, mouse(10, 10, term::MouseButton::WheelDown, term::MouseAction::Press));
  EXPECT_EQ(m.cursor, 42);
  Update(m, mouse(10, 10, term::MouseButton::WheelUp, term::MouseAction::Press));
  Update(m, mouse(10, 10, term::MouseButton::WheelUp, term::MouseAction::Press));
  EXPECT_EQ(m.cursor, 40);
  // The pointer is over item 41 while the cursor is on 40, so an unchanged cursor shows that the
  // right button does not select.
  Update(m, mouse(10, 4 + 3, term::MouseButton::Right, term::MouseAction::Press));
  EXPECT_EQ(m.cursor, 40);
}

TEST(TableJump, ToADesignatorOrWhyNot) {
  Model m = table(8, 0);
  m.mode = modeCheck;
  // A failed jump leaves the mode alone and repeats the name as it was typed; a successful one
  // switches to the table and shows the design's own spelling.
  jumpToComponent(m, "u9");
  EXPECT_EQ(m.flash, "u9 is not in this design — nothing to open");
  EXPECT_EQ(m.mode, modeCheck);
  m.flash.clear();
  // Surrounding blanks and letter case are ignored, and a name that is blank after trimming
  // matches nothing instead of the first item.
  EXPECT_EQ(itemIndexOf(m, "  r5 "), 4);
  EXPECT_EQ(itemIndexOf(m, " "), -1);
  jumpToComponent(m, "r5");
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_EQ(m.sel(), 4);
  EXPECT_EQ(m.flash, "→ R5");

  // Narrowing the view by hand stands in for a filter: R5 is index 4, which neither entry names.
  m.view = {0, 1};  // the line item is in the design but not listed
  m.flash.clear();
  jumpToComponent(m, "R5");
  EXPECT_EQ(m.flash, "R5 is in the design but not on screen");
}

// As an auto-assign run leaves it: R1 given a part, the other line items skipped.
Model reviewed(int w, int h) {
  Model m = table(12, 0, w, h);
  // The snapshot has to be taken before the code and part are written below, since the review row
  // carries it as the item's earlier state.
  itemSnap before = snapOf(m, 0);
  part::Part p;
  p.Code = "C25744";
  p.Desc = "RES 10kΩ ±1% 0402";
  p.Package = "0402";
  p.Stock = 5000;
  p.Lib = part::Basic;
  p.Prices = {{1, 0.001}};
  m.items[0].LCSC = p.Code;
  m.assigned[0] = p;
  m.review.rows.push_back({0, true, "Basic · stock covers 1 · $0.0010 a board", before});
  // Skipped rows carry an empty snapshot, as nothing about those items changed.
  for (int i = 1; i < 12; ++i) m.review.rows.push_back({i, false, "nothing in stock among 2 matches", {}});
  openReview(m);
  return m;
}

TEST(AutoAssignReview, FitsEveryTerminalSaysWhyAndEscLeadsBack) {
  // The smallest and a large terminal have to show the same content: exactly h lines, none wider
  // than w in cells rather than bytes.
  for (auto [w, h] : {std::pair{80, 24}, std::pair{200, 60}}) {
    Model m = reviewed(w, h);
    std::vector<std::string> screen = tuitest::rows(View(m));
    ASSERT_EQ(static_cast<int>(screen.size()), h);
    std::string all;
    for (const std::string& r : screen) {
      EXPECT_LE(text::Width(r), w) << r;
      all += r + "\n";
    }
    for (const char* want : {"Auto-assign review", "1 assigned · 11 skipped", "→ C25744  10kΩ · 0402 · Basic · stock 5,000",
                             "won: Basic · stock covers 1", "y accept", "esc back"})
      EXPECT_NE(all.find(want), std::string::npos) << want << " at " << w << "×" << h << "\n" << all;
    // The reason shown follows the selected row: R1 gives why its part won, and one step down R2
    // gives why it was skipped.
    Update(m, tuitest::key("down"));
    all.clear();
    for (const std::string& r : tuitest::rows(View(m))) all += r + "\n";
    EXPECT_NE(all.find("skipped: nothing in stock among 2 matches"), std::string::npos) << all;
    Update(m, tuitest::key("esc"));
    EXPECT_FALSE(m.review.open);
    EXPECT_EQ(m.mode, modeTable);
    EXPECT_EQ(m.items[0].LCSC, "C25744") << "leaving the review keeps the run";
  }
}

// Exclusion, rotation and clearing a code are three different kinds of change, all on R1, and they
// share one history that is walked back in reverse order.
TEST(TableUndo, EveryTableChangeGoesBackAndComesAgainOneStepAtATime) {
  Model m = table(3, 1);
  press(m, "x");
  press(m, "o");
  press(m, "c");
  EXPECT_TRUE(m.items[0].LCSC.empty());
  EXPECT_EQ(m.flash, "R1 code C25744 cleared — w removes it from the board (u undoes)");
  press(m, "down");
  press(m, "c");
  EXPECT_EQ(m.flash, "R2 has no code to clear");
  // The refused clear on R2 left no entry, so the history holds just the three changes that took
  // effect.
  ASSERT_EQ(m.undo.done.size(), 3u);
  press(m, "u");
  EXPECT_EQ(m.items[0].LCSC, "C25744");
  EXPECT_EQ(m.flash, "undone: R1 (U redoes)");
  press(m, "u");
  EXPECT_FALSE(m.items[0].HasRotOverride);
  press(m, "u");
  EXPECT_FALSE(m.isExcluded(0));
  press(m, "u");
  EXPECT_EQ(m.flash, "nothing to undo");
  // Undoing everything brings the items back to what was loaded, so nothing counts as unsaved any
  // more.
  EXPECT_EQ(unsavedItems(m), 0);
  // Only two of the three undone steps are redone. The cleared code is still waiting to be redone
  // when the new change below discards it.
  press(m, "U");
  press(m, "U");
  EXPECT_TRUE(m.isExcluded(0));
  EXPECT_TRUE(m.items[0].HasRotOverride);
  press(m, "x");  // a new change drops what was undone
  press(m, "U");
  EXPECT_EQ(m.flash, "nothing to redo");
}

}  // namespace
}  // namespace tui
