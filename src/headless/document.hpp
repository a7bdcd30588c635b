#pragma once
// The verdicts as one JSON document for scripts: every line item with its state, part, stock,
// price, fit and rotation, the issues, what could not be checked, the totals, the price breaks and
// the rotation corrections. The README documents the shape; keys are only ever added.
#include <nlohmann/json.hpp>

#include "headless/report.hpp"
#include "headless/review.hpp"

namespace headless {

nlohmann::ordered_json document(const Review& r, const ReportContext& ctx, int status);

// "ready", "issues", "unchecked" for the exit statuses 0, 1 and 3 ("forced" is an export's own).
const char* statusName(int status);

}  // namespace headless
