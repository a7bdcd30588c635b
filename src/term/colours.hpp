#pragma once
// How the renderer writes colours for the terminal at hand: not at all (NO_COLOR), as the nearest
// of the 256-colour palette, or in 24 bits; and which colours a theme draws in place of others.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "text/style.hpp"

namespace term {

enum class ColourDepth { None, Palette256, TrueColour };

// NO_COLOR set to anything but "" turns colour off; COLORTERM "truecolor" or "24bit" allows 24 bits;
// otherwise the 256-colour palette, which every colour terminal of today draws.
ColourDepth DepthFrom(const char* noColor, const char* colorTerm);
ColourDepth DepthFromEnvironment();

// The index in the xterm 256-colour palette (its colour cube and grey ramp) nearest to c.
int Nearest256(text::RGB c);

using ColourSwaps = std::vector<std::pair<text::RGB, text::RGB>>;

struct Colours {
  ColourDepth Depth = ColourDepth::TrueColour;
  // A theme's colours: each style colour found on the left is drawn as the one on its right.
  // Foreground and background apart, so text on a lit chip can stay dark while lit text grows dark.
  ColourSwaps Fg;
  ColourSwaps Bg;
};

// The terminal's answer to the background colour query (OSC 11), "rgb:RRRR/GGGG/BBBB" with one
// to four hex digits per channel; nothing when the reply is not one.
std::optional<text::RGB> ParseBackgroundReply(std::string_view reply);
// Whether a background is light: its relative luminance above the middle.
bool IsLight(text::RGB background);
// The contrast ratio of two colours, from 1 (none) to 21 (black on white).
double Contrast(text::RGB a, text::RGB b);

}  // namespace term
