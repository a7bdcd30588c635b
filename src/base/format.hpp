#pragma once
// printf-style formatting with the verbs our messages use besides C's own:
//   %q  a text in double quotes, non-printable characters escaped
//   %v  a value in its default text form (numbers shortest, texts as they are)
//   %w  the message of a wrapped error (only in Wrapf; see below)
// Every other conversion (%d, %s, %.1f, %5.2f, %x, %%) behaves as in C printf.
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/error.hpp"

namespace base {

using FormatArg = std::variant<long long, unsigned long long, double, std::string, const Error*>;

template <class T>
FormatArg toFormatArg(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return std::string(v ? "true" : "false");
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<long long>(v);
  } else if constexpr (std::signed_integral<T>) {
    return static_cast<long long>(v);
  } else if constexpr (std::unsigned_integral<T>) {
    return static_cast<unsigned long long>(v);
  } else if constexpr (std::floating_point<T>) {
    return static_cast<double>(v);
  } else if constexpr (std::is_same_v<T, Error>) {
    return &v;
  } else {
    return std::string(std::string_view(v));
  }
}

std::string vformat(std::string_view format, const std::vector<FormatArg>& args);

template <class... A>
std::string Sprintf(std::string_view format, const A&... args) {
  return vformat(format, std::vector<FormatArg>{toFormatArg(args)...});
}

// A new error with a formatted message.
template <class... A>
Error Errorf(std::string_view format, const A&... args) {
  return Error(Sprintf(format, args...));
}

// A new error wrapping `cause`: `format` holds one %w, filled with the cause's message.
template <class... A>
Error Wrapf(const Error& cause, std::string_view format, const A&... args) {
  return Error::Wrapping(Sprintf(format, args..., cause), cause);
}

// Double-quoted text with quotes, backslashes and non-printable characters escaped.
std::string Quote(std::string_view s);

// 1234567 → "1,234,567".
std::string groupThousands(long long n);

}  // namespace base
