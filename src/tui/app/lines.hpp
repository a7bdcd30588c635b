#pragma once
// The model's line items as the order's verdicts read them: each item with its exclusion, the
// catalog record of its code, the assembler's answer, and its lands on the board and in its
// vendor footprint with how they fit.
#include "tui/app/model.hpp"
#include "verdict/line.hpp"

namespace tui {

// Line item i, which must exist.
verdict::Line lineOf(const Model& m, int i);
// Runs the placement check again when anything it reads has changed since it last ran, so every
// line item's state says whether positions.csv would place its parts off their lands. The check
// seats every placed part: Update runs it once per message rather than each view once per item.
void reseat(Model& m);
// Every line item, in model order.
verdict::Lines lines(const Model& m);
// The board count pricing and the stock checks use.
inline int boardCount(const Model& m) { return verdict::BoardsInForce(m.check.target); }

}  // namespace tui
