#pragma once
// The package a footprint's name or a catalog's package text names: a body size, or a family of
// packages with its pin count. Names are free text on both sides, so only what a name plainly
// states is read; a name that states nothing is compared with nothing.
#include <string>
#include <string_view>

namespace value {

struct Package {
  // Body size in mm, the longer side first; 0 when the name states none. Read from chip size
  // codes ("0603", "R_0603_1608Metric"), metric codes of crystals and tantalums ("SMD3225-4P",
  // "EIA-3528"), and sizes written out ("3.2x2.5mm", "CP_Elec_10x10", "QFN-32-EP(5x5)").
  double Long = 0, Short = 0;
  // A family of discrete or integrated packages in one spelling ("SOT-23", "SOD-123", "SMA",
  // "SO", "QFN"), and its pin count when the name gives one; empty when it names none.
  std::string Family;
  int Pins = 0;
  bool HasSize() const { return Long > 0; }
};

Package ReadPackage(std::string_view name);

// Whether a footprint and a part's package name different packages: both state a size and the
// sizes differ, or both name a family and the families (or both pin counts) differ.
bool PackagesDiffer(const Package& footprint, const Package& part);

// "3.2 × 2.5 mm", "SOT-23-5", for messages.
std::string Describe(const Package& p);

}  // namespace value
