#include "term/input_filter.hpp"

namespace term {
namespace {

constexpr char kEsc = '\x1b';

bool isFinal(unsigned char b) { return b >= 0x40 && b < 0x80; }  // libtermkey's notion
bool isParam(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
bool isContinuation(unsigned char b) { return (b & 0xc0) == 0x80; }

// The length of the UTF-8 character at the start of `s`: 0 when the bytes are not a valid
// (shortest-form, non-surrogate) character, -1 when they could still become one.
int utf8Length(std::string_view s) {
  auto b = static_cast<unsigned char>(s[0]);
  int len;
  unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  if (b >= 0xc2 && b <= 0xdf) {
    len = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    len = 3;
    if (b == 0xe0) lo = 0xa0;
    if (b == 0xed) hi = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    len = 4;
    if (b == 0xf0) lo = 0x90;
    if (b == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  for (int k = 1; k < len; ++k) {
    if (static_cast<size_t>(k) >= s.size()) return -1;
    auto c = static_cast<unsigned char>(s[static_cast<size_t>(k)]);
    if (k == 1 ? (c < lo || c > hi) : !isContinuation(c)) return 0;
  }
  return len;
}

}  // namespace

std::string InputFilter::Pass(std::string_view in) {
  std::string s = held_;
  s.append(in);
  held_.clear();
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  // ESC bytes that prefix the next unit (alt+key). They go out together with that unit, or are
  // dropped with it, so dropping bytes never joins an ESC to what followed them.
  size_t escStart = std::string::npos;
  size_t i = 0;
  auto hold = [&](size_t from) { held_ = s.substr(escStart != std::string::npos ? escStart : from); };
  auto emit = [&](size_t from, size_t to) {
    if (escStart != std::string::npos) out.append(s, escStart, from - escStart);
    escStart = std::string::npos;
    out.append(s, from, to - from);
  };
  while (i < n) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b == static_cast<unsigned char>(kEsc) && (i + 1 == n || s[i + 1] != '[')) {
      if (escStart == std::string::npos) escStart = i;
      ++i;
      continue;
    }
    if (b >= 0x80) {
      // libtermkey takes a stray 0x9b for CSI; only whole, valid characters go through.
      int len = utf8Length(std::string_view(s).substr(i));
      if (len < 0) {
        hold(i);
        return out;
      }
      if (len == 0) {
        escStart = std::string::npos;
        ++i;
        continue;
      }
      emit(i, i + static_cast<size_t>(len));
      i += static_cast<size_t>(len);
      continue;
    }
    if (b != static_cast<unsigned char>(kEsc)) {
      emit(i, i + 1);
      ++i;
      continue;
    }
    const size_t body = i + 2;
    size_t j = body;
    bool plain = true;
    while (j < n && !isFinal(static_cast<unsigned char>(s[j]))) {
      plain = plain && isParam(static_cast<unsigned char>(s[j]));
      ++j;
    }
    if (j == n) {
      hold(i);
      return out;
    }
    size_t end = j + 1;
    // An old-style mouse report carries three raw bytes after "CSI M".
    if (plain && j == body && s[j] == 'M') {
      if (end + 3 > n) {
        hold(i);
        return out;
      }
      end += 3;
    }
    if (plain) {
      emit(i, end);
    } else {
      escStart = std::string::npos;
    }
    i = end;
  }
  if (escStart != std::string::npos) held_ = s.substr(escStart);
  return out;
}

std::string InputFilter::Flush() {
  // What is held: ESC bytes, maybe followed by the start of a CSI sequence or of a character.
  // Only ESCs and a CSI start made of parameter bytes are safe to decode as they stand.
  std::string held;
  held.swap(held_);
  size_t escs = held.find_first_not_of(kEsc);
  if (escs == std::string::npos) return held;
  bool plainCsi = held[escs] == '[';
  for (size_t k = escs + 1; plainCsi && k < held.size(); ++k) plainCsi = isParam(static_cast<unsigned char>(held[k]));
  return plainCsi ? held : held.substr(0, escs > 0 && held[escs] == '[' ? escs - 1 : escs);
}

}  // namespace term
