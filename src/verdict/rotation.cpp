/*
 * Works out the rotation each placement is sent at and what that rotation rests on. sentAt gets
 * the rotation from the export rules and any override, and checkWith weighs it against the
 * vendor's pads. CheckRotation does this for one placement; ReviewRotations does it for the whole
 * order and keeps the turned ones, so both judge a placement alike.
 */
#include "verdict/rotation.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/format.hpp"
#include "verdict/order.hpp"

namespace verdict {

namespace {

// `guessable`: the placement's family is one the vendor draws several ways (exporter::RotationGuessed).
RotationCheck checkWith(const kicad::Placement& p, const Line* line, exporter::AppliedRotation sent, bool guessable) {
  RotationCheck c{RotationBasis::Rule, sent.Rotation, std::nullopt};
  // Both land patterns are needed for a comparison; without them Pads stays empty and the basis
  // falls back to Guess or Rule.
  if (line != nullptr && line->BoardLands != nullptr && line->VendorLands != nullptr)
    c.Pads = exporter::PadRotation(*line->BoardLands, *line->VendorLands, p.Layer == "bottom", p.Rotation);
  // An override outranks the pads, yet Pads stays filled, so a caller can still see what they call
  // for.
  if (sent.Manual) {
    c.Basis = RotationBasis::Chosen;
  } else if (c.Pads) {
    c.Basis = std::abs(*c.Pads - sent.Rotation) < 1e-6 ? RotationBasis::PadsAgree : RotationBasis::PadsDiffer;
  } else if (guessable) {
    c.Basis = RotationBasis::Guess;
  }
  return c;
}

exporter::AppliedRotation sentAt(const kicad::Placement& p, const Line* line) {
  // Holds at most this placement's own override; a null line leaves it empty, and the package
  // rules alone decide.
  exporter::Overrides overrides;
  if (line != nullptr && line->Item->HasRotOverride) overrides[p.Designator] = line->Item->RotOverride;
  return exporter::AppliedRot(p.Package, p.PackageLib, p.Layer == "bottom", overrides, p.Designator, p.Rotation);
}

}  // namespace

RotationCheck CheckRotation(const kicad::Placement& p, const Line* line) {
  return checkWith(p, line, sentAt(p, line), exporter::RotationGuessed(p.Package, p.PackageLib));
}

std::string RotationReason(const RotationCheck& c) {
  switch (c.Basis) {
    case RotationBasis::Chosen:
      return "your override";
    case RotationBasis::Guess:
      return "guess · no pads yet";
    case RotationBasis::PadsAgree:
      return "vendor's pads";
    case RotationBasis::PadsDiffer:
      return base::Sprintf("pads say %g°", c.Pads.value_or(0));
    case RotationBasis::Rule:
      break;
  }
  return "library rule";
}

RotationReview ReviewRotations(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  // Only a line item with an override or with both its lands can change what the table says; the
  // Export tab asks every frame, so the others are not looked up at all.
  std::unordered_map<std::string_view, const Line*> telling;
  for (const Line& l : lines)
    if (!l.Excluded && (l.Item->HasRotOverride || (l.BoardLands != nullptr && l.VendorLands != nullptr)))
      for (const std::string& d : l.Item->Designators) telling.emplace(d, &l);
  exporter::SkipSet skip = ExcludedDesignators(lines);
  RotationReview r;
  for (const kicad::Placement& p : placements) {
    if (skip.contains(p.Designator)) continue;
    auto at = telling.find(p.Designator);
    const Line* line = at == telling.end() ? nullptr : at->second;
    exporter::AppliedRotation sent = sentAt(p, line);
    bool listed = exporter::TurnedOnExport(sent, p.Rotation);
    bool guessable = exporter::RotationGuessed(p.Package, p.PackageLib);
    if (!listed && !guessable) continue;
    RotationCheck c = checkWith(p, line, sent, guessable);
    // Counted before unlisted placements are dropped, so a guess that leaves the design rotation
    // unchanged still counts.
    if (c.Basis == RotationBasis::Guess) ++r.Guesses;
    if (!listed) continue;
    // Fixes and Checks grow together, so an index into one fits the other.
    r.Fixes.push_back({p.Designator, p.Package, p.Rotation, sent.Rotation, sent.Manual});
    r.Checks.push_back(c);
  }
  return r;
}

}  // namespace verdict
