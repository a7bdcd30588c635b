#pragma once
// A deterministic generator of large KiCad 8 boards for the benchmarks: footprints with pads and
// properties, track segments and vias, and copper zones with large filled polygons, in the
// proportions of real boards.
#include <cstddef>
#include <string>

namespace boardgen {

// A board of about `bytes` bytes. The same size always gives the same text.
std::string Generate(size_t bytes);

}  // namespace boardgen
