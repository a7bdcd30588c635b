/*
 * Pads, cuts and joins text measured in terminal cells. Styled lines pass through truncANSI, which
 * only cuts, or padRender, which also fills; sideBySide and twoCol put their left column through
 * padRender so the right one starts at the same cell in each row. The plain string helpers measure
 * with text::Width but shorten by code points.
 */
#include "tui/widgets/styles.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/format.hpp"
#include "tui/widgets/runes.hpp"

namespace tui {

text::Line padded(std::string_view s, const text::Style& style, int padding) {
  text::Line line = text::Blanks(padding, style);
  line.Append(s, style);
  line += text::Blanks(padding, style);
  return line;
}

text::Line filterChip(std::string_view name, bool on) {
  if (on) return padded(name, chipOnStyle, chipPadding);
  return text::Line("[" + std::string(name) + "]", faintStyle);
}

text::Line padRender(const text::Line& line, int n) {
  if (line.Width() > n) return truncANSI(line, n);
  return text::Pad(line, n);
}

text::Line truncANSI(const text::Line& line, int n) {
  if (n <= 0) return {};
  int w = line.Width();
  if (w <= n) return line;
  // When only blanks lie past cell n, nothing visible is lost and no ellipsis is spent on it: "ab"
  // with three trailing blanks, cut to 3, keeps one blank.
  if (text::Cut(line, n, w).Plain().find_first_not_of(' ') == std::string::npos) return text::Truncate(line, n);
  // A cut text says so: its last cell becomes "…", in the style the cut fell in.
  text::Line kept = text::Truncate(line, n - 1);
  // Cutting at n, one cell further than kept, makes the last span the one that held the cell the
  // ellipsis replaces.
  text::Line at = text::Truncate(line, n);
  text::Style style = at.Spans().empty() ? text::Style{} : at.Spans().back().Style;
  return kept.Append("…", style);
}

text::Block truncANSI(const text::Block& block, int n) {
  text::Block out;
  out.reserve(block.size());
  for (const text::Line& l : block) out.push_back(truncANSI(l, n));
  return out;
}

std::string shortenRunes(std::string_view s, int n) {
  if (n <= 0) return {};
  std::vector<char32_t> runes = toRunes(s);
  // The early return for n <= 0 matters to this cast, as a negative n would become a huge size_t.
  if (runes.size() <= static_cast<size_t>(n)) return std::string(s);
  // With n = 4, "resistor" keeps three runes and becomes "res…".
  if (n > 1) return fromRunes(runes, 0, n - 1) + "…";
  return fromRunes(runes, 0, n);
}

std::string pad(std::string_view s, int n) {
  int w = text::Width(s);
  if (w < n) return std::string(s) + std::string(n - w, ' ');
  return shortenRunes(s, n);
}

std::string padRight(std::string_view s, int n) {
  int w = text::Width(s);
  if (w < n) return std::string(n - w, ' ') + std::string(s);
  return shortenRunes(s, n);
}

text::Line centre(const text::Line& line, int n) { return text::Centre(line, n); }

text::Block sideBySide(const text::Block& left, const text::Block& right, int leftW, int totalW, int count) {
  text::Block out;
  // A negative count would turn into an enormous size_t in reserve; clamped to 0 it gives an empty
  // block.
  out.reserve(std::max(count, 0));
  // The 1 is the blank between the columns: totalW 80 and leftW 30 leave 49 cells.
  int rightW = totalW - leftW - 1;
  for (int i = 0; i < count; ++i) {
    text::Line l = i < static_cast<int>(left.size()) ? left[i] : text::Line();
    text::Line r = i < static_cast<int>(right.size()) ? right[i] : text::Line();
    text::Line row = padRender(l, leftW);
    row.Append(" ");
    row += padRender(r, rightW);
    out.push_back(std::move(row));
  }
  return out;
}

text::Block twoCol(const text::Block& left, const text::Block& right, int leftW) {
  size_t n = std::max(left.size(), right.size());
  text::Block out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    text::Line row = padRender(i < left.size() ? left[i] : text::Line(), leftW);
    row.Append("  ");
    if (i < right.size()) row += right[i];
    out.push_back(std::move(row));
  }
  return out;
}

text::Line boardSize(double w, double h) {
  if (w <= 0 || h <= 0) return text::Line("—", faintStyle);
  return text::Line(base::Sprintf("%.1f × %.1f mm", w, h));
}

}  // namespace tui
