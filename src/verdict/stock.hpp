#pragma once
// Whether the stock of each assigned part covers a run of boards.
#include <optional>
#include <string>

#include "verdict/line.hpp"

namespace verdict {

struct stockNeed {
  long long stock = 0;
  bool assembly = false;  // the assembler's own stock rather than the shop's
  long long need = 0;     // boards × quantity, at least the supplier's minimum buy
};
// The stock that serves a line item and what a run needs of it; none without an assigned part.
std::optional<stockNeed> stockFor(const Line& l, int boards);

struct shortfall {
  bool isShort = false;
  std::string text;  // "assembly stock 120, the order needs 400"
};
// Whether an item with a part in stock has too little of it for the run.
shortfall stockShort(const Line& l, int boards);
// Active items that are short.
int shortCount(const Lines& lines, int boards);

struct thinness {
  int count = 0;     // active items whose stock covers the run less than twice
  std::string text;  // the tightest: "C3 at 1.2×"
};
thinness thinStock(const Lines& lines, int boards);

}  // namespace verdict
