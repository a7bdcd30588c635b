#pragma once
// The parts price of a run of boards: per line item, boards × quantity but never less than the
// supplier's minimum buy, at the unit price of the break that quantity reaches.
#include <string>
#include <vector>

#include "verdict/line.hpp"

namespace verdict {

// Board counts beyond this are not searched for price changes.
inline constexpr int maxBreakBoards = 2000;

// What one line item buys for a run: boards × quantity, raised to the minimum buy.
long long buyQty(const kicad::Item& item, const part::Part& p, int boards);

struct runCost {
  bool complete = true;  // every active item could be priced
  double total = 0;
};
runCost costAt(const Lines& lines, int boards);

struct overbuy {
  int count = 0;      // items bought above need to reach a minimum
  double extra = 0;   // what those extra parts cost
};
overbuy moqImpact(const Lines& lines, int boards);

// Ascending board counts (1 always, the rest in 2 … maxBreakBoards) where the price per board
// can change.
std::vector<int> breakBoards(const Lines& lines);
// The line item that makes the price change at `boards`: "R4 hits 100", "U2 clears its minimum";
// empty when none does.
std::string whyBreak(const Lines& lines, int boards);

struct priceRow {
  int Boards = 0;
  double Total = 0;
  double PerBoard = 0;
  bool Complete = true;
  std::string Why;  // "your order" for the target; empty for the first row
};
inline constexpr const char* yourOrder = "your order";

// The rows of the price table, the target's included; thinned to n rows when n is above 0.
std::vector<priceRow> pricingRows(const Lines& lines, int target, int n);
// At most n rows: first, last and target always, the rest spread evenly.
std::vector<priceRow> thinRows(const std::vector<priceRow>& rows, int n);

// The running estimate of one board's parts, excluded items included: each at its cheapest break.
struct costEstimate {
  double usd = 0;
  bool complete = true;
};
costEstimate totalCost(const Lines& lines);

}  // namespace verdict
