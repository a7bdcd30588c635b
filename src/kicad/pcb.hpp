#pragma once
// The board model: footprints with placement, attributes, part code, rotation override, nets and
// pads, plus what the preview draws (outline, tracks, vias) and the board's extent.
// Lengths are millimetres, angles degrees, Y grows downwards, exactly as in the file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "kicad/sexp.hpp"
#include "kicad/stamp.hpp"

namespace base {
class MappedFile;
}

namespace kicad {

struct Item;  // a BOM line item (design.hpp)

struct Point {
  double X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};

struct Segment {
  Point A, B;
  double Width = 0;
  bool operator==(const Segment&) const = default;
};

// A filled pad for drawing.
struct Pad {
  Point At;
  double W = 0, H = 0;
  bool Round = false;
};

// One pad of a footprint in the footprint's own frame (not rotated by the footprint's rotation).
struct Land {
  std::string Name;
  double X = 0, Y = 0;
  double W = 0, H = 0;  // swapped when the pad's own angle is near 90 degrees
  bool Round = false;
  std::string Net;
  bool Hole = false;
  bool NPTH = false;      // a bare hole without copper (type "np_thru_hole"): nothing is soldered there
  bool Fiducial = false;  // a fiducial mark (pad property "pad_prop_fiducial_glob" or "_loc")
  bool First = false;     // pin 1: named exactly "1" or "A1"
};

// Which footprint of the board. A footprint is known by its identity, the uuid KiCad 8 and later
// give it or the tstamp of KiCad 6 and 7, which stays when the board is re-annotated; its
// designator only says which one it is when it has neither (a key made without an ID names a
// footprint by designator). Nth tells apart footprints that share the identity (KiCad's "REF**"
// on mounting holes and logos, a copied uuid), by their place in file order (0 first).
struct FootprintKey {
  std::string ID;   // uuid or tstamp; empty when the footprint has none
  std::string Ref;  // the designator it had when the key was made
  int Nth = 0;
  FootprintKey() = default;
  FootprintKey(std::string ref, int nth = 0) : Ref(std::move(ref)), Nth(nth) {}
  FootprintKey(const char* ref) : Ref(ref) {}
  FootprintKey(std::string id, std::string ref, int nth) : ID(std::move(id)), Ref(std::move(ref)), Nth(nth) {}

  bool Identified() const { return !ID.empty(); }
  // Keys are equal when they name the same footprint: the designator counts only without an ID.
  bool operator==(const FootprintKey& o) const { return identity() == o.identity(); }
  auto operator<=>(const FootprintKey& o) const { return identity() <=> o.identity(); }

 private:
  std::tuple<const std::string&, const std::string&, int> identity() const {
    static const std::string none;
    return {ID, ID.empty() ? Ref : none, Nth};
  }
};

struct Component {
  std::string ID;  // uuid (KiCad 8 and later) or tstamp (KiCad 6 and 7); empty when it has none
  std::string Ref;
  int Nth = 0;  // place among the footprints sharing its identity (ID, else Ref), in file order
  std::string Value;
  std::string Footprint;     // identifier after its last colon
  std::string FootprintLib;  // identifier before its last colon
  double X = 0, Y = 0;
  double Rot = 0;
  std::string Layer = "top";  // "top" or "bottom"
  std::string LCSC;
  bool DNP = false;
  // Why it is not fitted: the "dnp" attribute, a DNP field or a value that says so; empty unless DNP.
  std::string DNPReason;
  // Why the assembler has nothing to place on it ("no pads", "holes only", "fiducial"); empty
  // when it has something.
  std::string NothingToPlace;
  bool ExcludeBOM = false;
  bool ExcludePos = false;  // attribute "exclude_from_pos_files": never placed by the assembler
  // No schematic symbol behind it: attribute "board_only", or no link (path) to a symbol.
  bool BoardOnly = false;
  int RotOverride = 0;
  bool HasRotOverride = false;
  // Where the assembler's part centre lies from the anchor, in the footprint's library drawing
  // (mm, Y down), as the user applied it (property "taldrun_offset").
  std::optional<Point> PartOffset;
  // The program's own properties on it in the bare name-value form that boards of KiCad 8 and
  // later read as visible text on the fab layer (isBareOwnProperty); counted on such boards only.
  int BareOwnProperties = 0;
  double BodyW = 0, BodyH = 0;
  std::vector<std::string> Nets;
  std::vector<Land> Lands;

