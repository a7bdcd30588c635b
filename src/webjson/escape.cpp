/*
 * Encodes text byte by byte, so a multi-byte UTF-8 character becomes several escapes. The two
 * encoders share their helpers and differ only over the blank and the dot.
 */
#include "webjson/escape.hpp"

namespace webjson {
namespace {

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void percent(std::string& out, char c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  // Unsigned, so a byte above 127 cannot give a negative index: 0xE9 becomes %E9.
  auto b = static_cast<unsigned char>(c);
  out += '%';
  out += hex[b >> 4];
  out += hex[b & 15];
}

}  // namespace

std::string QueryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (alnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += c;
    else if (c == ' ') out += '+';
    else percent(out, c);
  }
  return out;
}

std::string PathEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (alnum(c) || c == '-' || c == '_' || c == '~') out += c;
    else percent(out, c);
  }
  return out;
}

}  // namespace webjson
