#pragma once
// Compares, designator by designator, what the schematic, the board and a BOM say a design holds.
// One side is the reference; every other side present is checked against it for presence,
// do-not-populate and exclusion, value, footprint and part code.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kicad/design.hpp"
#include "kicad/sch.hpp"

namespace kicad {

enum class Side : int { Sch = 0, PCB = 1, BOM = 2 };
// "schematic", "pcb", "bom".
std::string String(Side s);
// "sch", "pcb", "bom".
std::string shortName(Side s);

enum class DiffKind : int {
  Missing = 0,
  NotInSchematic = 1,
  DNPListed = 2,
  ExcludedListed = 3,
  Value = 4,
  Footprint = 5,
  PartCode = 6,
};
// "missing", "not in schematic", "dnp but listed", ... ; "?" for anything else.
std::string String(DiffKind k);
bool Severe(DiffKind k);

// One side's view of one designator.
struct Cell {
  bool Present = false;
  std::string Value;
  std::string Footprint;
  std::string Code;
  bool DNP = false;
  bool OffBOM = false;    // not a BOM part on that side
  bool OffBoard = false;  // schematic only: the symbol is not placed on the board
  bool BoardOnly = false;  // a board footprint without a schematic symbol (logo, fiducial)

  // "10k · R_0603_1608Metric · C25804"; "—" when absent.
  std::string Text() const;
};

// One designator across the sides.
struct Row {
  std::string Designator;  // the key: trimmed, in capitals
  Cell Sch, PCB, BOM;
  std::vector<DiffKind> Kinds;  // differences in the order found
  std::vector<Side> Sides;      // the side each difference was found on
  Side Ref = Side::Sch;         // the reference side of the comparison

  bool Agrees() const { return Kinds.empty(); }
  bool Severe() const;
  // A one-line description: "agrees", "pcb value + bom missing", "sch value stale", ...
  std::string What() const;
  const Cell& CellOf(Side s) const;
  // The side's field that `kind` is about ("—" when blank); the whole cell's text for kinds
  // that are not about one field.
  std::string Field(DiffKind kind, Side side) const;
};

// One difference in flat form.
struct Finding {
  DiffKind Kind = DiffKind::Missing;
  kicad::Side Side = Side::Sch;
  std::string Ref;    // the designator
  std::string Sch;    // the schematic's field for this kind
  std::string Other;  // the same field on the finding's side
};

struct SchDiff {
  std::string SchPath;
  std::string PCBPath, BOMPath;  // filled in by the caller
  std::vector<Row> Rows;         // differences first, severe ones first, then designator order
  std::vector<Finding> Findings;
  int SchCount = 0;  // bommable symbols
  int PCBCount = 0, BOMCount = 0;  // designators listed, every occurrence counted
  int Matched = 0;
  int SkippedDNP = 0;  // do-not-populate on the reference side and rightly absent from the BOM
  std::vector<std::string> Unread;  // schematic sheets that could not be read
  Side Ref = Side::Sch;
  Side CodeRef = Side::Sch;
  std::vector<std::string> NotCompared;  // "bom footprint", "pcb value", ...

  // "41 of 44 agree · 2 in the pcb · 1 in the bom", or "12 designators agree".
  std::string Summary() const;
};

// Compares the schematic with the board's and a BOM's line items; an empty list means that side
// is absent. `want` is the reference side; an absent one falls back to the schematic.
SchDiff Compare(const Schematic& sch, const std::vector<Item>& pcb, const std::vector<Item>& bom, Side want);

// One side's cells by designator key.
struct sideData {
  std::map<std::string, Cell> byRef;
  bool hasValues = false, hasFootprint = false, hasCodes = false;
  int count = 0;
};
sideData gather(const std::vector<Item>& items);

// The designator key: trimmed, in capitals.
std::string upRef(std::string_view designator);
// Equal ignoring letter case, or both read as the same component value (1 % tolerance).
bool sameValue(std::string_view a, std::string_view b);
// The same footprint apart from library, letter case, a bare chip size or a longer spelling.
bool sameFootprint(std::string_view a, std::string_view b);
// A name that is a chip size code with at most two more characters (0603, R0603, C_0805).
bool bareSize(std::string_view name);

}  // namespace kicad
