/*
 * Finds the first byte where two texts part and reports the line around it. SameText locates the
 * spot, lineAt cuts out the line on each side, and window shortens long ones.
 */
#include "support/compare.hpp"

#include <algorithm>

namespace testsupport {

namespace {

// Lines longer than this are shown as a window around the first differing column.
constexpr size_t shownWidth = 120;

std::string_view lineAt(std::string_view text, size_t start) {
  size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// For 300 bytes and column 200 the cut starts at 140; for column 290 it is pulled back from 230 to
// 180, so the window stays full.
std::string window(std::string_view line, size_t column) {
  if (line.size() <= shownWidth) return std::string(line);
  size_t from = column > shownWidth / 2 ? column - shownWidth / 2 : 0;
  from = std::min(from, line.size() - shownWidth);
  std::string out = from > 0 ? "…" : "";
  out += line.substr(from, shownWidth);
  if (from + shownWidth < line.size()) out += "…";
  return out;
}

}  // namespace

::testing::AssertionResult SameText(std::string_view want, std::string_view got) {
  auto [w, g] = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
  if (w == want.end() && g == got.end()) return ::testing::AssertionSuccess();
  size_t at = static_cast<size_t>(w - want.begin());
  size_t lineStart = 0;
  // At 0, at - 1 would wrap around. Searching before the difference keeps a differing newline on
  // the line it ends.
  if (at > 0) {
    size_t lastBreak = want.rfind('\n', at - 1);
    if (lastBreak != std::string_view::npos) lineStart = lastBreak + 1;
  }
  size_t line = 1 + static_cast<size_t>(std::count(want.begin(), want.begin() + static_cast<long>(lineStart), '\n'));
  size_t column = at - lineStart;
  std::string_view wantLine = lineAt(want, lineStart);
  // Both texts agree up to the difference, so want's line start holds for got too.
  std::string_view gotLine = lineAt(got, lineStart);
  auto fail = ::testing::AssertionFailure();
  fail << "texts differ from line " << line << ", column " << column + 1 << " (" << want.size() << " bytes wanted, "
       << got.size() << " got):\n  want: " << (at < want.size() ? window(wantLine, column) : "<end of text>")
       << "\n  got:  " << (at < got.size() ? window(gotLine, column) : "<end of text>");
  return fail;
}

}  // namespace testsupport
