#pragma once
// The Export tab's pieces shared by its files: the issue list of the model, the check-line
// formatter, the blocks of the left column, the board pane and the export request.
#include <optional>
#include <string>
#include <vector>

#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "verdict/issues.hpp"
#include "verdict/preflight.hpp"

namespace tui {

using verdict::Issue;

// One issue per line item that is not ready, in model order.
std::vector<Issue> issues(const Model& m);
// The highlighted issue, or none when `cur` is out of range.
std::optional<Issue> selectedIssue(const Model& m);
// How many issue rows the tab shows at the terminal's height.
int issueRows(const Model& m);
// Keeps `cur` and `top` on existing issues, `cur` among the rows shown.
void clampIssues(Model& m);

// A passed check "✓ text", a failed one "✗ text", a note as it stands.
text::Line formatCheck(const verdict::CheckLine& c);
// An issue's label in the style of its kind.
text::Line colorIssue(ItemState kind, const std::string& label);
// What the checks know of the model's design beyond its line items.
verdict::DesignFacts designFactsOf(const Model& m, const verdict::Lines& ls);

// Blocks of the left column, `width` cells wide, from the model's line items `ls`.
text::Block preflightAndManifest(const Model& m, const verdict::Lines& ls, int width);
text::Block pricingBlock(const Model& m, const verdict::Lines& ls, int width);
text::Block librarySummary(const verdict::Lines& ls);
text::Block rotationList(const Model& m, const verdict::Lines& ls, int width);

// The right column: header, caption and the zoomable board.
text::Block boardPane(const Model& m, int width, int height);
std::string boardCaption(const Model& m);

// "x", and "enter" where no issue is picked: exports at once, or asks first while issues are open.
Cmd requestExport(Model& m);
Cmd startExport(Model& m);
// The export task of the model's order, written to `path`.
Cmd exportCmd(const Model& m, const std::string& path);
// Every key while the confirmation is open.
Cmd updateConfirmKey(Model& m, const term::KeyMsg& key);
text::Block confirmContent(const Model& m, int width);
text::Line confirmButtons(const Model& m, int width);

}  // namespace tui
