#pragma once
// Automatic assignment: every line item that needs a part, or whose part is out of stock, gets
// the best match of one catalog search, chosen by strict filters (stock, package size, value,
// voltage, tolerance, dielectric, or part number for everything but passives) and a fixed
// preference. Items without an acceptable candidate stay as they were.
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
// Whether the part's number or description holds the value text's letters and digits.
bool matchesMPN(const std::string& value, const part::Part& p);
// Preference among dielectrics: C0G/NP0 4, X7R/X7S/X7T 3, X5R/X6S 2, others 0.
int dielRank(const std::string& dielectric);
bool unstableDiel(const std::string& dielectric);

// The best candidate for a line item among one page of search results, if any passes.
std::optional<part::Part> pickBest(value::Kind kind, const std::string& pkg, const std::vector<part::Part>& parts,
                                   const kicad::Item& item);

// The task for line item i.
Cmd autoAssignCmd(const Model& m, int i);

}  // namespace tui
