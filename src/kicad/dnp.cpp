#include "kicad/dnp.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

namespace {

// Lower case, with blanks, "-" and "_" read as one blank between words and none at the ends, so
// "Not_Fitted", "not  fitted" and "Do-Not-Populate" read alike.
std::string words(std::string_view text) {
  std::string out;
  bool gap = false;
  for (char ch : base::TrimSpace(text)) {
    if (ch == ' ' || ch == '\t' || ch == '-' || ch == '_') {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += ' ';
    gap = false;
    out += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  }
  return out;
}

bool oneOf(const std::string& w, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// Footprints that are copper rather than a part, by the names KiCad's libraries give them and
// designers copy: MountingHole_3.2mm_M3_Pad_Via, NetTie-2_SMD_Pad0.5mm, SolderJumper-2_P1.3mm_Open,
// SolderWire-0.5sqmm_1x01 and SolderWirePad_1x01_SMD. The start of the name decides, so a connector
// named for its mounting holes (DSUB-9_…_MountingHolesOffset9.12mm) is still a part.
struct copperOnly {
  std::string_view start;  // lower case
  std::string_view reason;
};
constexpr copperOnly kCopperOnly[] = {
    {"mountinghole", "mounting hole"}, {"mounting_hole", "mounting hole"}, {"nettie", "net tie"},
    {"net_tie", "net tie"},            {"solderjumper", "solder jumper"},  {"solder_jumper", "solder jumper"},
    {"solderwire", "solder-wire pad"},
};

// The designator prefix (lower case) that names a solder jumper whatever its footprint is called.
constexpr std::string_view kSolderJumperPrefix = "sj";

}  // namespace

std::string dnpField(std::string_view name, std::string_view text) {
  if (!oneOf(words(name), {"dnp", "do not populate"})) return {};
  if (!oneOf(words(text), {"1", "t", "true", "yes", "dnp"})) return {};
  return base::Sprintf("field %s=%s", base::TrimSpace(name), base::TrimSpace(text));
}

std::string nothingToPlace(const Component& c, bool netTie) {
  if (c.Lands.empty()) return "no pads";
  if (std::all_of(c.Lands.begin(), c.Lands.end(), [](const Land& l) { return l.NPTH; })) return "holes only";
  std::string name = base::ToLower(c.Footprint);
  bool marked = std::all_of(c.Lands.begin(), c.Lands.end(), [](const Land& l) { return l.Fiducial; });
  if (marked || name.find("fiducial") != std::string::npos) return "fiducial";
  for (const copperOnly& kind : kCopperOnly)
    if (name.starts_with(kind.start)) return std::string(kind.reason);
  if (netTie) return "net tie";
  if (base::ToLower(refPrefix(c.Ref)) == kSolderJumperPrefix) return "solder jumper";
  // The assembler places what positions.csv lists: a footprint the designer keeps out of it (a
  // test point, pads for a cable) is soldered by no one in the order.
  if (c.ExcludePos) return "not in position files";
  return {};
}

std::string dnpValue(std::string_view value) {
  if (!oneOf(words(value), {"dnp", "dni", "nf", "no fit", "not fitted"})) return {};
  return base::Sprintf("value %s", base::TrimSpace(value));
}

}  // namespace kicad
