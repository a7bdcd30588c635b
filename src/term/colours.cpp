/*
 * Picks how many colours the terminal gets, maps 24-bit colours onto the 256-colour palette, and
 * measures brightness. Palette matching compares squared RGB distances, while light/dark and
 * contrast decisions both rest on relative luminance. The parser reduces a terminal's background
 * reply to the 8-bit channels that those luminance functions take.
 */
#include "term/colours.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace term {

namespace {

constexpr int kCube[6] = {0, 95, 135, 175, 215, 255};

int distance(text::RGB a, int r, int g, int b) {
  int dr = a.R - r, dg = a.G - g, db = a.B - b;
  return dr * dr + dg * dg + db * db;
}

// Channels can be matched one at a time because the squared distance is a sum over channels. A tie
// keeps the lower level: 115 lies 20 from both 95 and 135 and gives index 1.
int nearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCube[i] - v) < std::abs(kCube[best] - v)) best = i;
  return best;
}

double channel(std::uint8_t v) {
  double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(text::RGB c) { return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B); }

std::optional<int> hexChannel(std::string_view s) {
  // Rejecting an empty string also keeps the divisor below from being zero.
  if (s.empty() || s.size() > 4) return std::nullopt;
  int v = 0;
  for (char ch : s) {
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  // Scales by the largest value the digit count can hold, so "f", "ff" and "ffff" all become 255.
  int most = (1 << (4 * static_cast<int>(s.size()))) - 1;
  return static_cast<int>(std::lround(v * 255.0 / most));
}

}  // namespace

ColourDepth DepthFrom(const char* noColor, const char* colorTerm) {
  if (noColor != nullptr && noColor[0] != '\0') return ColourDepth::None;
  std::string ct = colorTerm != nullptr ? colorTerm : "";
  if (ct == "truecolor" || ct == "24bit") return ColourDepth::TrueColour;
  return ColourDepth::Palette256;
}

ColourDepth DepthFromEnvironment() { return DepthFrom(std::getenv("NO_COLOR"), std::getenv("COLORTERM")); }

int Nearest256(text::RGB c) {
  int r = nearestLevel(c.R), g = nearestLevel(c.G), b = nearestLevel(c.B);
  int cube = 16 + 36 * r + 6 * g + b;
  int cubeDist = distance(c, kCube[r], kCube[g], kCube[b]);
  // The grey ramp: 24 steps from 8 to 238.
  int avg = (c.R + c.G + c.B) / 3;
  // Adding 5 rounds to the nearest step: an average of 98 gives step 9, grey 98. The clamp covers
  // averages beyond the ramp's ends.
  int step = std::clamp((avg - 8 + 5) / 10, 0, 23);
  int grey = 8 + 10 * step;
  return distance(c, grey, grey, grey) < cubeDist ? 232 + step : cube;
}

std::optional<text::RGB> ParseBackgroundReply(std::string_view reply) {
  size_t at = reply.find("rgb:");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = reply.substr(at + 4);
  int v[3];
  for (int i = 0; i < 3; ++i) {
    size_t end = rest.find_first_not_of("0123456789abcdefABCDEF");
    std::optional<int> c = hexChannel(rest.substr(0, end));
    if (!c) return std::nullopt;
    v[i] = *c;
    if (i < 2) {
      // Only the first two channels need a slash; whatever follows the third, such as a
      // terminator, is ignored.
      if (end == std::string_view::npos || rest[end] != '/') return std::nullopt;
      rest.remove_prefix(end + 1);
    }
  }
  return text::RGB{static_cast<std::uint8_t>(v[0]), static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2])};
}

// Light when black text on it reads better than white: the luminance where both contrast alike.
bool IsLight(text::RGB background) { return luminance(background) > std::sqrt(1.05 * 0.05) - 0.05; }

double Contrast(text::RGB a, text::RGB b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace term
