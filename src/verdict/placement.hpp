#pragma once
// The order as the assembler will place it: every placed part's vendor pads seated at the position
// and rotation positions.csv sends (rotation corrections and part offsets applied), checked against
// the board's lands, and the offset the pads call for where a footprint's anchor is not the part's
// centre.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/pack.hpp"
#include "kicad/seating.hpp"
#include "verdict/line.hpp"

namespace verdict {

// Where the vendor's pads put the part's centre from the footprint's anchor, in the footprint's
// library drawing (mm, Y down); absent unless both lands are in and align.
std::optional<kicad::Point> PadsOffset(const Line& line);
// Whether an offset is one to apply: further than drawing noise from the anchor.
bool OffsetMatters(kicad::Point offset);

// How far positions.csv moves each placement from its footprint's anchor for the applied part
// offsets, by designator, in the position file's frame (X right, Y up).
exporter::Shifts PartShifts(const Lines& lines, const std::vector<kicad::Placement>& placements);

// One part of the order as the assembler seats it.
struct Seating {
  const kicad::Placement* Placement = nullptr;
  const verdict::Line* LineOf = nullptr;  // its line item
  kicad::Anchor Anchor;   // the board footprint
  kicad::Seat Sent;       // where positions.csv puts the part (board coordinates)
  bool Checked = false;   // both lands are in
  bool Fails = false;
  kicad::SeatFaults Faults;
  // How the part lands off the seat its pads call for (failing parts only, when its pads align
  // anywhere): degrees turned, in (-180, 180], and mm shifted in the position file's frame.
  std::optional<double> Turn;
  std::optional<kicad::Point> Shift;
};

// What the placement check says of one failing part: "turned 90° · shifted 0.50 / -1.20 mm ·
// pin 1 on pin 3 · 2 pads over no land".
std::string FaultText(const Seating& s);

// Every placement positions.csv sends (excluded line items, parts left out of position files and
// parts of no line item left out), in placement order.
struct PlacementReview {
  std::vector<Seating> Parts;
  int Checked = 0;   // with vendor pads and board lands
  int NoPads = 0;    // sent, but with no vendor pads (or no lands) to seat
  int Failing = 0;
};
PlacementReview ReviewPlacements(const Lines& lines, const std::vector<kicad::Placement>& placements);

// What the placement check says of one line item as a whole.
struct ItemSeating {
  std::string Fault;    // its first failing part: "U1 turned -90° · 4 pads over no land"; empty when none fails
  bool Seated = false;  // some of its parts were seated from the vendor's pads, and none failed
};
// The seating of every line item, by index into `lines`, from the same review the Export tab
// draws; `ApplySeating` hands it to the lines, so their state says what the check found.
std::vector<ItemSeating> SeatItems(const Lines& lines, const std::vector<kicad::Placement>& placements);
// The lines point into `seating`, which must outlive their use.
void ApplySeating(Lines& lines, const std::vector<ItemSeating>& seating);

}  // namespace verdict
