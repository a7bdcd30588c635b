/*
 * Builds styled rows and reads them back as cell widths or plain text. Text enters a Line through
 * Append, which drops empty strings and merges neighbouring runs of one style; equality relies on
 * that merging. The Block functions apply the Line ones row by row.
 */
#include "text/line.hpp"

#include <algorithm>

#include "text/width.hpp"

namespace text {

Line& Line::Append(std::string_view s, const text::Style& style) {
  if (s.empty()) return *this;
  if (!spans_.empty() && spans_.back().Style == style) {
    spans_.back().Text.append(s);
  } else {
    spans_.push_back(Span{std::string(s), style});
  }
  return *this;
}

Line& Line::Append(const Line& other) {
  for (const Span& sp : other.spans_) Append(sp.Text, sp.Style);
  return *this;
}

int Line::Width() const {
  int w = 0;
  for (const Span& sp : spans_) w += text::Width(sp.Text);
  return w;
}

std::string Line::Plain() const {
  std::string out;
  for (const Span& sp : spans_) out += sp.Text;
  return out;
}

bool Line::operator==(const Line& other) const {
  // Append keeps neighbouring spans of one style merged, so equal content has equal spans.
  return spans_ == other.spans_;
}

Block Lines(std::string_view s, const Style& style) {
  Block out;
  for (;;) {
    size_t nl = s.find('\n');
    // When no line feed is left, nl is npos and substr takes the whole rest. "a\n" therefore gives
    // two rows, the second one empty, and the loop yields at least one row for any input.
    out.emplace_back(s.substr(0, nl), style);
    if (nl == std::string_view::npos) break;
    s.remove_prefix(nl + 1);
  }
  return out;
}

Line Blanks(int n, const Style& style) { return Repeat(" ", n, style); }

Line Repeat(std::string_view s, int n, const Style& style) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return Line(out, style);
}

int Width(const Block& block) {
  int w = 0;
  for (const Line& l : block) w = std::max(w, l.Width());
  return w;
}

std::string Plain(const Block& block) {
  std::string out;
  for (size_t i = 0; i < block.size(); ++i) {
    if (i) out += '\n';
    out += block[i].Plain();
  }
  return out;
}

}  // namespace text
