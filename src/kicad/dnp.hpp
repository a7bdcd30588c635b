#pragma once
// What the design itself leaves out of the order, decided once as the board is read.
//
// How designers mark a part as not fitted besides KiCad's own "dnp" attribute: a field named
// "DNP" or "Do not populate" holding a yes, or a value that says the part is left off. Boards,
// schematics and BOM files all read it the same way, so the sides of a comparison agree.
//
// And the footprints that stand for no part at all, on which the assembler has nothing to place.
#include <string>
#include <string_view>

namespace kicad {

struct Component;

// Why a field marks its part not fitted ("field DNP=T"); empty when the name is no such field or
// its text is not a yes (1, T, true, yes or DNP in any case; an empty field is a no).
std::string dnpField(std::string_view name, std::string_view text);
// Why a value marks its part not fitted ("value DNP"): DNP, DNI, NF, "no fit" or "not fitted" in
// any case, as the whole value; empty otherwise.
std::string dnpValue(std::string_view value);

// The reason the "dnp" attribute gives.
inline constexpr std::string_view dnpAttributeReason = "dnp attribute";

// Why the assembler has nothing to place on a footprint read with its pads, attributes and
// designator: "no pads", "holes only", "fiducial", "mounting hole", "net tie", "solder jumper",
// "solder-wire pad" or "not in position files"; empty when it may carry a part. `netTie`: the
// footprint declares net-tie pad groups (KiCad 7 and later).
std::string nothingToPlace(const Component& c, bool netTie);

}  // namespace kicad
