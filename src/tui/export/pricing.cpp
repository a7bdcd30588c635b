// The "Parts cost" block of the Export tab and the bottom bar's running estimate, drawn from the
// pricing verdicts over the model's line items.
#include <algorithm>

#include "base/format.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/export/tab.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/preflight.hpp"
#include "verdict/pricing.hpp"

namespace tui {

namespace {

// Rows the Export tab shows at most.
constexpr int priceRowsShown = 7;

// The ellipsis takes the place of the last unit of width: with w = 4 a longer text keeps its first
// three bytes and gains the ellipsis.
std::string cutWhy(const std::string& why, int w) {
  if (static_cast<int>(why.size()) <= w) return why;
  return why.substr(0, std::max(0, w - 1)) + "…";
}

// Everything before the last column takes 34 columns: 2 for the marker, 7 for boards, 11 for the
// total, 2 for the star and a space, 12 for the price per board. The target row pads that price to
// 11 and adds a space, so it stays aligned, and it shows the order label instead of the reason.
text::Line priceLine(const verdict::PriceRow& r, bool target, int whyW) {
  text::Line l(target ? "▸ " : "  ");
  l.Append(pad(base::Sprintf("%d", r.Boards), 7));
  l.Append(pad(base::Sprintf("$%.2f", r.Total), 11), okStyle);
  // A faint star marks a total that is not complete; complete rows get a space so the columns keep
  // their place.
  l.Append(r.Complete ? text::Line(" ") : text::Line("*", faintStyle));
  l.Append(" ");
  std::string per = base::Sprintf("$%.4f", r.PerBoard);
  if (target) {
    l.Append(pad(per, 11), caretStyle);
    l.Append(" ");
    l.Append(verdict::YourOrder, boldStyle);
    return l;
  }
  l.Append(pad(per, 12), dimStyle);
  l.Append(cutWhy(r.Why, whyW), faintStyle);
  return l;
}

}  // namespace

text::Block pricingBlock(const Model& m, const verdict::Lines& ls, int width) {
  int target = m.check.target;
  text::Block out;
  text::Line title("Parts cost", boldStyle);
  if (target < 1) {
    title.Append("  where the parts price per board changes", faintStyle);
  } else {
    title.Append("  ordering ", faintStyle);
    title.Append(base::Sprintf("%d", target), boldStyle);
    title.Append(target == 1 ? " board · q changes it" : " boards · q changes it", faintStyle);
  }
  out.push_back(std::move(title));
  out.push_back(padRender(text::Line(pad("  BOARDS", 9) + pad("PARTS", 13) + pad("PER BOARD", 12) + "WHAT CHANGES",
                                     headerStyle),
                          width));
  std::vector<verdict::PriceRow> rows = verdict::PricingRows(ls, target, priceRowsShown);
  // The 34 fixed columns of priceLine come off the width, so 80 leaves 46 for the reason. Below 38
  // the reason keeps 4 columns rather than shrinking to nothing or going negative.
  int whyW = width < 38 ? 4 : width - 34;
  for (const verdict::PriceRow& r : rows) out.push_back(priceLine(r, target > 0 && r.Boards == target, whyW));
  if (rows.empty()) out.push_back(text::Line("  assign some parts and the breaks appear", faintStyle));
  // Over-buying is worked out for boardCount(m), not for the raw target, which is 0 while no count
  // is set.
  if (verdict::Overbuy o = verdict::MOQImpact(ls, boardCount(m)); o.Count > 0)
    out.push_back(text::Line(
        "  " + verdict::CountOf(o.Count, "part", "parts") + base::Sprintf(" over-bought to reach a supplier minimum — +$%.2f", o.Extra),
        faintStyle));
  if (!rows.empty()) {
    out.push_back(text::Line("  parts only", warnStyle)
                      .Append(" — the bare board, stencil, smt setup, extended-part fees, panel rails and", faintStyle));
    out.push_back(text::Line("  shipping are the assembler's to quote, so expect their number to be higher", faintStyle));
  }
  return out;
}

// Uses the same lines and board count as the rest of the tab, and passes Complete along so the
// caller can tell a partial sum from a full one.
CostEstimate totalCost(const Model& m) {
  verdict::RunCost c = verdict::CostAt(lines(m), boardCount(m));
  return {c.Total, c.Complete};
}

}  // namespace tui
