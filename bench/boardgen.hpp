#pragma once
// A deterministic generator of large KiCad boards for the benchmarks: footprints with pads and
// properties, track segments and vias, and copper zones with large filled polygons, in the
// proportions of real boards. Written as KiCad 8 writes it, or as KiCad 6 does (two-space
// indentation, compact lines, the designator and value in text entries).
#include <cstddef>
#include <string>

namespace boardgen {

enum class Form { KiCad6 = 6, KiCad8 = 8 };

// A board of about `bytes` bytes. The same size and form always give the same text. Both forms of
// one size hold the same number of footprints and track items; the KiCad 6 form, being more
// compact, fills the bytes left with more copper zone.
std::string Generate(size_t bytes, Form form = Form::KiCad8);

}  // namespace boardgen
