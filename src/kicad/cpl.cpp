#include "kicad/cpl.hpp"

#include <algorithm>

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
}  // namespace

base::Result<std::vector<Placement>> ImportCPL(std::string_view path) {
  auto records = readCSV(path);
  if (!records) return records.error();
  return cplPlacements(std::move(*records));
}

base::Result<std::vector<Placement>> cplPlacements(std::vector<CSVRow> records) {
  CSVTable t = splitHeader(std::move(records));
  if (!t.hasHeader || t.headerLast) return base::Fail("empty CPL");

  int desCol = matchCol(t.header, kDesignatorCols);
  int xCol = matchCol(t.header, kXCols);
  int yCol = matchCol(t.header, kYCols);
  if (desCol < 0 || xCol < 0 || yCol < 0) return base::Fail("could not detect CPL columns (need Designator/X/Y)");
  int rotCol = matchCol(t.header, kRotationCols);
  int layerCol = matchCol(t.header, kLayerCols);
  int valCol = matchCol(t.header, kValueCols);
  int pkgCol = matchCol(t.header, kPackageCols);

  std::vector<Placement> out;
  for (const CSVRow& row : t.rows) {
    auto des = cell(row, desCol);
    if (des.empty()) continue;
    Placement p;
    p.Designator = des;
    p.X = parseFloat(cell(row, xCol));
    p.Y = parseFloat(cell(row, yCol));
    p.Rotation = parseFloat(cell(row, rotCol));
    if (layerCol >= 0) p.Layer = normLayer(cell(row, layerCol));
    p.Value = cell(row, valCol);
    p.Package = cell(row, pkgCol);
    out.push_back(std::move(p));
  }
  if (out.empty()) return base::Fail("no placements in CPL");
  return out;
}

std::string normLayer(std::string_view text) {
  std::string l = base::ToLower(base::TrimSpace(text));
  return l == "b" || l == "bot" || l == "back" || l == "bottom" ? "bottom" : "top";
}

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
    if (base::ToLower(candidate) == bomLower) continue;
    if (isFile(candidate)) return candidate;
  }
  return "";
}

std::optional<Board> placementFrame(const std::vector<Placement>& placements) {
  if (placements.empty()) return std::nullopt;
  Board b;
  b.Min = {placements.front().X, placements.front().Y};
  b.Max = b.Min;
  for (const auto& p : placements) {
    b.Min.X = std::min(b.Min.X, p.X);
    b.Min.Y = std::min(b.Min.Y, p.Y);
    b.Max.X = std::max(b.Max.X, p.X);
    b.Max.Y = std::max(b.Max.Y, p.Y);
  }
  b.Min.X -= 2;
  b.Min.Y -= 2;
  b.Max.X += 2;
  b.Max.Y += 2;
  return b;
}

}  // namespace kicad
