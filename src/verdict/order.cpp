/*
 * Derives the order package's inputs from the line list. OrderRotations joins the other two
 * designator lookups, so exclusions and overrides reach the rotation rules together.
 */
#include "verdict/order.hpp"

namespace verdict {

std::vector<kicad::Item> OrderItems(const Lines& lines) {
  std::vector<kicad::Item> out;
  for (const Line& l : lines)
    if (!l.Excluded) out.push_back(*l.Item);
  return out;
}

exporter::SkipSet ExcludedDesignators(const Lines& lines) {
  exporter::SkipSet skip;
  for (const Line& l : lines)
    if (l.Excluded) skip.insert(l.Item->Designators.begin(), l.Item->Designators.end());
  return skip;
}

// Excluded items' overrides are kept here too; the skip set is what leaves those items out. A
// designator on two lines takes the later override.
exporter::Overrides RotationOverrides(const Lines& lines) {
  exporter::Overrides out;
  for (const Line& l : lines)
    if (l.Item->HasRotOverride)
      for (const std::string& d : l.Item->Designators) out[d] = l.Item->RotOverride;
  return out;
}

std::vector<exporter::RotationFix> OrderRotations(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  return exporter::RotationFixes(placements, ExcludedDesignators(lines), RotationOverrides(lines));
}

}  // namespace verdict
