#pragma once
// The rotation the assembler's position file needs for each placement: the design rotation,
// mirrored for the bottom side, plus the assembler's offset for some package families, unless the
// footprint already comes from the assembler's own libraries or the user set a manual override.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kicad/design.hpp"

namespace exporter {

// Manual rotation offsets in degrees, by designator.
using Overrides = std::map<std::string, int>;
// Designators left out of the order.
using SkipSet = std::set<std::string>;

// A placement whose written rotation differs from the design, for review before ordering.
struct RotationFix {
  std::string Designator;
  std::string Footprint;  // the placement's package
  double From = 0;        // design rotation as in the placement
  double To = 0;          // written rotation, in [0, 360)
  bool Manual = false;    // To comes from a user override
  bool operator==(const RotationFix&) const = default;
};

// One row of the assembler's offset table: the package-name pattern and the offset it gives.
struct RotationRule {
  std::string_view pattern;
  double offset = 0;
};
// The first row whose pattern matches the start of the package name (any letter case).
std::optional<RotationRule> rotationRule(std::string_view package);
// The assembler's offset for the package family the name starts with (any letter case).
std::optional<double> RotationOffset(std::string_view package);

// Whether the vendor draws parts of this package family with pin 1 in different places, so that
// no offset by name is right for all of them: the table's rotation for such a placement is a guess
// until the part's own vendor footprint is seen. Footprints from the vendor libraries are drawn
// the vendor's way already and get no offset, so for them nothing is guessed.
bool RotationGuessed(std::string_view package, std::string_view library);

// `degrees` brought into [0, 360).
double NormalizeRotation(double degrees);

// The automatic correction of a design rotation.
double correctRotation(std::string_view package, std::string_view library, bool bottom, double rotation);

// The assembler places a part by its vendor footprint's orientation, so the vendor's pads tell the
// offset better than a rule by footprint name: the turn, in [0, 360), that brings the vendor
// footprint's pin 1 onto the board land's, both seen from the top (`board` are the lands as the
// footprint's library draws them, kicad::LibraryLands). Absent when either footprint has no pin-1
// direction (no pin 1, or a pin 1 on the origin).
std::optional<double> padOffset(const std::vector<kicad::Land>& board, const std::vector<kicad::Land>& vendor);
// The rotation the position file needs by the vendor's pads: the turn that seats every pad on the
// land of its pin (kicad::AlignSeat), else the design rotation, mirrored for the bottom side, with
// padOffset applied where a rule's offset would be. Absent when neither tells.
std::optional<double> PadRotation(const std::vector<kicad::Land>& board, const std::vector<kicad::Land>& vendor,
                                  bool bottom, double rotation);

struct AppliedRotation {
  bool Manual = false;
  double Rotation = 0;  // in [0, 360)
};

// The rotation written for one placement: the design rotation plus the designator's override when
// there is one (relative to the rotation as designed, no mirroring), else the automatic correction.
AppliedRotation AppliedRot(std::string_view package, std::string_view library, bool bottom,
                           const Overrides& overrides, const std::string& designator, double rotation);

// Whether a placement written at `applied` is one to review: a manual rotation always, else one
// that differs from the design rotation.
bool TurnedOnExport(const AppliedRotation& applied, double rotation);

// Placements (outside the skip set) whose written rotation is manual or differs from the design.
std::vector<RotationFix> RotationFixes(const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                                       const Overrides& overrides);

}  // namespace exporter
