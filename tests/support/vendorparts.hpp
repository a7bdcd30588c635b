#pragma once
// The recorded vendor footprints and the real boards' footprints they can be paired with: by the
// part code a footprint carries, or by the package both names stand for.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "base/paths.hpp"
#include "easyeda/easyeda.hpp"
#include "kicad/pcb.hpp"
#include "support/fixtures.hpp"

namespace exporter {

// The package a board footprint name or a vendor footprint title stands for, as both spell it:
// "SOD-123" for "D_SOD-123", "SOT-23-3" for KiCad's "SOT-23", "R0402" for "R_0402_1005Metric".
inline std::string packageKey(std::string_view name) {
  std::string key(name.substr(name.rfind(':') == std::string_view::npos ? 0 : name.rfind(':') + 1));
  std::string letter, size;
  if (RE2::PartialMatch(key, R"(^([RCL])_?(\d{4})(?:_|$))", &letter, &size)) return letter + size;
  RE2::Replace(&key, "^D_", "");
  key = key.substr(0, key.find('_'));
  RE2::Replace(&key, "-1EP$", "");
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
  return key == "SOT-23" ? "SOT-23-3" : key;
}

struct VendorPart {
  std::string code, title;
  std::vector<kicad::Land> lands;
};

inline std::vector<VendorPart> recordedParts() {
  std::vector<VendorPart> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(testsupport::FixturesDir() + "/vendor/easyeda", ec)) {
    std::string file = e.path().filename().string();
    if (!file.ends_with(".raweasy.json")) continue;
    std::string code = file.substr(0, file.find('.'));
    auto text = base::ReadFile(e.path().string());
    auto fp = text ? easyeda::parse(code, *text) : base::Result<easyeda::Footprint>(base::Error("unreadable"));
    if (fp) out.push_back({code, fp->Package, fp->Lands});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  return out;
}

// Whether a board footprint (its name and part code) is one the vendor part can stand on: its code,
// the same package, or a footprint named after the vendor's (a connector's maker part number).
inline bool pairsWith(std::string_view footprint, std::string_view code, const VendorPart& part) {
  if (code == part.code || packageKey(footprint) == packageKey(part.title)) return true;
  std::string name(footprint), title = part.title;
  for (std::string* s : {&name, &title})
    std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::toupper(c); });
  return title.size() >= 8 && name.find(title) != std::string::npos;
}

inline std::vector<kicad::Component> boardFootprints() {
  std::vector<kicad::Component> out;
  for (const std::string& project : testsupport::KicadProjects())
    if (auto p = kicad::LoadProject(testsupport::BoardOf(project)))
      out.insert(out.end(), p->Components.begin(), p->Components.end());
  return out;
}

}  // namespace exporter
