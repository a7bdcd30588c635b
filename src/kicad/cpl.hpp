#pragma once
// Placement (pick-and-place) csv files: reading them, finding one beside a BOM, and framing the
// placements so a BOM design can be drawn.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kicad/design.hpp"
#include "kicad/kicad.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

// The rows of a placement csv (path as typed). Errors: "empty CPL",
// "could not detect CPL columns (need Designator/X/Y)", "no placements in CPL", a quote never
// closed, and a coordinate or rotation that is not a finite number ("line 7, column 2 "Mid X":
// "12in" is not a number"; coordinates may end in "mm").
base::Result<std::vector<Placement>> ImportCPL(std::string_view path);
// The same from csv records already read; `lines` as parseCSV gives them.
base::Result<std::vector<Placement>> cplPlacements(std::vector<CSVRow> records, const std::vector<int>& lines = {});
// The file is no placement file at all (no header, no X/Y columns, no rows), as opposed to a
// placement file with a fault in it.
bool NotPlacementFile(const base::Error& err);

// A placement file beside the BOM at `bomPath`, chosen by name (board_bom.csv -> board_cpl.csv,
// board_pos.csv, ...); empty when there is none.
std::string findCPL(const std::string& bomPath);

// A board with no layers and no outline whose extent is the placements' box widened by 2 mm;
// absent for no placements.
std::optional<Board> placementFrame(const std::vector<Placement>& placements);

// "bottom" for b, bot, back and bottom in any letter case; "top" for everything else.
std::string normLayer(std::string_view text);

}  // namespace kicad
