#include "verdict/rotation.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "verdict/order.hpp"

namespace verdict {

rotationCheck checkRotation(const kicad::Placement& p, const Line* line) {
  bool bottom = p.Layer == "bottom";
  exporter::Overrides overrides;
  if (line != nullptr && line->item->HasRotOverride) overrides[p.Designator] = line->item->RotOverride;
  exporter::AppliedRotation sent = exporter::appliedRot(p.Package, p.PackageLib, bottom, overrides, p.Designator, p.Rotation);
  rotationCheck c{rotationBasis::rule, sent.Rotation, std::nullopt};
  if (line != nullptr && line->boardLands != nullptr && line->vendorLands != nullptr)
    c.pads = exporter::padRotation(*line->boardLands, *line->vendorLands, bottom, p.Rotation);
  if (sent.Manual) {
    c.basis = rotationBasis::chosen;
  } else if (c.pads) {
    c.basis = std::abs(*c.pads - sent.Rotation) < 1e-6 ? rotationBasis::padsAgree : rotationBasis::padsDiffer;
  } else if (exporter::rotationGuessed(p.Package, p.PackageLib)) {
    c.basis = rotationBasis::guess;
  }
  return c;
}

rotationReview reviewRotations(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  std::unordered_map<std::string, const Line*> lineOf;
  for (const Line& l : lines)
    if (!l.excluded)
      for (const std::string& d : l.item->Designators) lineOf.emplace(d, &l);
  rotationReview r;
  r.fixes = orderRotations(lines, placements);
  exporter::SkipSet skip = excludedDesignators(lines);
  size_t next = 0;  // the fixes follow the placements' order
  for (const kicad::Placement& p : placements) {
    if (skip.contains(p.Designator)) continue;
    auto at = lineOf.find(p.Designator);
    rotationCheck c = checkRotation(p, at == lineOf.end() ? nullptr : at->second);
    if (c.basis == rotationBasis::guess) ++r.guesses;
    if (next < r.fixes.size() && r.fixes[next].Designator == p.Designator && r.fixes[next].From == p.Rotation) {
      r.checks.push_back(c);
      ++next;
    }
  }
  return r;
}

}  // namespace verdict
