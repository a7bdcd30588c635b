#include "export/rotation.hpp"

#include <re2/re2.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "kicad/padalign.hpp"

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
        {"(?i)^SOT-223", 180}, {"(?i)^SOT-23", 180},  {"(?i)^SOT-89", 180},   {"(?i)^SOT-143", 180},
        {"(?i)^SOT-3[56]3", 180}, {"(?i)^D_SOD-(123|323|523)", 180}, {"(?i)^SOIC-", 270},
        {"(?i)^SSOP-", 270},   {"(?i)^TSSOP-", 270}, {"(?i)^HTSSOP-", 270}, {"(?i)^MSOP-", 270},
        {"(?i)^VSSOP-", 270},  {"(?i)^TSOP-", 270},
    };
    std::vector<PackageRule> out;
    for (const auto& [pattern, offset] : table) out.push_back({std::make_unique<RE2>(pattern), offset});
    return out;
  }();
  return rules;
}

// Footprints from the assembler's or its part vendors' libraries are already drawn their way.
bool vendorLibrary(std::string_view library) {
  static const RE2 pattern("(?i)easyeda|jlc|lcsc");
  // Every frame of the Export tab asks this for every placement, of a handful of libraries.
  thread_local std::unordered_map<std::string, bool> known;
  if (auto at = known.find(std::string(library)); at != known.end()) return at->second;
  bool vendor = RE2::PartialMatch(library, pattern);
  if (known.size() < 4096) known.emplace(library, vendor);
  return vendor;
}

// The design rotation seen as the assembler sees it, with a family offset applied: a bottom-side
// part is seen from below, so its rotation is mirrored and the offset turns the other way.
double withOffset(bool bottom, double rotation, double offset) {
  return normalizeRotation(bottom ? 180 - rotation - offset : rotation + offset);
}

}  // namespace

std::optional<double> rotationOffset(std::string_view package) {
  // A design has far fewer package names than placements; each is matched against the table once.
  thread_local std::unordered_map<std::string, std::optional<double>> known;
  if (auto at = known.find(std::string(package)); at != known.end()) return at->second;
  std::optional<double> offset;
  for (const PackageRule& r : packageRules())
    if (RE2::PartialMatch(package, *r.pattern)) {
      offset = r.offset;
      break;
    }
  if (known.size() < 4096) known.emplace(package, offset);
  return offset;
}

double normalizeRotation(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360;
  // A tiny negative remainder plus 360 rounds to 360 itself; and -0 would print as "-0".
  if (r >= 360 || r == 0) r = 0;
  return r;
}

double correctRotation(std::string_view package, std::string_view library, bool bottom, double rotation) {
  auto offset = rotationOffset(package);
  return withOffset(bottom, rotation, offset && !vendorLibrary(library) ? *offset : 0);
}

std::optional<double> padOffset(const std::vector<kicad::Land>& board, const std::vector<kicad::Land>& vendor,
                                bool bottom) {
  auto b = kicad::pad1Angle(board), v = kicad::pad1Angle(vendor);
  if (!b || !v) return std::nullopt;
  // A bottom-side footprint is stored flipped top to bottom; its pin 1 seen from the top points the
  // mirrored way. Angles grow clockwise on screen (Y down) while rotations turn counter-clockwise,
  // hence the sign: the offset undoes the angle between the two pins.
  return normalizeRotation(-kicad::alignAngles(bottom ? -*b : *b, *v));
}

std::optional<double> padRotation(const std::vector<kicad::Land>& board, const std::vector<kicad::Land>& vendor,
                                  bool bottom, double rotation) {
  auto offset = padOffset(board, vendor, bottom);
  if (!offset) return std::nullopt;
  return withOffset(bottom, rotation, *offset);
}

AppliedRotation appliedRot(std::string_view package, std::string_view library, bool bottom,
                           const Overrides& overrides, const std::string& designator, double rotation) {
  if (auto o = overrides.find(designator); o != overrides.end()) return {true, normalizeRotation(rotation + o->second)};
  return {false, correctRotation(package, library, bottom, rotation)};
}

std::vector<RotationFix> RotationFixes(const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                                       const Overrides& overrides) {
  std::vector<RotationFix> fixes;
  for (const kicad::Placement& p : placements) {
    if (skip.contains(p.Designator)) continue;
    AppliedRotation a = appliedRot(p.Package, p.PackageLib, p.Layer == "bottom", overrides, p.Designator, p.Rotation);
    if (a.Manual || std::abs(a.Rotation - normalizeRotation(p.Rotation)) > 1e-6)
      fixes.push_back({p.Designator, p.Package, p.Rotation, a.Rotation, a.Manual});
  }
  return fixes;
}

}  // namespace exporter
