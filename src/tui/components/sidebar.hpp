#pragma once
// The component sidebar beside the table: an overview of the whole design, an inspector card for
// the selected line item, and its land pattern.
#include "text/line.hpp"
#include "tui/app/model.hpp"

namespace tui {

// Exactly H lines of S cells: overview and inspector, a rule, then the footprint panes.
text::Block sidebarBlock(const Model& m, int S, int H);
// "Overview", four count tiles, a totals line, and the inspector when more than 2 lines remain.
text::Block compactOverview(const Model& m, int S, int n);
// The selected line item's card; nothing when no row is selected or n is below 3.
text::Block selectedInspector(const Model& m, int S, int n);
text::Block footprintPanes(const Model& m, int S, int n);
text::Block footprintHeader(const Model& m, int S);
text::Block miniFootprint(const Model& m, int S, int n);

}  // namespace tui
