#pragma once
// Placements and pads made up for the rotation tests: only what the rotation rules read.
#include <string>

#include "kicad/design.hpp"

namespace testsupport {

inline kicad::Placement placement(const std::string& ref, const std::string& pkg, double rot,
                                  const std::string& layer = "top", const std::string& lib = "Package_TO_SOT_SMD") {
  kicad::Placement p;
  p.Designator = ref;
  p.Package = pkg;
  p.PackageLib = lib;
  p.Rotation = rot;
  p.Layer = layer;
  return p;
}

// A 0.5 mm square pad at (x, y); the one named "1" is pin 1.
inline kicad::Land land(const std::string& name, double x, double y) {
  kicad::Land l;
  l.Name = name;
  l.X = x;
  l.Y = y;
  l.W = l.H = 0.5;
  l.First = name == "1";
  return l;
}

}  // namespace testsupport
