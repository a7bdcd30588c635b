/*
 * Formats text printf-style from typed arguments, escapes strings for display, and groups digits
 * in thousands. The formatter walks the format string once, taking one argument per conversion;
 * the argument's own type decides how it is passed to snprintf, so a mismatched conversion falls
 * back to the argument's plain text. The quoting conversion and the two public escaping functions
 * share one escaper, which decodes UTF-8 to decide what to keep.
 */
#include "base/format.hpp"
#include "base/printable.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace base {
namespace {

// The plain text of an argument, used by %s, %v, %w and %q and whenever a numeric conversion meets
// a string or an error. A null error pointer prints as "<nil>".
std::string defaultText(const FormatArg& a) {
  struct V {
    std::string operator()(long long v) const { return std::to_string(v); }
    std::string operator()(unsigned long long v) const { return std::to_string(v); }
    std::string operator()(double v) const { return fmt::format("{}", v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const Error* e) const { return e ? e->Message() : "<nil>"; }
  };
  return std::visit(V{}, a);
}

// One C conversion with a single argument, through snprintf.
template <class T>
std::string cformat(const std::string& spec, T value) {
  // The first call only measures. The buffer then gets one extra byte for the terminating NUL,
  // which the final resize drops.
  int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n < 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

double asDouble(const FormatArg& a) {
  if (auto p = std::get_if<double>(&a)) return *p;
  if (auto p = std::get_if<long long>(&a)) return static_cast<double>(*p);
  if (auto p = std::get_if<unsigned long long>(&a)) return static_cast<double>(*p);
  return 0;
}

long long asInt(const FormatArg& a) {
  if (auto p = std::get_if<long long>(&a)) return *p;
  // Values above the signed maximum wrap to negative here; the cast back to unsigned in vformat's
  // 'u', 'x', 'X' and 'o' case restores them.
  if (auto p = std::get_if<unsigned long long>(&a)) return static_cast<long long>(*p);
  if (auto p = std::get_if<double>(&a)) return static_cast<long long>(*p);
  return 0;
}

bool isNumber(const FormatArg& a) { return !std::holds_alternative<std::string>(a) && !std::holds_alternative<const Error*>(a); }

}  // namespace

namespace {

// `s` with every character that is not printable escaped (\n, \x1b, \u0085, …); with `quoting`,
// quotes and backslashes too, so the result can stand between double quotes.
std::string escaped(std::string_view s, bool quoting) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += quoting ? "\\\"" : "\""; break;
        case '\\': out += quoting ? "\\\\" : "\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        default:
          if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A multi-byte UTF-8 sequence: kept when well formed and printable, else escaped byte by byte.
    int len = c >= 0xf0 && c < 0xf8 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    // Bytes from 0xf8 up pass the c >= 0xe0 test above and would count as three-byte leads, so
    // they are reset to invalid.
    if (c >= 0xf8) len = 0;
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    char32_t cp = 0;
    if (ok) {
      // The mask keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4.
      // For E2 82 AC, 0xe2 gives 2, then 0x82, then 0x20ac.
      cp = c & (0x7f >> len);
      for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((cc & 0xc0) != 0x80) { ok = false; break; }
        cp = (cp << 6) | (cc & 0x3f);
      }
      // Overlong two-byte forms need no test, since the leads 0xc0 and 0xc1 were already refused.
      // Surrogates and values above 0x10ffff are refused here too.
      bool overlong = (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff));
      if (overlong || (cp >= 0xd800 && cp <= 0xdfff)) ok = false;
    }
    if (!ok) {
      out += fmt::format("\\x{:02x}", c);
      // Only one byte is consumed, so a valid character right after a broken lead byte is still
      // recognised.
      ++i;
      continue;
    }
    if (cp < 0xa0 || cp == 0xad || cp == 0xfeff || (cp >= 0x2028 && cp <= 0x2029)) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
    } else {
      out.append(s.substr(i, static_cast<size_t>(len)));
    }
    i += static_cast<size_t>(len);
  }
  return out;
}

}  // namespace

std::string Quote(std::string_view s) { return "\"" + escaped(s, true) + "\""; }

std::string Printable(std::string_view s) {
  // Most text has nothing to escape: it comes back as it is, without the byte-by-byte walk.
  bool plain = std::all_of(s.begin(), s.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7f;
  });
  return plain ? std::string(s) : escaped(s, false);
}

// Arguments are used strictly in order. Surplus ones are ignored, while a conversion without one
// prints a marker such as "%!d(MISSING)" instead of failing.
std::string vformat(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    std::string spec = "%";
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) spec += format[j++];
    while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.')) spec += format[j++];
    // 'q' is in the modifier set but excluded by the second test, because here it is the quoting
    // conversion and must be left for the switch.
    while (j < format.size() && std::string_view("hlLqjzt").find(format[j]) != std::string_view::npos &&
           !(format[j] == 'q')) ++j;  // length modifiers are implied by the argument's type
    if (j >= format.size()) {
      // The format ended before a conversion letter, so the unfinished part is copied as it
      // stands, from the '%' on.
      out += format.substr(i);
      break;
    }
    char conv = format[j];
    i = j;
    const FormatArg* a = take();
    if (!a) {
      out += "%!";
      out += conv;
      out += "(MISSING)";
      continue;
    }
    switch (conv) {
      case 'd': case 'i': case 'c':
        out += isNumber(*a) ? cformat(spec + (conv == 'c' ? "c" : "lld"), asInt(*a)) : defaultText(*a);
        break;
      case 'u': case 'x': case 'X': case 'o':
        // The "ll" matches the 64-bit value passed, whatever modifier the format had. A negative
        // number shows its two's complement: -1 with %x gives sixteen f's.
        out += isNumber(*a) ? cformat(spec + "ll" + conv, static_cast<unsigned long long>(asInt(*a))) : defaultText(*a);
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        out += isNumber(*a) ? cformat(spec + conv, asDouble(*a)) : defaultText(*a);
        break;
      case 's': case 'v': case 'w':
        // Without flags, width or precision the text is appended directly, which also keeps
        // embedded NUL bytes that the trip through c_str() would cut at.
        out += spec.size() > 1 ? cformat(spec + 's', defaultText(*a).c_str()) : defaultText(*a);
        break;
      case 'q':
        out += Quote(defaultText(*a));
        break;
      default:
        out += "%!";
        out += conv;
        break;
    }
  }
  return out;
}

std::string groupThousands(long long n) {
  std::string digits = std::to_string(n);
  // Up to three characters, sign included, can never need a comma.
  if (digits.size() < 4) return digits;
  std::string sign;
  if (digits.front() == '-') {
    sign = "-";
    digits.erase(0, 1);
  }
  std::string out;
  // The size of the short first group, 0 when the digits divide evenly. For 1234567 it is 1, so
  // commas go before indexes 1 and 4: 1,234,567. The sign was removed first so that it is not
  // counted as a digit.
  int lead = static_cast<int>(digits.size()) % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return sign + out;
}

}  // namespace base