  FootprintKey Key() const { return {ID, Ref, Nth}; }
};

// The origin of KiCad's position files and of the Gerber and drill files plotted with the board's
// settings: the page origin, or the drill/place (auxiliary) origin when the plot settings use it.
struct PositionOrigin {
  Point At;
  bool Aux = false;
  bool operator==(const PositionOrigin&) const = default;
};

struct Net {
  std::string Name;
  std::vector<std::string> Refs;
};

struct GerberLayer {
  std::string File;      // KiCad layer name, or "vias"
  std::string Function;  // "Top", "Bottom", "Inner" or empty
  std::string Role;      // "copper" or "via"
  std::vector<Segment> Segments;
  std::vector<Pad> Pads;
  std::vector<std::vector<Point>> Regions;
};

struct Board {
  std::vector<GerberLayer> Layers;
  std::vector<Segment> Outline;
  Point Min, Max;
  bool Empty() const { return Layers.empty() && Outline.empty(); }
};

struct Project {
  int Version = 0;  // the board's (version N), the date of its file format; 0 when it has none
  std::string Name;
  std::string PCBPath;
  FileStamp Stamp;  // the file as it was read
  std::vector<Component> Components;  // natural designator order
  std::vector<Segment> Outline;
  std::map<std::string, std::vector<Segment>, std::less<>> tracks;  // copper segments by layer name
  std::vector<Point> vias;
  int Layers = 0;
  double BoardW = 0, BoardH = 0;
  Point Min, Max;
  PositionOrigin PlaceOrigin;

  std::vector<kicad::Net> Nets() const;
  kicad::Board Board() const&;
  kicad::Board Board() &&;  // moves the tracks out
  // One line item per group of footprints with the same value, footprint and do-not-populate flag.
  std::vector<Item> BOM() const;
};

// The nets of components by number, numbered as they first come: their names (pointing into the
// components) by number, and the numbers of every component's nets in turn. The net list and the
// line items are both made from it.
struct NetNumbers {
  std::vector<std::string_view> names;
  std::vector<uint32_t> of;
};
NetNumbers numberNets(const std::vector<Component>& components);

// Reads and parses a board (path as typed: a board, project, schematic or folder).
base::Result<Project> LoadProject(std::string_view path);
// Builds a Project from board text already in memory; `path` names the file in messages. When
// the text is the whole of `mapped`, the pages of what the model never reads are given back as
// soon as the parse has passed them by.
base::Result<Project> parseProject(std::string_view text, const std::string& path,
                                   const base::MappedFile* mapped = nullptr);
// Resolves what the user typed to one board file.
base::Result<std::string> resolvePCB(std::string_view path);

// KiCad 6 and 7 keep a footprint's designator and value in (fp_text reference "…") and
// (fp_text value "…") entries, and a property of the same name there is only a user field; KiCad 8
// and later keep them in properties. The text entries of a footprint list, absent when it has none.
// KiCad 5 "module" lists are left out: that format has no properties, so nothing could be written
// back into one, and such boards stay unread as before.
struct TextEntries {
  Node Reference, Value;
};
TextEntries textEntries(Node footprint);
// The first board format (KiCad 8's) in which a footprint property is a full text field: a
// bare (property "name" "value") there is read as a visible text on the fab layer.
inline constexpr int kFieldFormVersion = 20230620;
// Whether a footprint of a board with file format `version` keeps its properties as text fields:
// by the version when the board states one, else by the footprint's own form.
bool fieldForm(int version, Node footprint);
// A property this program writes (the part code "LCSC", "taldrun_rot", "taldrun_offset") in the
// bare name-value form of KiCad 6 and 7 boards.
bool isBareOwnProperty(Node property);
// A footprint's identity: the atom of its uuid, else its tstamp; empty when it has neither.
std::string_view footprintID(Node footprint);

// Decimal number after trimming white space; text that does not parse counts as 0.
double num(std::string_view text);
// An optional sign and decimal digits, nothing else; absent when the text is not such an int.
std::optional<int> plainInt(std::string_view text);
// The letters before a designator's first digit ("RT" of RT1); the whole text without a digit.
std::string_view refPrefix(std::string_view ref);
// Natural designator order: R2 < R10, C5 < R1, R1_2 < R1.
bool refLess(std::string_view a, std::string_view b);
// Designators into that order, keeping equal ones as they were. Lists made from a board's
// components are mostly in order already, and are only checked.
void sortRefs(std::vector<std::string>& refs);

}  // namespace kicad
