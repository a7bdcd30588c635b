#pragma once
// The order package: one zip the user uploads to the assembler, holding the bill of materials, the
// component positions and, for a board, its Gerber and drill files made by kicad-cli.
#include <string>
#include <vector>

#include "base/error.hpp"
#include "export/rotation.hpp"
#include "export/zipwriter.hpp"
#include "kicad/design.hpp"

namespace exporter {

// Writes the package to `zipPath` (as typed). `items` are the line items to order, `placements`
// the design's; `skip` leaves designators out of the positions and `overrides` replaces their
// automatic rotation. `boardPath` is empty for a BOM design; for a board, kicad-cli (when
// installed) supplies the positions and the fabrication files.
base::Status WriteOrderZip(const std::string& zipPath, const std::vector<kicad::Item>& items,
                           const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                           const std::string& boardPath, const Overrides& overrides);

// The board's positions as kicad-cli exports them; none (and no error) without the tool.
base::Result<std::vector<kicad::Placement>> genPositions(const std::string& boardPath);

// bom.csv: one row per line item.
base::Status writeBOM(ZipWriter& zip, const std::vector<kicad::Item>& items);
// positions.csv: one row per placement outside `skip`, with the rotation the assembler needs.
base::Status writeCPL(ZipWriter& zip, const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                      const Overrides& overrides);
// Every Gerber and drill file kicad-cli makes for the board, under gerber/ in name order; nothing
// without the tool.
base::Status addGerbers(ZipWriter& zip, const std::string& boardPath);

// The kicad-cli program: on $PATH, else at its usual install places; empty when not installed.
std::string FindKicadCLI();
// Removes the temporary folders of exports whose process was killed before it could.
void ClearLeftovers();

// The failure of a kicad-cli run: "kicad-cli <args>: <failure> <what it printed>".
base::Error cliError(const std::vector<std::string>& args, const std::string& out, const base::Error& err);

}  // namespace exporter
