#pragma once
// The pinned parts side by side: the fields they share above, one card per part below with its
// footprint and the fields on which the parts differ, the best stock and price marked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "part/part.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// One field of the comparison, a value per pinned part.
struct cmpRow {
  std::string label;
  std::vector<std::string> vals;
  bool differ = false;
  int best = -1;      // part with the best value; -1 when none is marked
  bool rule = false;  // separator between the fixed fields and the parameters
};

std::vector<cmpRow> compareRows(const std::vector<part::Part>& parts);
// Parameters every part carries first, then those some part lacks ("—").
std::vector<cmpRow> paramRows(const std::vector<part::Part>& parts);
// The part with the best measured value among those measured above 0; ties go to the earlier
// part; -1 unless at least two parts were measured.
int argBest(const std::vector<part::Part>& parts, const std::function<std::optional<double>(const part::Part&)>& measure,
            bool higherIsBetter);

// Cards shown at once, their width, and the selected and first shown card after clamping.
struct cardLayout {
  int shown = 0;
  int width = 0;
  int sel = 0;
  int first = 0;
};
cardLayout compareLayout(const Model& m, int W);
int compareDiffCount(const Model& m);

text::Block compareShared(const Model& m, int W, int h);
text::Block compareColumns(const Model& m, int W, int h);
text::Block compareCard(const Model& m, int i, const std::vector<cmpRow>& rows, int start, int w, int g, int f);
text::Block compareFootprint(const Model& m, int i, int width, int height);
text::Line compareLegend();

void unpinSelected(Model& m);

}  // namespace tui
