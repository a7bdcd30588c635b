/*
 * Builds bordered boxes as blocks of styled lines and splices one block into another. The box
 * builders spend part of the requested width on corners, sides and blanks and give the rest to the
 * title rule or the body, so the fixed numbers subtracted in each must match the pieces appended
 * around them. A popup is built first, then handed to overlay with its position, which works on a
 * copy of the screen. No state is kept between calls.
 */
#include "tui/widgets/overlay.hpp"

#include <algorithm>

#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

text::Line bordered(const text::Line& inner, int innerW) {
  text::Line row("│", ruleStyle);
  row += padRender(inner, innerW);
  row.Append("│", ruleStyle);
  return row;
}

}  // namespace

text::Block panelBox(std::string_view title, const text::Block& body, int width, int height) {
  // Below 6 cells the borders and inner blanks would leave hardly any room, as they take 4 of each
  // body row.
  width = std::max(width, 6);
  std::string framed = " " + std::string(title) + " ";
  text::Block out;
  out.reserve(std::max(height, 0) + 2);
  text::Line top("╭─", ruleStyle);
  top.Append(framed, boldStyle);
  // The 3 cells taken off are the two of the left corner piece and the one of the right corner: at
  // width 40 a title framed to 10 cells gets 27 dashes, and 2 + 10 + 27 + 1 is 40.
  top += text::Repeat("─", width - text::Width(framed) - 3, ruleStyle);
  top.Append("╮", ruleStyle);
  out.push_back(std::move(top));
  for (int i = 0; i < height; ++i) {
    text::Line row("│", ruleStyle);
    row.Append(" ");
    // Missing body rows are drawn blank and surplus ones are dropped, so the panel keeps its
    // height whatever the body holds.
    row += padRender(i < static_cast<int>(body.size()) ? body[i] : text::Line(), width - 4);
    row.Append(" ");
    row.Append("│", ruleStyle);
    out.push_back(std::move(row));
  }
  text::Line bottom("╰", ruleStyle);
  bottom += text::Repeat("─", width - 2, ruleStyle);
  bottom.Append("╯", ruleStyle);
  out.push_back(std::move(bottom));
  return out;
}

text::Block overlay(const text::Block& base, const text::Block& popup, int x, int y, int width) {
  x = std::max(x, 0);
  int popupW = text::Width(popup);
  // The popup is cut at the right edge: at x 70 in 80 cells, a popup 20 wide shows 10.
  int visible = x + popupW > width ? width - x : popupW;
  if (visible <= 0) return base;
  text::Block out = base;
  for (size_t j = 0; j < popup.size(); ++j) {
    // Signed arithmetic lets y be negative; popup rows above or below the base are then skipped
    // instead of wrapping to a huge index.
    long row = static_cast<long>(y) + static_cast<long>(j);
    if (row < 0 || row >= static_cast<long>(out.size())) continue;
    // Fitting the base row first gives a short row enough cells, so the popup still lands at
    // column x.
    text::Line fitted = text::Fit(out[row], width);
    text::Line merged = text::Cut(fitted, 0, x);
    merged += text::Fit(popup[j], visible);
    if (x + visible < width) merged += text::Cut(fitted, x + visible, width);
    out[row] = std::move(merged);
  }
  return out;
}

text::Block popupFrame(std::string_view title, const text::Block& lines, int width, int height) {
  // A frame needs two borders, a title row and a shadow row; with less room the lines go back
  // unframed.
  if (width < 5 || height < 4) return lines;
  // Escapes are stripped before shortening so that they neither count as text nor get cut in half.
  // The limit of width - 7 leaves at least one dash after the title from width 8 up.
  std::string shown = shortenRunes(text::StripEscapes(title), std::max(width - 7, 1));
  const text::Line shadow("░", faintStyle);
  text::Block out;
  out.reserve(height);
  text::Line top("╭─ ", ruleStyle);
  top.Append(shown, boldStyle);
  top.Append(" ", ruleStyle);
  top += text::Repeat("─", width - text::Width(shown) - 6, ruleStyle);
  top.Append("╮", ruleStyle);
  out.push_back(std::move(top));
  // Three of the rows go to the top border, the bottom border and the shadow beneath, so height 10
  // holds 7 lines.
  for (int i = 0; i < height - 3; ++i) {
    text::Line row("│", ruleStyle);
    row.Append(" ");
    row += padRender(i < static_cast<int>(lines.size()) ? lines[i] : text::Line(), width - 5);
    row.Append(" ");
    row.Append("│", ruleStyle);
    row += shadow;
    out.push_back(std::move(row));
  }
  text::Line bottom("╰", ruleStyle);
  bottom += text::Repeat("─", width - 3, ruleStyle);
  bottom.Append("╯", ruleStyle);
  bottom += shadow;
  out.push_back(std::move(bottom));
  // The leading blank shifts the shadow one cell right of the box.
  text::Line last(" ");
  last += text::Repeat("░", width - 2, faintStyle);
  out.push_back(std::move(last));
  return out;
}

text::Block sideCard(int width, std::string_view title, const text::Block& lines) {
  text::Block out;
  out.reserve(lines.size() + 2);
  text::Line top("╭ ", ruleStyle);
  top.Append(title, boldStyle);
  top.Append(" ", ruleStyle);
  // Corner, blanks and right corner take 4 cells: width 30 with a 5-cell title leaves 21 dashes.
  top += text::Repeat("─", width - text::Width(title) - 4, ruleStyle);
  top.Append("╮", ruleStyle);
  out.push_back(std::move(top));
  for (const text::Line& l : lines) out.push_back(bordered(l, width - 2));
  text::Line bottom("╰", ruleStyle);
  bottom += text::Repeat("─", width - 2, ruleStyle);
  bottom.Append("╯", ruleStyle);
  out.push_back(std::move(bottom));
  return out;
}

text::Block sideTile(std::string_view label, std::string_view value, int width, const text::Style& valueStyle) {
  constexpr text::Style border = text::Style{}.Foreground(colRule);
  int inner = std::max(width - 2, 0);
  // Each text is cut to the inner width before it is centred, so a long value cannot push the
  // border out.
  text::Block body{
      text::Aligned(truncANSI(text::Line(label, faintStyle), inner), inner, text::Align::Center),
      text::Aligned(truncANSI(text::Line(value, valueStyle.WithBold()), inner), inner, text::Align::Center),
  };
  return text::RoundedBox(body, border, inner);
}

}  // namespace tui
