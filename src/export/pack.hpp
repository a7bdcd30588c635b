#pragma once
// The order package: one zip the user uploads to the assembler, holding the bill of materials, the
// component positions and, for a board, its Gerber and drill files made by kicad-cli.
#include <map>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "export/rotation.hpp"
#include "export/zipwriter.hpp"
#include "kicad/design.hpp"

namespace exporter {

// The board an order is made from: its file, which kicad-cli reads, and the origin of its
// position files. Empty for a BOM design, whose placement rows keep the frame of their own file.
struct OrderBoard {
  std::string Path;
  kicad::PositionOrigin Origin;
};

// How far positions.csv moves a placement from its footprint's anchor to the part's centre, by
// designator, in the position file's frame (mm, Y up).
using Shifts = std::map<std::string, kicad::Point>;

// Writes the package to `zipPath` (as typed). `items` are the line items to order, `placements`
// the design's (a board's in board coordinates); `skip` leaves designators out of the positions
// and `overrides` replaces their automatic rotation; `shifts` moves them to their parts' centres.
// For a board, positions.csv is in KiCad's
// position-file frame, made by kicad-cli when installed and from the placements otherwise.
base::Status WriteOrderZip(const std::string& zipPath, const std::vector<kicad::Item>& items,
                           const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                           const OrderBoard& board, const Overrides& overrides, const Shifts& shifts = {});

// The board's positions as kicad-cli exports them; none (and no error) without the tool.
base::Result<std::vector<kicad::Placement>> genPositions(const OrderBoard& board);

// A board's placements in KiCad's position-file frame: measured from the origin, Y negated so it
// grows upwards, bottom-side X as on the board (not mirrored).
std::vector<kicad::Placement> inPositionFrame(std::vector<kicad::Placement> placements,
                                              const kicad::PositionOrigin& origin);

// The assembler's bill of materials: one row per line item, with its part code.
std::string BOMText(const std::vector<kicad::Item>& items);
// bom.csv: one row per line item.
base::Status writeBOM(ZipWriter& zip, const std::vector<kicad::Item>& items);
// positions.csv: one row per placement outside `skip`, with the rotation the assembler needs, at
// its part's centre.
base::Status writeCPL(ZipWriter& zip, const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                      const Overrides& overrides, const Shifts& shifts = {});
// Every Gerber and drill file kicad-cli makes for the board, in the frame of its positions, under
// gerber/ in name order; nothing without the tool.
base::Status addGerbers(ZipWriter& zip, const OrderBoard& board);

// The kicad-cli program: on $PATH, else at its usual install places; empty when not installed.
std::string FindKicadCLI();
// Removes the temporary folders of exports whose process was killed before it could.
void ClearLeftovers();

// The failure of a kicad-cli run: "kicad-cli <args>: <failure> <what it printed>".
base::Error cliError(const std::vector<std::string>& args, const std::string& out, const base::Error& err);

}  // namespace exporter
