#include "export/rotation.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "kicad/padalign.hpp"
#include "kicad/seating.hpp"

namespace exporter {

namespace {

struct PackageRule {
  std::unique_ptr<RE2> pattern;
  double offset;
};

// The assembler counts these families from another zero angle. First match wins.
const std::vector<PackageRule>& packageRules() {
  static const std::vector<PackageRule> rules = [] {
    const std::pair<const char*, double> table[] = {
        {"(?i)^SOT-223", 180},  // C6186's pads agree
        {"(?i)^SOT-23", 180},   // C8545 and C9972 (top and bottom), C82173 (SOT-23-6) agree
        {"(?i)^SOT-89", 180},
        {"(?i)^SOT-143", 180},
        {"(?i)^SOT-3[56]3", 180},
        // No turn: pin 1, the cathode, sits on the same side in the board's footprints and the
        // vendor's. The pads of C2828420 and C8598 (SOD-123) and of C57759 (SOD-323, top and
        // bottom) all say so, none the half turn this row once gave, which reversed the diodes.
        {"(?i)^D_SOD-(123|323|523)", 0},
        {"(?i)^SOIC-", 270},
        {"(?i)^SSOP-", 270},
        {"(?i)^TSSOP-", 270},
        {"(?i)^HTSSOP-", 270},
        {"(?i)^MSOP-", 270},  // C113367's pads agree
        {"(?i)^VSSOP-", 270},
        {"(?i)^TSOP-", 270},
    };
    std::vector<PackageRule> out;
    for (const auto& [pattern, offset] : table) out.push_back({std::make_unique<RE2>(pattern), offset});
    return out;
  }();
  return rules;
}

// Families whose parts the vendor draws with pin 1 in different places.
const std::vector<std::unique_ptr<RE2>>& varyingFamilies() {
  static const std::vector<std::unique_ptr<RE2>> families = [] {
    const char* patterns[] = {
        // C82173 has pins 1-3 up the right side, C42422128 along the bottom: a quarter turn apart.
        "(?i)^SOT-23-6",
        // A designer's real order placed C47773 at the board's own angle, where the family's row
        // gives a half turn; only its pads can say which.
        "(?i)^SOT-23-5",
        // C12084 has pins 1-4 along the bottom, C163255 down the left side.
        "(?i)^SOIC-8",
        // C60708 (TSSOP-14) has pins 1-7 along the bottom, C2652953 down the left side.
        "(?i)^TSSOP-",
        // The one part seen, C96225, is drawn a half turn from what its row gives.
        "(?i)^SOT-363",
    };
    std::vector<std::unique_ptr<RE2>> out;
    for (const char* p : patterns) out.push_back(std::make_unique<RE2>(p));
    return out;
  }();
  return families;
}

// Every frame of the Export tab asks about every placement, while a design has a handful of
// libraries and far fewer package names than placements: each name is matched once, and looked up
// afterwards without copying it.
struct nameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T>
using byName = std::unordered_map<std::string, T, nameHash, std::equal_to<>>;

template <class T, class Match>
T remembered(byName<T>& known, std::string_view name, Match match) {
  if (auto at = known.find(name); at != known.end()) return at->second;
  if (known.size() >= 4096) known.clear();
  return known.emplace(name, match()).first->second;
}

// Footprints from the assembler's or its part vendors' libraries are already drawn their way.
bool vendorLibrary(std::string_view library) {
  static const RE2 pattern("(?i)easyeda|jlc|lcsc");
  thread_local byName<bool> known;
  return remembered(known, library, [&] { return RE2::PartialMatch(library, pattern); });
}

// What the tables say about one package name.
struct PackageFacts {
  std::optional<RotationRule> rule;
  bool varies = false;  // of a family the vendor draws several ways
};

PackageFacts packageFacts(std::string_view package) {
  thread_local byName<PackageFacts> known;
  return remembered(known, package, [&] {
    PackageFacts f;
    for (const PackageRule& r : packageRules())
      if (RE2::PartialMatch(package, *r.pattern)) {
        f.rule = RotationRule{r.pattern->pattern(), r.offset};
        break;
      }
    f.varies = std::any_of(varyingFamilies().begin(), varyingFamilies().end(),
                           [&](const auto& family) { return RE2::PartialMatch(package, *family); });
    return f;
  });
}

// The design rotation seen as the assembler sees it, with a family offset applied: a bottom-side
// part is seen from below, so its rotation is mirrored and the offset turns the other way.
double withOffset(bool bottom, double rotation, double offset) {
  return NormalizeRotation(bottom ? 180 - rotation - offset : rotation + offset);
}

}  // namespace

std::optional<RotationRule> rotationRule(std::string_view package) { return packageFacts(package).rule; }

std::optional<double> RotationOffset(std::string_view package) {
  auto rule = packageFacts(package).rule;
  return rule ? std::optional<double>(rule->offset) : std::nullopt;
}

bool RotationGuessed(std::string_view package, std::string_view library) {
  return packageFacts(package).varies && !vendorLibrary(library);
}

double NormalizeRotation(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360;
  // Millionths of a degree are far below what any placement resolves; rounding to them drops the
  // noise that sums leave in the last bits (180 - 0.00001 printing as 179.99999000000003).
  r = std::round(r * 1e6) / 1e6;
  // A tiny negative remainder plus 360 rounds to 360 itself; and -0 would print as "-0".
  if (r >= 360 || r == 0) r = 0;
  return r;
}

double correctRotation(std::string_view package, std::string_view library, bool bottom, double rotation) {
  auto offset = RotationOffset(package);
  return withOffset(bottom, rotation, offset && !vendorLibrary(library) ? *offset : 0);
}

std::optional<double> padOffset(const std::vector<kicad::Land>& board, const std::vector<kicad::Land>& vendor) {
  auto b = kicad::Pad1Angle(board), v = kicad::Pad1Angle(vendor);
  if (!b || !v) return std::nullopt;
  // Both drawings are seen from the top, the board's as its library draws it; the side only
  // changes how the offset is applied (withOffset). Angles grow clockwise on screen (Y down) while
  // rotations turn counter-clockwise, hence the sign: the offset undoes the angle between the pins.
  return NormalizeRotation(-kicad::AlignAngles(*b, *v));
}

std::optional<double> PadRotation(const std::vector<kicad::Land>& board, const std::vector<kicad::Land>& vendor,
                                  bool bottom, double rotation) {
  // Seating every pad on its land settles the turn where pin 1 alone cannot: a footprint anchored
  // away from the part's centre (a connector on its pin row) points its pin 1 elsewhere from the
  // anchor than the vendor's does from the part's centre.
  if (auto seat = kicad::AlignSeat({{0, 0}, rotation, bottom}, board, vendor)) return seat->Rotation;
  auto offset = padOffset(board, vendor);
  if (!offset) return std::nullopt;
  return withOffset(bottom, rotation, *offset);
}

AppliedRotation AppliedRot(std::string_view package, std::string_view library, bool bottom,
                           const Overrides& overrides, const std::string& designator, double rotation) {
  if (auto o = overrides.find(designator); o != overrides.end()) return {true, NormalizeRotation(rotation + o->second)};
  return {false, correctRotation(package, library, bottom, rotation)};
}

bool TurnedOnExport(const AppliedRotation& applied, double rotation) {
  return applied.Manual || std::abs(applied.Rotation - NormalizeRotation(rotation)) > 1e-6;
}

std::vector<RotationFix> RotationFixes(const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                                       const Overrides& overrides) {
  std::vector<RotationFix> fixes;
  for (const kicad::Placement& p : placements) {
    if (skip.contains(p.Designator)) continue;
    AppliedRotation a = AppliedRot(p.Package, p.PackageLib, p.Layer == "bottom", overrides, p.Designator, p.Rotation);
    if (TurnedOnExport(a, p.Rotation))
      fixes.push_back({p.Designator, p.Package, p.Rotation, a.Rotation, a.Manual});
  }
  return fixes;
}

}  // namespace exporter
