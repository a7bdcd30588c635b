#pragma once
// The search screen that gives one line item a catalog part: the query and filters taken from
// the item, debounced re-searches, source switching and assignment. Also what automatic
// assignment shares with it: the query and value kind of a line item and the package pattern.
#include <string>
#include <vector>

#include "part/part.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// The query for a line item: its value written the catalog way when it names one, else its value text.
std::string searchKeyword(const kicad::Item& item);
// The leading letters of the item's identifier (R12 → R, FB3 → FB).
std::string refPrefix(const kicad::Item& item);
// The value kind by the value text, else by the designator prefix.
value::Kind deriveKind(const std::string& value, const std::string& prefix);
// The single-chip package size a footprint name states as a name part of its own ("0402" in
// C_0402_1005Metric), or "" (arrays and networks such as R_Array_Concave_4x0402 have none).
std::string packageOf(const std::string& footprint);

// One search of `source` (null: none configured), first page of 100, answered with the token.
// Runs with the web client's interactive slot, so background look-ups never hold it up.
Cmd searchCmd(std::shared_ptr<part::Provider> source, int token, const std::string& query, bool basicOnly);

// Rows of results the screen shows.
int searchRows(const Model& m);
void clampSearch(Model& m, int rows);
// name is "pkg", "type", "stock" or "basic"; only "basic" searches again.
Cmd toggleSearchFilter(Model& m, const std::string& name);
Cmd switchSource(Model& m);
Cmd research(Model& m);
// Gives the result under the cursor to the selected line item and returns to the table.
void assignSelected(Model& m);

text::Line sourceChips(const Model& m);
text::Line filterChips(const Model& m);

}  // namespace tui
