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
enum class RotationBasis {
  Rule,        // the table, for a family the vendor draws one way (or no turn at all)
  Guess,       // the table, for a family the vendor draws several ways; the part's pads are not in
  PadsAgree,   // the part's vendor pads call for the rotation sent
  PadsDiffer,  // the part's vendor pads call for another rotation
  Chosen,      // the user's override
};

struct RotationCheck {
  RotationBasis Basis = RotationBasis::Rule;
  double Sends = 0;            // the rotation written to the position file, in [0, 360)
  std::optional<double> Pads;  // the rotation the vendor's pads call for, when they are in
};

// One placement, of the line item `line` (null when it belongs to none).
RotationCheck CheckRotation(const kicad::Placement& p, const Line* line);
// What a listed rotation rests on, in the words every view uses: "library rule", "guess · no pads
// yet", "vendor's pads", "pads say 90°" (the rotation they call for), "your override".
std::string RotationReason(const RotationCheck& c);

// The order's rotations for review, excluded line items left out: the placements whose rotation
// the order changes with the check of each, and how many placements in all are sent at a guess
// (a guess may leave the design rotation as it is, so not every one is listed).
struct RotationReview {
  std::vector<exporter::RotationFix> Fixes;
  std::vector<RotationCheck> Checks;  // one per fix
  int Guesses = 0;
};
RotationReview ReviewRotations(const Lines& lines, const std::vector<kicad::Placement>& placements);
// Said under a review that holds guesses.
inline constexpr const char* GuessedNote =
    "guessed: the vendor draws these packages several ways; a part's pads settle it once fetched";

}  // namespace verdict
