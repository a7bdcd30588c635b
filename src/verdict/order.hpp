#pragma once
// What goes into the order package: the line items the user kept, the designators left out and
// the rotation overrides, as the package writer and the rotation review take them.
#include <vector>

#include "export/rotation.hpp"
#include "verdict/line.hpp"

namespace verdict {

// The line items that are not excluded, in list order.
std::vector<kicad::Item> OrderItems(const Lines& lines);
// Every designator of every excluded line item.
exporter::SkipSet ExcludedDesignators(const Lines& lines);
// The rotation override of every designator of every line item that carries one.
exporter::Overrides RotationOverrides(const Lines& lines);
// The placements whose rotation the order changes, excluded items left out.
std::vector<exporter::RotationFix> OrderRotations(const Lines& lines, const std::vector<kicad::Placement>& placements);

}  // namespace verdict
