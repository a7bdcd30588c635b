/*
 * Arranges blocks of styled lines by adding blanks and never cuts: content larger than the size
 * asked for keeps its size. Stacking and placing send each line through Aligned, while joining
 * side by side and boxing fill on the right with Pad. Joining side by side and placing share
 * topOffset for the vertical position.
 */
#include "text/layout.hpp"

#include <algorithm>

#include "text/cut.hpp"

namespace text {

Line Aligned(const Line& line, int width, Align align) {
  int gap = width - line.Width();
  if (gap <= 0) return line;
  // When centring, an odd gap leaves its spare cell on the right: 5 splits into 2 and 3.
  int left = align == Align::Left ? 0 : align == Align::Right ? gap : gap / 2;
  return Blanks(left) + line + Blanks(gap - left);
}

// Adds blanks on the left only, so the result can end short of `width`.
Line Centre(const Line& line, int width) {
  int left = (width - line.Width()) / 2;
  if (left < 1) return line;
  return Blanks(left) + line;
}

Block JoinVertical(const std::vector<Block>& blocks, Align align) {
  int width = 0;
  for (const Block& b : blocks) width = std::max(width, Width(b));
  Block out;
  for (const Block& b : blocks)
    for (const Line& l : b) out.push_back(Aligned(l, width, align));
  return out;
}

namespace {

// Where a block of `rows` rows starts inside `height` rows.
int topOffset(int rows, int height, VAlign valign) {
  int gap = std::max(height - rows, 0);
  return valign == VAlign::Top ? 0 : valign == VAlign::Bottom ? gap : gap / 2;
}

}  // namespace

Block JoinHorizontal(const std::vector<Block>& blocks, VAlign align) {
  size_t height = 0;
  for (const Block& b : blocks) height = std::max(height, b.size());
  Block out(height);
  for (const Block& b : blocks) {
    int width = Width(b);
    int top = topOffset(static_cast<int>(b.size()), static_cast<int>(height), align);
    for (size_t row = 0; row < height; ++row) {
      // Signed, so rows above the block give a negative index: 2 rows centred in 5 have top 1, and
      // row 0 gets -1.
      long idx = static_cast<long>(row) - top;
      if (idx >= 0 && idx < static_cast<long>(b.size())) {
        out[row] += Pad(b[static_cast<size_t>(idx)], width);
      } else {
        // Without these blanks the next block would start too far left on this row.
        out[row] += Blanks(width);
      }
    }
  }
  return out;
}

Block Place(const Block& block, int width, int height, Align align, VAlign valign) {
  width = std::max(width, Width(block));
  int rows = static_cast<int>(block.size());
  height = std::max(height, rows);
  int top = topOffset(rows, height, valign);
  Block out;
  out.reserve(static_cast<size_t>(height));
  for (int i = 0; i < top; ++i) out.push_back(Blanks(width));
  for (const Line& l : block) out.push_back(Aligned(l, width, align));
  while (static_cast<int>(out.size()) < height) out.push_back(Blanks(width));
  return out;
}

Block RoundedBox(const Block& block, const Style& border, int innerWidth) {
  int width = std::max(innerWidth, Width(block));
  Block out;
  out.reserve(block.size() + 2);
  out.push_back(Line("╭", border) + Repeat("─", width, border) + Line("╮", border));
  for (const Line& l : block) out.push_back(Line("│", border) + Pad(l, width) + Line("│", border));
  out.push_back(Line("╰", border) + Repeat("─", width, border) + Line("╯", border));
  return out;
}

}  // namespace text
