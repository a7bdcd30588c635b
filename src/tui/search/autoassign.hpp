#pragma once
// Automatic assignment: every line item that needs a part, or whose part is out of stock, gets a
// part only when the match can be shown: a passive whose value was read gets a candidate of that
// value, package and kind; anything else a candidate whose part number is its value. Among the
// matches the one whose stock covers the order wins, then the assembler's Basic and Preferred
// parts, then the lowest cost per board. What it skips is listed with the reason.
#include <optional>
#include <string>
#include <vector>

#include "kicad/design.hpp"
#include "part/part.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "value/value.hpp"

namespace tui {

// Voltage, tolerance and dielectric named in a text; each optional.
struct specs {
  std::optional<double> volts;
  std::optional<double> tolerance;  // percent
  std::string dielectric;           // "" when none
};
specs parseSpecs(const std::string& text);
// Upper case, only A–Z and 0–9 kept.
std::string normMPN(const std::string& text);
// Whether the part's number is the value text's part number, or begins with it (a value names a
// part family whose orderable numbers add a suffix: AP2114HA-3.3 and AP2114HA-3.3TRG1).
bool matchesMPN(const std::string& value, const part::Part& p);
// Preference among dielectrics: C0G/NP0 4, X7R/X7S/X7T 3, X5R/X6S 2, others 0.
int dielRank(const std::string& dielectric);
bool unstableDiel(const std::string& dielectric);

// How a line item can be matched, decided from the item alone before any search.
struct autoPlan {
  value::Parsed want;  // the design value, read with the designator's kind; found for passives
  std::string pkg;     // the footprint's single-chip package, or ""
  std::string skip;    // why the item cannot be matched; empty when it can
};
autoPlan planAuto(const kicad::Item& item);

// The chosen part and why it won, or no part and why none could be chosen.
struct autoPick {
  std::optional<part::Part> part;
  std::string why;
};
// The best candidate among one page of results for a run of `boards` boards.
autoPick pickBest(const autoPlan& plan, const std::vector<part::Part>& parts, const kicad::Item& item, int boards);

// The assembler's class of the matching in-stock candidates a catalog left it unknown for (the
// LCSC shop knows no classes), asked of the assembler's library, the first kClassLookups only:
// Basic-first ranks nothing while every class is unknown.
inline constexpr int kClassLookups = 12;
void learnClasses(std::vector<part::Part>& parts, const autoPlan& plan, const kicad::Item& item,
                  part::Provider& library);

// What line item i costs a board with part p, the Extended setup fee spread over the run.
double costPerBoard(const part::Part& p, const kicad::Item& item, int boards);

// The task for line item i.
Cmd autoAssignCmd(const Model& m, int i);

}  // namespace tui
