#pragma once
// Whether the stock of each assigned part covers a run of boards.
#include <optional>
#include <string>

#include "verdict/line.hpp"

namespace verdict {

struct StockNeed {
  long long Stock = 0;
  bool Assembly = false;  // the assembler's own stock rather than the shop's
  long long Need = 0;     // boards × quantity, at least the supplier's minimum buy
};
// The stock that serves a line item and what a run needs of it; none without an assigned part.
std::optional<StockNeed> StockFor(const Line& l, int boards);

struct Shortfall {
  bool IsShort = false;
  std::string Text;  // "assembly stock 120, the order needs 400"
};
// Whether an item with a part in stock has too little of it for the run.
Shortfall StockShort(const Line& l, int boards);
// Active items that are short.
int ShortCount(const Lines& lines, int boards);

struct Thinness {
  int Count = 0;     // active items whose stock covers the run less than twice
  std::string Text;  // the tightest: "C3 at 1.2×"
};
Thinness ThinStock(const Lines& lines, int boards);

}  // namespace verdict
