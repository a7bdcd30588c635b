#pragma once
// Display width of UTF-8 text in terminal cells, by grapheme cluster: a base character with its
// combining marks, a flag pair or an emoji joined with ZWJ occupies the cells of one glyph.
// East Asian wide characters and emoji take two cells, control characters none; a byte that is
// not valid UTF-8 counts as one replacement character (U+FFFD). utf8proc decides, never the
// locale, so the same text has the same width everywhere.
#include <cstddef>
#include <string_view>

namespace text {

struct Cluster {
  size_t Begin = 0;  // byte offset in the text
  size_t End = 0;    // one past the last byte
  int Width = 0;     // cells
  bool Control = false;  // a control character: one cell, drawn as its visible sign (␊, ␛)
  bool Invalid = false;  // bytes that are not UTF-8: drawn as U+FFFD
};

// Walks the text cluster by cluster; `fn(const Cluster&)` returns false to stop early.
template <class F>
void ForEachCluster(std::string_view s, F&& fn);

// The cluster starting at byte `pos` (pos < s.size()).
Cluster NextCluster(std::string_view s, size_t pos);

int Width(std::string_view s);

template <class F>
void ForEachCluster(std::string_view s, F&& fn) {
  size_t pos = 0;
  while (pos < s.size()) {
    Cluster c = NextCluster(s, pos);
    if (!fn(c)) return;
    pos = c.End;
  }
}

}  // namespace text
