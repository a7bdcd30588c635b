#include "term/renderer.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "text/width.hpp"

namespace term {
namespace {

// Never the encoding of a row: marks a row whose content on screen is not known.
const std::string kUnknown(1, '\0');

void appendNumber(std::string& out, int n) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, res.ptr);
}

text::RGB swapped(const ColourSwaps& swaps, const text::RGB& c) {
  for (const auto& [from, to] : swaps)
    if (from == c) return to;
  return c;
}

// ";38;2;r;g;b" or ";38;5;n" (intro "38") for the depth in force.
void appendColour(std::string& out, const char* intro, const text::RGB& c, ColourDepth depth) {
  out += ';';
  out += intro;
  if (depth == ColourDepth::Palette256) {
    out += ";5;";
    appendNumber(out, Nearest256(c));
    return;
  }
  out += ";2;";
  appendNumber(out, c.R);
  out += ';';
  appendNumber(out, c.G);
  out += ';';
  appendNumber(out, c.B);
}

// Resets every attribute, then sets the style's own, in one sequence. Without colour a lit
// background (a selected row, the active tab, the caret) is drawn reversed, so it still shows.
void appendSGR(std::string& out, const text::Style& s, const Colours& colours) {
  bool colour = colours.Depth != ColourDepth::None;
  out += "\x1b[0";
  if (s.Bold) out += ";1";
  if (s.Italic) out += ";3";
  if (s.Underline) out += ";4";
  if (s.Reverse || (!colour && s.Bg)) out += ";7";
  if (colour && s.Fg) appendColour(out, "38", swapped(colours.Fg, *s.Fg), colours.Depth);
  if (colour && s.Bg) appendColour(out, "48", swapped(colours.Bg, *s.Bg), colours.Depth);
  out += 'm';
}

// A control character from outside text (a value with a line break, an escape) as the sign
// Unicode keeps for it: ␊, ␛, ␡; one of the C1 range as the replacement character.
std::string controlPicture(std::string_view c) {
  auto b = static_cast<unsigned char>(c.empty() ? 0 : c[0]);
  if (b < 0x20) return {'\xe2', '\x90', static_cast<char>(0x80 + b)};
  if (b == 0x7f) return "\xe2\x90\xa1";
  return "\xef\xbf\xbd";
}

void appendCursorTo(std::string& out, int row) {
  out += "\x1b[";
  appendNumber(out, row + 1);
  out += ";1H";
}

}  // namespace

std::string EncodeLine(const text::Line& line, int width, int* cells, const Colours& colours) {
  std::string out;
  int col = 0;
  text::Style current;  // rows start in the default style
  for (const text::Span& span : line.Spans()) {
    if (col >= width) break;
    std::string_view s = span.Text;
    auto useStyle = [&] {
      if (span.Style == current) return;
      if (span.Style.IsPlain()) {
        out += "\x1b[0m";
      } else {
        appendSGR(out, span.Style, colours);
      }
      current = span.Style;
    };
    text::ForEachCluster(s, [&](const text::Cluster& c) {
      if (c.Width == 0 && col == 0) return true;  // a mark with nothing to sit on
      useStyle();
      if (col + c.Width > width) {
        // A wide glyph that does not fit: blanks to the edge instead of letting it wrap.
        out.append(static_cast<size_t>(width - col), ' ');
        col = width;
        return false;
      }
      if (c.Invalid) {
        out += "\xef\xbf\xbd";
      } else if (c.Control) {
        out += controlPicture(s.substr(c.Begin, c.End - c.Begin));
      } else {
        out.append(s.substr(c.Begin, c.End - c.Begin));
      }
      col += c.Width;
      return col < width;
    });
  }
  if (!current.IsPlain()) out += "\x1b[0m";
  if (cells) *cells = std::min(col, width);
  return out;
}

void Renderer::SetColours(Colours colours) {
  colours_ = std::move(colours);
  Invalidate();
}

void Renderer::Invalidate() {
  std::fill(shown_.begin(), shown_.end(), kUnknown);
  std::fill(lines_.begin(), lines_.end(), text::Line());
}

std::string Renderer::Render(const text::Block& frame, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    shown_.assign(static_cast<size_t>(height), kUnknown);
    lines_.assign(static_cast<size_t>(height), text::Line());
  }
  std::string out;
  for (int row = 0; row < height; ++row) {
    auto r = static_cast<size_t>(row);
    static const text::Line kEmpty;
    const text::Line& line = r < frame.size() ? frame[r] : kEmpty;
    if (shown_[r] != kUnknown && line == lines_[r]) continue;
    int cells = 0;
    std::string enc = r < frame.size() ? EncodeLine(line, width, &cells, colours_) : std::string();
    lines_[r] = line;
    if (enc == shown_[r]) continue;
    appendCursorTo(out, row);
    out += enc;
    // Erasing from the last column would wipe the glyph just drawn there (the cursor waits on
    // it for the wrap), so a full row needs no erase and gets none.
    if (cells < width) out += "\x1b[K";
    shown_[r] = std::move(enc);
  }
  return out;
}

}  // namespace term
