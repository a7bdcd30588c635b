#pragma once
// Styled text: a Line is one screen row made of spans (text + style); a Block is several rows.
// Lines never hold escape sequences; the terminal renderer alone turns styles into bytes.
// A line break inside a span is not a row break: split text into rows with Lines().
#include <string>
#include <string_view>
#include <vector>

#include "text/style.hpp"

namespace text {

struct Span {
  std::string Text;
  text::Style Style;
  bool operator==(const Span&) const = default;
};

class Line {
 public:
  Line() = default;
  Line(std::string_view s, const text::Style& style = {}) { Append(s, style); }
  Line(const char* s, const text::Style& style = {}) : Line(std::string_view(s), style) {}
  Line(const std::string& s, const text::Style& style = {}) : Line(std::string_view(s), style) {}

  // Adds text at the end; a run in the same style as the last span joins it.
  Line& Append(std::string_view s, const text::Style& style = {});
  Line& Append(const std::string& s, const text::Style& style = {}) { return Append(std::string_view(s), style); }
  Line& Append(const char* s, const text::Style& style = {}) { return Append(std::string_view(s), style); }
  Line& Append(const Line& other);
  Line& operator+=(const Line& other) { return Append(other); }
  friend Line operator+(Line a, const Line& b) { return a.Append(b); }

  // Display width in terminal cells.
  int Width() const;
  // The text without styles.
  std::string Plain() const;
  bool Empty() const { return spans_.empty(); }
  const std::vector<Span>& Spans() const { return spans_; }

  // Equal text in equal styles, however the spans happen to be split.
  bool operator==(const Line& other) const;

 private:
  std::vector<Span> spans_;
};

using Block = std::vector<Line>;

// The text split at line feeds into rows, all in one style ("" gives one empty row).
Block Lines(std::string_view s, const Style& style = {});
// n blanks in a style (none when n <= 0).
Line Blanks(int n, const Style& style = {});
// The text repeated n times in a style.
Line Repeat(std::string_view s, int n, const Style& style = {});
// The widest row's width.
int Width(const Block& block);
// The rows' plain texts joined with line feeds.
std::string Plain(const Block& block);

}  // namespace text
