/*
 * Turns a placement csv into Placement rows and supplies what a BOM design needs around them.
 * Records pass from the csv reader through header detection and column matching to a row loop that
 * stops at the first unreadable number. The failures that mean "not a placement file" are told
 * apart by their message text, which lets loadBOM ignore a file that findCPL merely came across.
 * placementFrame then gives the rows an extent to draw in.
 */
#include "kicad/cpl.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/kicad.hpp"

namespace kicad {

namespace {
const std::vector<std::string_view> kDesignatorCols = {"designator", "ref", "refdes", "reference"};
const std::vector<std::string_view> kXCols = {"midx", "posx", "x", "centerx", "refx"};
const std::vector<std::string_view> kYCols = {"midy", "posy", "y", "centery", "refy"};
const std::vector<std::string_view> kRotationCols = {"rotation", "rot", "angle"};
const std::vector<std::string_view> kLayerCols = {"layer", "side"};
const std::vector<std::string_view> kValueCols = {"val", "value", "comment"};
const std::vector<std::string_view> kPackageCols = {"package", "footprint"};
// NotPlacementFile compares whole messages with these three, so an error has to be tested before a
// caller wraps it in more text.
constexpr std::string_view kEmpty = "empty CPL";
constexpr std::string_view kNoColumns = "could not detect CPL columns (need Designator/X/Y)";
constexpr std::string_view kNoPlacements = "no placements in CPL";
}  // namespace

base::Result<std::vector<Placement>> ImportCPL(std::string_view path) {
  std::vector<int> lines;
  auto records = readCSV(path, &lines);
  if (!records) return records.error();
  return cplPlacements(std::move(*records), lines);
}

bool NotPlacementFile(const base::Error& err) {
  const std::string& m = err.Message();
  return m == kEmpty || m == kNoColumns || m == kNoPlacements;
}

base::Result<std::vector<Placement>> cplPlacements(std::vector<CSVRow> records, const std::vector<int>& lines) {
  CSVTable t = splitHeader(std::move(records), lines);
  if (!t.hasHeader || t.headerLast) return base::Fail(std::string(kEmpty));

  int desCol = matchCol(t.header, kDesignatorCols);
  int xCol = matchCol(t.header, kXCols);
  int yCol = matchCol(t.header, kYCols);
  // Only these three columns are required; the ones matched below may stay negative, and their
  // cells are then taken as empty.
  if (desCol < 0 || xCol < 0 || yCol < 0) return base::Fail(std::string(kNoColumns));
  int rotCol = matchCol(t.header, kRotationCols);
  int layerCol = matchCol(t.header, kLayerCols);
  int valCol = matchCol(t.header, kValueCols);
  int pkgCol = matchCol(t.header, kPackageCols);

  // A coordinate or angle that does not read is an error, never 0: the part would be placed at
  // the board's origin. Coordinates may carry the unit the assembler's own template writes.
  std::string failure;
  // Keeps the first failure of a row and returns 0 merely as a filler, which the check in the row
  // loop stops from reaching the result. Only an optional cell may be empty and count as 0.
  auto number = [&](const CSVRow& row, size_t r, int col, std::string_view unit, bool optional) {
    std::string_view text = cell(row, col);
    if (optional && text.empty()) return 0.0;
    if (auto v = readNumber(text, unit)) return *v;
    if (failure.empty())
      failure = base::Sprintf("line %d, column %d %q: %q is not a number", t.lines[r], col + 1,
                              trimCell(t.header[static_cast<size_t>(col)]), text);
    return 0.0;
  };
  std::vector<Placement> out;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    const CSVRow& row = t.rows[r];
    auto des = cell(row, desCol);
    // Skipped before its numbers are read, so a row without a designator cannot fail the import.
    if (des.empty()) continue;
    Placement p;
    p.Designator = des;
    p.X = number(row, r, xCol, "mm", false);
    p.Y = number(row, r, yCol, "mm", false);
    p.Rotation = number(row, r, rotCol, "", true);
    if (!failure.empty()) return base::Fail(failure);
    // Without a layer column Layer stays empty, while a blank cell in an existing column becomes
    // "top".
    if (layerCol >= 0) p.Layer = normLayer(cell(row, layerCol));
    p.Value = cell(row, valCol);
    p.Package = cell(row, pkgCol);
    out.push_back(std::move(p));
  }
  if (out.empty()) return base::Fail(std::string(kNoPlacements));
  return out;
}

std::string normLayer(std::string_view text) {
  std::string l = base::ToLower(base::TrimSpace(text));
  return l == "b" || l == "bot" || l == "back" || l == "bottom" ? "bottom" : "top";
}

// Tries names in order and returns the first that exists: for board_bom.csv first board_cpl.csv,
// then board_pos.csv, later board_bom-cpl.csv and finally plain cpl.csv. The BOM's extension is
// kept, so a .tsv BOM finds only .tsv files.
std::string findCPL(const std::string& bomPath) {
  std::string dir = base::DirName(bomPath);
  std::string file = base::BaseName(bomPath);
  std::string ext = base::Extension(file);
  std::string stem = file.substr(0, file.size() - ext.size());

  std::vector<std::string> names;
  if (size_t i = base::ToLower(stem).find("bom"); i != std::string::npos)
    for (const char* word : {"cpl", "pos", "positions", "placement"})
      names.push_back(stem.substr(0, i) + word + stem.substr(i + 3) + ext);
  for (const char* suffix : {"-cpl", "_cpl", "-pos", "_pos"}) names.push_back(stem + suffix + ext);
  for (const char* name : {"cpl", "positions", "pos"}) names.push_back(name + ext);

  std::string bomLower = base::ToLower(base::JoinPath(dir, file));
  for (const auto& name : names) {
    std::string candidate = base::JoinPath(dir, name);
    // A BOM itself called POS.csv would otherwise be found as pos.csv where file names ignore
    // case, and be read as its own placement file.
    if (base::ToLower(candidate) == bomLower) continue;
    if (isFile(candidate)) return candidate;
  }
  return "";
}

std::optional<Board> placementFrame(const std::vector<Placement>& placements) {
  if (placements.empty()) return std::nullopt;
  Board b;
  // Starting from the first placement rather than from zero keeps the origin out of the box unless
  // parts lie there.
  b.Min = {placements.front().X, placements.front().Y};
  b.Max = b.Min;
  for (const auto& p : placements) {
    b.Min.X = std::min(b.Min.X, p.X);
    b.Min.Y = std::min(b.Min.Y, p.Y);
    b.Max.X = std::max(b.Max.X, p.X);
    b.Max.Y = std::max(b.Max.Y, p.Y);
  }
  // The margin also gives a single placement an area: one at (10, 20) yields 8 to 12 by 18 to 22.
  b.Min.X -= 2;
  b.Min.Y -= 2;
  b.Max.X += 2;
  b.Max.Y += 2;
  return b;
}

}  // namespace kicad
