#pragma once
// How far the rotations of the order can be trusted. The table turns a placement by its package
// family; where the vendor draws that family's parts several ways the turn is only a guess, and
// once the part's own vendor footprint is in, its pads are the answer.
#include <optional>
#include <string>
#include <vector>

#include "export/rotation.hpp"
#include "kicad/design.hpp"
#include "verdict/line.hpp"

namespace verdict {

// What stands behind the rotation a placement is sent at.
enum class rotationBasis {
  rule,        // the table, for a family the vendor draws one way (or no turn at all)
  guess,       // the table, for a family the vendor draws several ways; the part's pads are not in
  padsAgree,   // the part's vendor pads call for the rotation sent
  padsDiffer,  // the part's vendor pads call for another rotation
  chosen,      // the user's override
};

struct rotationCheck {
  rotationBasis basis = rotationBasis::rule;
  double sends = 0;            // the rotation written to the position file, in [0, 360)
  std::optional<double> pads;  // the rotation the vendor's pads call for, when they are in
};

// One placement, of the line item `line` (null when it belongs to none).
rotationCheck checkRotation(const kicad::Placement& p, const Line* line);
// What a listed rotation rests on, in the words every view uses: "library rule", "guess · no pads
// yet", "vendor's pads", "pads say 90°" (the rotation they call for), "your override".
std::string rotationReason(const rotationCheck& c);

// The order's rotations for review, excluded line items left out: the placements whose rotation
// the order changes with the check of each, and how many placements in all are sent at a guess
// (a guess may leave the design rotation as it is, so not every one is listed).
struct rotationReview {
  std::vector<exporter::RotationFix> fixes;
  std::vector<rotationCheck> checks;  // one per fix
  int guesses = 0;
};
rotationReview reviewRotations(const Lines& lines, const std::vector<kicad::Placement>& placements);
// Said under a review that holds guesses.
inline constexpr const char* guessedNote =
    "guessed: the vendor draws these packages several ways; a part's pads settle it once fetched";

}  // namespace verdict
