#pragma once
// Reads a KiCad schematic (.kicad_sch) with its hierarchical sheets into one symbol per
// reference designator, with the fields the schematic/board/BOM comparison needs.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kicad/sexp.hpp"

namespace kicad {

// One placed symbol, after the units of a multi-unit part are merged.
struct Symbol {
  std::string Ref;
  std::string Value;
  std::string Footprint;  // footprint name without its library
  std::string LibID;      // library:symbol, as written
  std::string LCSC;
  int Unit = 1;
  bool InBOM = true;
  bool OnBoard = true;  // "on_board": false for parts that are bought but not placed on the board
  bool DNP = false;

  // Belongs on a BOM: in the BOM, a real reference (not "#PWR01"), not from the power library.
  bool Bommable() const;
};

struct Schematic {
  std::string Path;              // the root file as resolved
  std::vector<Symbol> Symbols;   // one per designator, natural designator order
  std::vector<std::string> Sheets;   // sub-sheet file names as written, once per use
  std::vector<std::string> Skipped;  // sub-sheets that were missing or unreadable

  // Keeps the first symbol of each designator, filling its footprint and value from later units.
  void dedupeUnits();
};

// Reads the schematic of what the user typed: a schematic, a board or project file beside one,
// or a folder.
base::Result<Schematic> LoadSchematic(std::string_view path);
// The root schematic file for what the user typed.
base::Result<std::string> resolveSch(std::string_view path);

// The file property of a sheet; empty when it has none.
std::string sheetFile(Node sheet);
// The symbol of a placed-symbol list; false when it has no reference.
bool parseSymbol(Node node, Symbol& out);
// The reference and unit of the first instance with a reference; false when none has one.
bool instanceRef(Node instances, std::string& ref, int& unit);

// One use of a symbol: the sheet path it is placed under ("/root-uuid/sheet-uuid") and its
// reference and unit there; in KiCad 6 also a value and footprint of its own (blank when none).
struct SymbolInstance {
  std::string Path;
  std::string Ref;
  int Unit = 0;
  std::string Value;
  std::string Footprint;
};
// Every instance with a reference, of every project, in file order: a symbol's own
// (instances (project … (path …))) list, as KiCad 7 and later write it.
std::vector<SymbolInstance> instancesOf(Node instances);
// Every entry with a reference of a KiCad 6 root file's (symbol_instances (path …)) table, whose
// paths run from below the root to the symbol's own uuid.
std::vector<SymbolInstance> symbolInstancesTable(Node table);

}  // namespace kicad
