#pragma once
// The look of a run of text: 24-bit colours and a few attributes. Styles are plain values so views
// can keep named styles as constants and compare them cell by cell in tests.
#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

struct RGB {
  std::uint8_t R = 0, G = 0, B = 0;
  constexpr bool operator==(const RGB&) const = default;
};

namespace detail {
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace detail

// "#rrggbb" (or "rrggbb") as a colour; anything else is no colour.
constexpr std::optional<RGB> ParseHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6) return std::nullopt;
  int v[6]{};
  for (int i = 0; i < 6; ++i) {
    v[i] = detail::hexDigit(hex[i]);
    if (v[i] < 0) return std::nullopt;
  }
  return RGB{static_cast<std::uint8_t>(v[0] * 16 + v[1]), static_cast<std::uint8_t>(v[2] * 16 + v[3]),
             static_cast<std::uint8_t>(v[4] * 16 + v[5])};
}

struct Style {
  std::optional<RGB> Fg;  // absent: the terminal's default colour
  std::optional<RGB> Bg;
  bool Bold = false;
  bool Underline = false;
  bool Italic = false;
  bool Reverse = false;

  // Copies with one attribute changed, for building named styles:
  //   constexpr auto accent = text::Style{}.Foreground("#4cc9f0").WithBold();
  constexpr Style Foreground(std::string_view hex) const {
    Style s = *this;
    s.Fg = ParseHex(hex);
    return s;
  }
  constexpr Style Background(std::string_view hex) const {
    Style s = *this;
    s.Bg = ParseHex(hex);
    return s;
  }
  constexpr Style WithBold(bool on = true) const {
    Style s = *this;
    s.Bold = on;
    return s;
  }
  constexpr Style WithUnderline(bool on = true) const {
    Style s = *this;
    s.Underline = on;
    return s;
  }
  constexpr Style WithItalic(bool on = true) const {
    Style s = *this;
    s.Italic = on;
    return s;
  }
  constexpr Style WithReverse(bool on = true) const {
    Style s = *this;
    s.Reverse = on;
    return s;
  }

  // No colour and no attribute: drawn as the terminal's default.
  constexpr bool IsPlain() const { return *this == Style{}; }
  constexpr bool operator==(const Style&) const = default;
};

}  // namespace text
