#pragma once
// Cutting and padding styled lines by terminal cells. Styles stay with their text; a wide
// glyph split by a cut edge becomes blanks in its style, so results are exactly as wide as asked.
#include <string>
#include <string_view>

#include "text/line.hpp"

namespace text {

// The cells [from, to) of the line (fewer when the line is shorter).
Line Cut(const Line& line, int from, int to);
// At most n cells (the line unchanged when it fits).
Line Truncate(const Line& line, int n);
// Unstyled blanks appended up to n cells; a wider line is returned unchanged.
Line Pad(const Line& line, int n);
// Exactly n cells: cut when wider, padded when narrower.
Line Fit(const Line& line, int n);

// The text without terminal escape sequences (CSI, OSC, DCS/APC/PM/SOS strings, two-byte ESC
// sequences and their 8-bit C1 forms). Text from outside (files, vendor replies) goes through
// this before it is shown so it cannot drive the terminal.
std::string StripEscapes(std::string_view s);

}  // namespace text
