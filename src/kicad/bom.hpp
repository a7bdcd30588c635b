#pragma once
// Bill-of-materials line items: grouping footprints or BOM rows into them, and reading BOM csv
// files from many tools (KiCad's exports, the assembler's template, spreadsheets), whose columns
// are found by their header text and whose values are read leniently.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kicad/design.hpp"
#include "kicad/kicad.hpp"

namespace kicad {

// The rows of a BOM csv (path as typed) as items, one per row, not yet grouped.
// Errors: "empty BOM", "could not detect BOM columns (need Designator/Value)", "no rows in BOM".
base::Result<std::vector<Item>> ImportBOM(std::string_view path);
// The same from csv records already read.
base::Result<std::vector<Item>> bomItems(std::vector<CSVRow> records);

// True for a ".csv" or ".tsv" file (any letter case).
bool IsBOMFile(std::string_view path);

// The designators of a cell, split at spaces, tabs, commas and semicolons.
std::vector<std::string> splitDesignators(std::string_view text);
// The designators without a panel-copy suffix ("R1_2" -> "R1"), each once, in byte order.
std::vector<std::string> collapsePanel(const std::vector<std::string>& designators);

}  // namespace kicad
