#pragma once
// What every screen works on after a design is opened: the bill-of-materials line items, the
// pick-and-place rows and, for a board, its drawing data, nets and pad geometry.
//
// A design comes either from a board (file, project file or folder) or from a BOM csv with an
// optional placement csv. A board design has PCBPath set and BOMPath empty, a BOM design the
// reverse; that is how the rest of the program tells them apart.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kicad/drift.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

// One BOM line item.
struct Item {
  std::vector<std::string> Designators;  // natural designator order after grouping
  // Designators that identify the item across a panel: the designators themselves on a board,
  // the designators without a panel-copy suffix ("_1", "_2") in a BOM.
  std::vector<std::string> Bases;
  std::string Value;
  std::string Footprint;  // footprint name (board) or package column (BOM)
  int Quantity = 0;       // parts per board
  std::string LCSC;       // assigned part code, empty when none
  bool DNP = false;
  std::string DNPReason;  // why it is not fitted (attribute, field or value); empty unless DNP
  bool ExcludeBOM = false;
  bool BoardOnly = false;  // footprints without a schematic symbol (attribute "board_only")
  // Why the assembler has nothing to place on it (no pads, holes only, a fiducial); empty when it has.
  std::string NothingToPlace;
  int RotOverride = 0;  // meaningful only with HasRotOverride
  bool HasRotOverride = false;
  // The part's centre from the footprint's anchor, in the footprint's library drawing (mm, Y
  // down), when the user applied one: positions.csv moves each placement there.
  std::optional<Point> PartOffset;
  std::vector<std::string> Nets;  // each once, byte order (board designs only)
  // The board's footprints the line item stands for, so a save edits exactly these even where
  // designators repeat (board designs only).
  std::vector<FootprintKey> Members;

  // The identifier the UI uses for a line item: first base, else first designator, else the value.
  const std::string& ID() const;
  // Left out of the order by the design itself (do not populate, excluded from the BOM, or nothing
  // to place and no part code the designer chose), as every line item starts when a design is opened.
  bool ExcludedByDesign() const { return DNP || ExcludeBOM || (!NothingToPlace.empty() && LCSC.empty()); }
};

// One pick-and-place row.
struct Placement {
  std::string Designator;
  double X = 0, Y = 0;    // mm, board coordinates, Y down
  double Rotation = 0;    // degrees as designed, before any assembler correction
  std::string Layer;      // "top" or "bottom"
  std::string Value;
  std::string Package;     // footprint name (board) or package column (csv)
  std::string PackageLib;  // footprint library nickname (board designs only)
  double BodyW = 0, BodyH = 0;  // box around the pads (board designs only)
  bool ExcludePos = false;      // the board leaves it out of position files (board designs only)
};

struct Design {
  std::string Name;     // board name, or the BOM file's name without extension
  std::string PCBPath;  // board designs only
  std::string BOMPath;  // BOM designs only
  std::string CPLPath;  // the placement file actually read (BOM designs with placements)
  std::vector<Item> Items;  // sorted by ID() in natural designator order
  // One per footprint (board, do-not-populate ones included) or the placement file's rows (BOM).
  std::vector<Placement> Placements;
  // Drawing data of a board; only a frame around the placements for a BOM; absent for a BOM
  // without placements.
  std::optional<kicad::Board> Board;
  std::vector<Net> Nets;  // board designs only
  // Pad geometry per footprint name, from the first footprint (designator order) of that name
  // that has pads, as its library draws it (kicad::LibraryLands); board designs only.
  std::map<std::string, std::vector<Land>> Lands;
  PositionOrigin PlaceOrigin;  // board designs only
  int Layers = 0;
  double BoardW = 0, BoardH = 0;
  // The board file as it was read, and each of its footprints then (board designs only): a save
  // compares them with the file as it is by then.
  FileStamp Stamp;
  std::vector<FootprintFacts> Footprints;
  // Properties an earlier version of this program wrote in the bare form that KiCad 8 and later
  // show on the fab layer (kicad::Component.BareOwnProperties); a save can rewrite them hidden.
  int BareOwnProperties = 0;
};

// The single loading entry point: `path` is what the user typed (a board, project file, folder, or
// a BOM .csv/.tsv); `cplPath` an optional placement file for a BOM (may be empty or blank).
base::Result<Design> Load(std::string_view path, std::string_view cplPath = {});

// The BOM branch of Load.
base::Result<Design> loadBOM(const std::string& path, std::string_view cplPath);

// Brings BOM rows into line-item form: a BOM that already lists several designators on a row is
// only sorted; one with a designator per row is merged like a board.
std::vector<Item> GroupItems(const std::vector<Item>& items);

// Merges items into line items, sorted by ID(). Items merge when value, footprint, do-not-populate
// and exclusion flags and designator prefix agree and their part codes do not differ: each
// distinct code forms its own line item, which items without a code join (the first code of the
// group in input order).
std::vector<Item> mergeItems(const std::vector<Item>& items);

// Distinct strings in byte order.
std::vector<std::string> uniqueSorted(std::vector<std::string> list);

}  // namespace kicad
