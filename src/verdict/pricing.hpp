#pragma once
// The parts price of a run of boards: per line item, boards × quantity but never less than the
// supplier's minimum buy, at the unit price of the break that quantity reaches.
#include <optional>
#include <string>
#include <vector>

#include "verdict/line.hpp"

namespace verdict {

// Board counts beyond this are not searched for price changes.
inline constexpr int MaxBreakBoards = 2000;

// What the assembler charges once per order for each distinct Extended part it has to load.
inline constexpr double ExtendedSetupUSD = 3.0;

// What one line item buys for a run: boards × quantity, raised to the minimum buy.
long long BuyQty(const kicad::Item& item, const part::Part& p, int boards);

// What one part of a line item costs in a run: the unit price at the quantity the run buys
// (BuyQty), not the cheapest break, which a run of a few boards never reaches.
struct UnitBought {
  long long Qty = 0;
  double USD = 0;
};
// None for a part without price breaks.
std::optional<UnitBought> UnitPriceBought(const kicad::Item& item, const part::Part& p, int boards);
// That unit price as the table and the search show it ("$0.08"); "—" when there is none.
std::string UnitPriceBoughtText(const kicad::Item& item, const part::Part& p, int boards);
// The heading of a column of such prices.
inline constexpr const char* UnitPriceBoughtHead = "EACH @BUY";

struct RunCost {
  bool Complete = true;  // every active item could be priced
  double Total = 0;
};
RunCost CostAt(const Lines& lines, int boards);

struct Overbuy {
  int Count = 0;      // items bought above need to reach a minimum
  double Extra = 0;   // what those extra parts cost
};
Overbuy MOQImpact(const Lines& lines, int boards);

// Ascending board counts (1 always, the rest in 2 … MaxBreakBoards) where the price per board
// can change.
std::vector<int> BreakBoards(const Lines& lines);
// The line item that makes the price change at `boards`: "R4 hits 100", "U2 clears its minimum";
// empty when none does.
std::string WhyBreak(const Lines& lines, int boards);

struct PriceRow {
  int Boards = 0;
  double Total = 0;
  double PerBoard = 0;
  bool Complete = true;
  std::string Why;  // "your order" for the target; empty for the first row
};
inline constexpr const char* YourOrder = "your order";

// The rows of the price table, the target's included; thinned to n rows when n is above 0.
std::vector<PriceRow> PricingRows(const Lines& lines, int target, int n);
// At most n rows: first, last and target always, the rest spread evenly.
std::vector<PriceRow> ThinRows(const std::vector<PriceRow>& rows, int n);

// The bottom bar's running figure: the parts of the run in force, the same number the price table
// and a headless check give for it.
struct CostEstimate {
  double USD = 0;
  bool Complete = true;
};

}  // namespace verdict
