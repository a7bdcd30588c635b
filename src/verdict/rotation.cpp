#include "verdict/rotation.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/format.hpp"
#include "verdict/order.hpp"

namespace verdict {

namespace {

// `guessable`: the placement's family is one the vendor draws several ways (rotationGuessed).
rotationCheck checkWith(const kicad::Placement& p, const Line* line, exporter::AppliedRotation sent, bool guessable) {
  rotationCheck c{rotationBasis::rule, sent.Rotation, std::nullopt};
  if (line != nullptr && line->boardLands != nullptr && line->vendorLands != nullptr)
    c.pads = exporter::padRotation(*line->boardLands, *line->vendorLands, p.Layer == "bottom", p.Rotation);
  if (sent.Manual) {
    c.basis = rotationBasis::chosen;
  } else if (c.pads) {
    c.basis = std::abs(*c.pads - sent.Rotation) < 1e-6 ? rotationBasis::padsAgree : rotationBasis::padsDiffer;
  } else if (guessable) {
    c.basis = rotationBasis::guess;
  }
  return c;
}

exporter::AppliedRotation sentAt(const kicad::Placement& p, const Line* line) {
  exporter::Overrides overrides;
  if (line != nullptr && line->item->HasRotOverride) overrides[p.Designator] = line->item->RotOverride;
  return exporter::appliedRot(p.Package, p.PackageLib, p.Layer == "bottom", overrides, p.Designator, p.Rotation);
}

}  // namespace

rotationCheck checkRotation(const kicad::Placement& p, const Line* line) {
  return checkWith(p, line, sentAt(p, line), exporter::rotationGuessed(p.Package, p.PackageLib));
}

std::string rotationReason(const rotationCheck& c) {
  switch (c.basis) {
    case rotationBasis::chosen:
      return "your override";
    case rotationBasis::guess:
      return "guess · no pads yet";
    case rotationBasis::padsAgree:
      return "vendor's pads";
    case rotationBasis::padsDiffer:
      return base::Sprintf("pads say %g°", c.pads.value_or(0));
    case rotationBasis::rule:
      break;
  }
  return "library rule";
}

rotationReview reviewRotations(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  // Only a line item with an override or with both its lands can change what the table says; the
  // Export tab asks every frame, so the others are not looked up at all.
  std::unordered_map<std::string_view, const Line*> telling;
  for (const Line& l : lines)
    if (!l.excluded && (l.item->HasRotOverride || (l.boardLands != nullptr && l.vendorLands != nullptr)))
      for (const std::string& d : l.item->Designators) telling.emplace(d, &l);
  exporter::SkipSet skip = excludedDesignators(lines);
  rotationReview r;
  for (const kicad::Placement& p : placements) {
    if (skip.contains(p.Designator)) continue;
    auto at = telling.find(p.Designator);
    const Line* line = at == telling.end() ? nullptr : at->second;
    exporter::AppliedRotation sent = sentAt(p, line);
    bool listed = exporter::turnedOnExport(sent, p.Rotation);
    bool guessable = exporter::rotationGuessed(p.Package, p.PackageLib);
    if (!listed && !guessable) continue;
    rotationCheck c = checkWith(p, line, sent, guessable);
    if (c.basis == rotationBasis::guess) ++r.guesses;
    if (!listed) continue;
    r.fixes.push_back({p.Designator, p.Package, p.Rotation, sent.Rotation, sent.Manual});
    r.checks.push_back(c);
  }
  return r;
}

}  // namespace verdict
