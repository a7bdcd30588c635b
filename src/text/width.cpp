#include "text/width.hpp"

#include <utf8proc.h>

namespace text {
namespace {

struct Decoded {
  utf8proc_int32_t cp = -1;  // -1: invalid byte
  size_t len = 1;
};

Decoded decode(std::string_view s, size_t pos) {
  utf8proc_int32_t cp = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                            static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
  if (n <= 0) return {};
  return {cp, static_cast<size_t>(n)};
}

bool isControl(utf8proc_int32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp < 0xa0); }

bool isRegionalIndicator(utf8proc_int32_t cp) { return cp >= 0x1f1e6 && cp <= 0x1f1ff; }

bool isAsciiPrintable(unsigned char b) { return b >= 0x20 && b < 0x7f; }

}  // namespace

Cluster NextCluster(std::string_view s, size_t pos) {
  Cluster c;
  c.Begin = pos;
  unsigned char b = static_cast<unsigned char>(s[pos]);
  // Plain ASCII followed by ASCII (or the end) is a cluster of its own: the common case, kept fast.
  if (isAsciiPrintable(b) && (pos + 1 == s.size() || static_cast<unsigned char>(s[pos + 1]) < 0x80)) {
    c.End = pos + 1;
    c.Width = 1;
    return c;
  }
  Decoded first = decode(s, pos);
  c.End = pos + first.len;
  if (first.cp < 0) {
    c.Invalid = true;
    c.Width = 1;
    return c;
  }
  if (isControl(first.cp)) {
    // Drawn as a visible sign in one cell (a raw control would steer the terminal), so measured
    // as one too.
    c.Control = true;
    c.Width = 1;
    return c;
  }
  int width = utf8proc_charwidth(first.cp);
  bool emojiPresentation = false;
  int regional = isRegionalIndicator(first.cp) ? 1 : 0;
  utf8proc_int32_t prev = first.cp;
  utf8proc_int32_t state = 0;  // UTF8PROC_BOUNDCLASS_START
  while (c.End < s.size()) {
    Decoded next = decode(s, c.End);
    if (next.cp < 0 || isControl(next.cp)) break;
    if (utf8proc_grapheme_break_stateful(prev, next.cp, &state)) break;
    if (next.cp == 0xfe0f) emojiPresentation = true;
    if (isRegionalIndicator(next.cp)) ++regional;
    if (width == 0) width = utf8proc_charwidth(next.cp);  // a cluster led by a lone mark
    prev = next.cp;
    c.End += next.len;
  }
  if ((emojiPresentation || regional == 2) && width < 2) width = 2;
  c.Width = width;
  return c;
}

int Width(std::string_view s) {
  int w = 0;
  ForEachCluster(s, [&](const Cluster& c) {
    w += c.Width;
    return true;
  });
  return w;
}

}  // namespace text
