#include "text/cut.hpp"

#include <algorithm>

#include "text/width.hpp"

namespace text {

Line Cut(const Line& line, int from, int to) {
  Line out;
  from = std::max(from, 0);
  if (to <= from) return out;
  int col = 0;
  for (const Span& span : line.Spans()) {
    if (col >= to) break;
    std::string piece;
    std::string_view s = span.Text;
    ForEachCluster(s, [&](const Cluster& c) {
      int start = col;
      int end = col + c.Width;
      if (c.Width == 0) {
        // Marks and controls stay with the cell they follow.
        if (start >= to) return false;
        if (start >= from) piece.append(s.substr(c.Begin, c.End - c.Begin));
        return true;
      }
      col = end;
      if (end <= from) return true;
      if (start >= to) return false;
      if (start >= from && end <= to) {
        piece.append(s.substr(c.Begin, c.End - c.Begin));
      } else {
        piece.append(static_cast<size_t>(std::min(end, to) - std::max(start, from)), ' ');
      }
      return end < to;
    });
    out.Append(piece, span.Style);
  }
  return out;
}

Line Truncate(const Line& line, int n) {
  if (line.Width() <= n) return line;
  return Cut(line, 0, n);
}

Line Pad(const Line& line, int n) {
  int w = line.Width();
  if (w >= n) return line;
  Line out = line;
  out.Append(std::string(static_cast<size_t>(n - w), ' '));
  return out;
}

Line Fit(const Line& line, int n) {
  int w = line.Width();
  if (w > n) return Cut(line, 0, n);
  return Pad(line, n);
}

namespace {

// Where an escape sequence starting at `i` ends (one past its last byte). `i` is at ESC, or at
// a C1 introducer given as its two-byte UTF-8 form.
size_t escapeEnd(std::string_view s, size_t i, char kind) {
  auto stringEnd = [&](size_t j) {
    // Strings end at BEL, ESC \ or the 8-bit ST (U+009C); an unterminated one runs to the end.
    for (; j < s.size(); ++j) {
      if (s[j] == '\a') return j + 1;
      if (s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\') return j + 2;
      if (s[j] == '\xc2' && j + 1 < s.size() && s[j + 1] == '\x9c') return j + 2;
    }
    return s.size();
  };
  switch (kind) {
    case '[': {
      for (size_t j = i; j < s.size(); ++j) {
        auto b = static_cast<unsigned char>(s[j]);
        if (b >= 0x40 && b <= 0x7e) return j + 1;
        if (b < 0x20 || b > 0x7e) return j;  // malformed: drop the introducer and parameters only
      }
      return s.size();
    }
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      return stringEnd(i);
    default:
      return i;
  }
}

}  // namespace

std::string StripEscapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char b = s[i];
    if (b == '\x1b') {
      if (i + 1 >= s.size()) break;
      char kind = s[i + 1];
      if (kind == '[' || kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        i = escapeEnd(s, i + 2, kind);
      } else {
        // ESC with intermediates (0x20-0x2f) and one final byte.
        size_t j = i + 1;
        while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2f) ++j;
        i = std::min(j + 1, s.size());
      }
      continue;
    }
    if (b == '\xc2' && i + 1 < s.size()) {
      char c1 = s[i + 1];
      char kind = c1 == '\x9b' ? '[' : c1 == '\x9d' ? ']' : c1 == '\x90' ? 'P' : c1 == '\x98' ? 'X'
                : c1 == '\x9e' ? '^' : c1 == '\x9f' ? '_' : 0;
      if (kind) {
        i = escapeEnd(s, i + 2, kind);
        continue;
      }
    }
    out += b;
    ++i;
  }
  return out;
}

}  // namespace text
