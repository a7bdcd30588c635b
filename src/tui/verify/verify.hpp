#pragma once
// The Verify view: a BOM compared with the schematic and the board, drawn as a table of
// designators that can be filtered, scrolled and followed into the Components table.
#include <string>

#include "kicad/schdiff.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// Where the schematic is looked for: the board, else the folder of the BOM design; "" without a design.
std::string schPath(const Model& m);
// Compares against the path in the field; an error line when it is empty.
Cmd startDiff(Model& m);
// Reads the schematic, the board as saved and the BOM, and compares them, off the event thread.
Cmd diffCmd(const std::string& sch, const std::string& pcb, kicad::Side ref, const std::string& bomPath);
// The comparison itself, as the command runs it.
base::Result<kicad::SchDiff> runDiff(const std::string& sch, const std::string& pcb, kicad::Side ref,
                                     const std::string& bomPath);
void clampDiff(Model& m);

// Rows of the last comparison that pass the row filter, as indices into its rows.
std::vector<int> diffShown(const Model& m);
// Table rows that fit the content height.
int diffPage(const Model& m);
int diffMaxHoff(const Model& m);

// Drawing pieces.
text::Line diffCounts(const Model& m);
text::Line diffFooter(const Model& m, int width);
text::Line diffCandidateLine(const Model& m, int width);
text::Line diffMark(const kicad::Row& row);
text::Block diffTable(const Model& m);

}  // namespace tui
