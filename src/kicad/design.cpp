#include "kicad/design.hpp"

#include <future>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/bom.hpp"
#include "kicad/cpl.hpp"
#include "kicad/seating.hpp"

namespace kicad {

namespace {

// The project is spent: its lands and tracks move into the design rather than being copied,
// which on a large board is much of what a load would otherwise allocate twice.
Design fromProject(Project&& p) {
  Design d;
  // The line items take longest, and like the rest only read the footprints' texts and nets:
  // they are built beside everything else.
  auto items = std::async(std::launch::async, [&p] { return p.BOM(); });
  d.Nets = p.Nets();
  d.Footprints = FactsOf(p);
  d.Placements.reserve(p.Components.size());
  for (Component& c : p.Components) {
    d.BareOwnProperties += c.BareOwnProperties;
    // As the library draws the footprint, so that one entry serves its footprints on both sides.
    if (!c.Footprint.empty() && !c.Lands.empty() && !d.Lands.contains(c.Footprint))
      d.Lands.emplace(c.Footprint, LibraryLands(std::move(c.Lands), c.Layer == "bottom"));
    d.Placements.push_back(Placement{
        .Designator = c.Ref,
        .X = c.X,
        .Y = c.Y,
        .Rotation = c.Rot,
        .Layer = c.Layer,
        .Value = c.Value,
        .Package = c.Footprint,
        .PackageLib = c.FootprintLib,
        .BodyW = c.BodyW,
        .BodyH = c.BodyH,
        .ExcludePos = c.ExcludePos,
    });
  }
  d.Name = std::move(p.Name);
  d.PCBPath = std::move(p.PCBPath);
  d.PlaceOrigin = p.PlaceOrigin;
  d.Layers = p.Layers;
  d.BoardW = p.BoardW;
  d.BoardH = p.BoardH;
  d.Stamp = p.Stamp;
  d.Board = std::move(p).Board();
  d.Items = items.get();
  return d;
}

}  // namespace

base::Result<Design> Load(std::string_view path, std::string_view cplPath) {
  auto expanded = base::ExpandPath(path);
  if (!expanded) return expanded.error();
  if (IsBOMFile(*expanded)) return loadBOM(*expanded, cplPath);
  auto project = LoadProject(*expanded);
  if (!project) return project.error();
  return fromProject(std::move(*project));
}

base::Result<Design> loadBOM(const std::string& path, std::string_view cplPath) {
  auto rows = ImportBOM(path);
  if (!rows) return rows.error();
  Design d;
  std::string file = base::BaseName(path);
  d.Name = file.substr(0, file.size() - base::Extension(file).size());
  d.BOMPath = path;
  d.Items = GroupItems(*rows);

  // A placement file the user named must load; one merely found beside the BOM is a bonus.
  bool mandatory = !base::TrimSpace(cplPath).empty();
  std::string cpl = mandatory ? std::string(cplPath) : findCPL(path);
  if (cpl.empty()) return d;
  auto expanded = base::ExpandPath(cpl);
  if (!expanded) {
    if (mandatory) return expanded.error();
    return d;
  }
  auto placements = ImportCPL(*expanded);
  if (!placements) {
    // A file found beside the BOM may be something else that happens to share the name; one
    // that is a placement file with a fault in it must not quietly drop every position.
    if (mandatory || !NotPlacementFile(placements.error()))
      return base::Wrapf(placements.error(), "placement file %s: %w", base::BaseName(*expanded));
    return d;
  }
  d.CPLPath = *expanded;
  d.Placements = std::move(*placements);
  d.Board = placementFrame(d.Placements);
  return d;
}

}  // namespace kicad
