#include "verdict/order.hpp"

namespace verdict {

std::vector<kicad::Item> orderItems(const Lines& lines) {
  std::vector<kicad::Item> out;
  for (const Line& l : lines)
    if (!l.excluded) out.push_back(*l.item);
  return out;
}

exporter::SkipSet excludedDesignators(const Lines& lines) {
  exporter::SkipSet skip;
  for (const Line& l : lines)
    if (l.excluded) skip.insert(l.item->Designators.begin(), l.item->Designators.end());
  return skip;
}

exporter::Overrides rotationOverrides(const Lines& lines) {
  exporter::Overrides out;
  for (const Line& l : lines)
    if (l.item->HasRotOverride)
      for (const std::string& d : l.item->Designators) out[d] = l.item->RotOverride;
  return out;
}

std::vector<exporter::RotationFix> orderRotations(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  return exporter::RotationFixes(placements, excludedDesignators(lines), rotationOverrides(lines));
}

}  // namespace verdict
