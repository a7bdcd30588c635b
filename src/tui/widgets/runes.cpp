/*
 * Converts between UTF-8 bytes and vectors of code points. toRunes walks the input by the length
 * decodeAt reports for each step, and fromRunes builds a byte string again through appendRune.
 * Both directions turn surrogates and values above 0x10FFFF into U+FFFD, so appendRune emits only
 * well-formed UTF-8. A round trip keeps well-formed text byte for byte, while malformed input
 * comes back changed.
 */
#include "tui/widgets/runes.hpp"

#include <algorithm>
#include <utility>

namespace tui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at s[i] and its length in bytes; a malformed sequence is one replacement byte.
std::pair<char32_t, size_t> decodeAt(std::string_view s, size_t i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  // A sequence cut short by the end of the input stops here, before the loop would read past it.
  if (i + len > s.size()) return {kReplacement, 1};
  for (size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {kReplacement, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Comparing with min refuses overlong forms: C0 80 decodes to 0, below 0x80, so each of its two
  // bytes ends up as its own U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, len};
}

}  // namespace

std::vector<char32_t> toRunes(std::string_view s) {
  std::vector<char32_t> out;
  // A rune takes at least one byte, so this capacity is never outgrown.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto [cp, len] = decodeAt(s, i);
    out.push_back(cp);
    i += len;
  }
  return out;
}

void appendRune(std::string& out, char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = kReplacement;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

std::string fromRunes(const std::vector<char32_t>& runes, size_t from, size_t to) {
  std::string out;
  to = std::min(to, runes.size());
  for (size_t i = from; i < to; ++i) appendRune(out, runes[i]);
  return out;
}

}  // namespace tui
