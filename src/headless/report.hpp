#pragma once
// The verdicts as text for a person reading a terminal or a CI log: the line items that are not
// ready, the pre-flight checks, the parts cost, the rotation corrections and what could not be
// checked. Colour only when asked for (standard output is a terminal).
#include <cstdio>
#include <string>

#include "headless/review.hpp"

namespace headless {

// The stable name of a state, as both outputs write it ("out_of_stock").
const char* stateName(verdict::ItemState s);

struct ReportContext {
  std::string source;  // ID of the catalog the records came from
  bool offline = false;
  bool colour = false;
};

void printReport(std::FILE* out, const Review& r, const ReportContext& ctx);

// The last line: what the exit status says, in words.
std::string summaryLine(const Review& r, int status);

}  // namespace headless
