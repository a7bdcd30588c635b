#pragma once
// Where a part's pads land when the assembler seats it: the vendor's footprint put at a position
// and rotation of the order, against the board's lands where the designer drew them. All in board
// coordinates (mm, Y down) so that both sides are measured alike.
//
// The assembler's model, as the rotation corrections already assume it: a top-side part is the
// vendor drawing turned counter-clockwise by the rotation; a bottom-side part is seen from below,
// so the drawing is turned there and the result mirrored left to right when seen from the top.
// A board footprint's pads sit at its anchor plus its lands turned by its rotation, the lands as
// the file holds them (a bottom-side footprint's mirrored top to bottom).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kicad/pcb.hpp"

namespace kicad {

// A footprint's lands as its library draws them (seen from the top), from the lands a board holds:
// a bottom-side footprint's are stored mirrored top to bottom.
std::vector<Land> LibraryLands(std::vector<Land> lands, bool bottom);

// Where a footprint's anchor and rotation put it on the board.
struct Anchor {
  Point At;
  double Rotation = 0;
  bool Bottom = false;
};

// `local`, a point in the library's drawing of the footprint, on the board.
Point OnBoard(const Anchor& a, Point local);
// A board point in the library's drawing of the footprint anchored at `a`.
Point InFootprint(const Anchor& a, Point onBoard);

// Where the assembler puts a vendor part: its origin (the part's centre) and the rotation sent.
struct Seat {
  Point At;
  double Rotation = 0;
  bool Bottom = false;
};

// A vendor pad's centre on the board when the part is seated at `s`.
Point Seated(const Seat& s, const Land& vendor);

// The seat at which the vendor's pads lie best on the board's lands of the same pins: the quarter
// turn that puts the most pads on their lands, and the shift that centres the pins both name.
// Absent when the two name no pin alike, when the vendor has a single pad (any turn seats it), or
// when no turn puts every shared pin on its land.
// `board` are the footprint's lands in its library's drawing.
std::optional<Seat> AlignSeat(const Anchor& a, const std::vector<Land>& board, const std::vector<Land>& vendor);

// What is wrong with a part seated at `s`, from its pads alone.
struct SeatFaults {
  int OffLand = 0;         // vendor pads whose centre lies on no board land
  int WrongPin = 0;        // vendor pads on the land of another pin
  std::string Pin1On;      // the board pin under the vendor's pin 1 when it is another pin
  bool operator==(const SeatFaults&) const = default;
  bool Any() const { return OffLand > 0 || WrongPin > 0 || !Pin1On.empty(); }
};
SeatFaults CheckSeat(const Anchor& a, const std::vector<Land>& board, const std::vector<Land>& vendor, const Seat& s);

// The footprint property that keeps an applied offset, and its text: "x y" in mm, the part's
// centre from the anchor in the footprint's library drawing. Text that is not two numbers is no
// offset (a value the program cannot read is not guessed at).
inline constexpr std::string_view kPartOffsetProperty = "taldrun_offset";
std::optional<Point> ParsePartOffset(std::string_view text);
std::string FormatPartOffset(Point offset);

// Differences below this are drawing noise, not an offset (mm).
inline constexpr double kOffsetTolerance = 0.05;

}  // namespace kicad
