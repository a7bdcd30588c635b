/*
 * Reads component values out of free text and compares a design's value with a part's.
 * ExtractValue and ExtractValueAs split a text into pieces and return the first that reads; Parse
 * takes the kind from the unit at a piece's end and leaves the number to parseMagnitude. An
 * implied kind, such as ImpliedKind gives for a designator, lets the design text omit its unit,
 * while the part's text is held to Parse's own rules. CheckAs runs both readings and turns them
 * into a verdict with a message. Magnitudes are in ohms, farads and henries.
 */
#include "value/value.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/strings.hpp"

namespace value {
namespace {

// The plain patterns take a number with an optional multiplier after it, the RKM ones a letter in
// place of the decimal point. All are anchored at both ends, so a token with anything left over
// fails.
struct Patterns {
  RE2 resPlain{R"(^(\d+(?:\.\d+)?)([kKMGmR]?)$)"};
  RE2 resRKM{R"(^(\d*)([RkKMmG])(\d+)$)"};
  RE2 capPlain{R"(^(\d+(?:\.\d+)?)([pnum]?)$)"};
  RE2 smallRKM{R"(^(\d*)([pnum])(\d+)$)"};
  RE2 indPlain{R"(^(\d+(?:\.\d+)?)([pnum]?)$)"};
};

const Patterns& patterns() {
  // A function-local static compiles the expressions once, on the first call.
  static const Patterns p;
  return p;
}

using Multiplier = std::optional<double> (*)(char);

// Case matters here: M is a million and m a thousandth. '\0' is how the callers pass a missing
// letter.
std::optional<double> resMultiplier(char c) {
  switch (c) {
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'k': case 'K': return 1e3;
    case 'R': case '\0': return 1;
    case 'm': return 1e-3;
    default: return std::nullopt;
  }
}

std::optional<double> smallMultiplier(char c) {
  switch (c) {
    case 'm': return 1e-3;
    case 'u': return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'G': case 'M': case 'k': case 'K': case 'R': case '\0': return 1;
    default: return std::nullopt;
  }
}

double decimal(std::string_view digits) {
  double v = 0;
  // from_chars ignores the locale, so the decimal point is always "."; v stays 0 if no number can
  // be read.
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return v;
}

// digits, letter, digits: the letter is the decimal point and the multiplier.
std::optional<double> rkm(std::string_view token, const RE2& pattern, Multiplier mult) {
  std::string whole, letter, frac;
  if (!RE2::FullMatch(token, pattern, &whole, &letter, &frac)) return std::nullopt;
  auto m = mult(letter.empty() ? '\0' : letter.front());
  if (!m) return std::nullopt;
  // The fraction is read as decimal text so that its leading zeros count: "1R05" gives 1.05. "4k7"
  // gives 1000 × (4 + 0.7) = 4700, and "R47", with no whole part, 0.47.
  double fraction = decimal("0." + std::string(frac));
  return *m * ((whole.empty() ? 0 : decimal(whole)) + fraction);
}

std::optional<double> plain(std::string_view token, const RE2& pattern, Multiplier mult) {
  std::string number, letter;
  if (!RE2::FullMatch(token, pattern, &number, &letter)) return std::nullopt;
  auto m = mult(letter.empty() ? '\0' : letter.front());
  if (!m) return std::nullopt;
  return decimal(number) * *m;
}

std::optional<double> parseMagnitude(std::string_view token, const RE2& plainPattern, const RE2& rkmPattern,
                                     Multiplier mult) {
  token = base::TrimSpace(token);
  if (auto v = plain(token, plainPattern, mult)) return v;
  return rkm(token, rkmPattern, mult);
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never scanned again.
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
}

Parsed make(Kind k, std::optional<double> v) {
  if (!v) return {};
  return {k, true, *v};
}

}  // namespace

std::string String(Kind k) {
  switch (k) {
    case Resistance: return "resistance";
    case Capacitance: return "capacitance";
    case Inductance: return "inductance";
    default: return "unknown";
  }
}

Parsed Parse(std::string_view text) {
  const Patterns& p = patterns();
  std::string s(base::TrimSpace(text));
  // Unicode has two code points each for micro and ohm. Folding each pair into one spelling lets
  // the patterns and the suffix test know just that one.
  replaceAll(s, "\u00B5", "u");
  replaceAll(s, "\u03BC", "u");
  replaceAll(s, "\u2126", "\u03A9");
  if (s.empty()) return {};
  constexpr std::string_view omega = "\u03A9";
  if (s.ends_with(omega))
    return make(Resistance, parseMagnitude(std::string_view(s).substr(0, s.size() - omega.size()), p.resPlain,
                                           p.resRKM, resMultiplier));
  // Only the unit is matched without regard to case. The number is cut from s itself, where
  // "10Mohm" and "10mohm" still differ.
  std::string lower = base::ToLower(s);
  for (std::string_view word : {"ohms", "ohm"}) {
    if (lower.ends_with(word))
      return make(Resistance, parseMagnitude(std::string_view(s).substr(0, s.size() - word.size()), p.resPlain,
                                             p.resRKM, resMultiplier));
  }
  // The return for an empty s above keeps size() - 1 from wrapping and back() valid.
  std::string_view before = std::string_view(s).substr(0, s.size() - 1);
  switch (s.back()) {
    case 'F': return make(Capacitance, parseMagnitude(before, p.capPlain, p.smallRKM, smallMultiplier));
    case 'H': return make(Inductance, parseMagnitude(before, p.indPlain, p.smallRKM, smallMultiplier));
    default: break;
  }
  // A bare resistance needs its letter: 100 or 0603 alone is not a value.
  if (auto v = rkm(s, p.resRKM, resMultiplier)) return make(Resistance, v);
  std::string number, letter;
  if (RE2::FullMatch(s, p.resPlain, &number, &letter) && !letter.empty())
    return make(Resistance, plain(s, p.resPlain, resMultiplier));
  return {};
}

namespace {

// The first piece of `text` that `read` reads.
template <typename Read>
Parsed firstPiece(std::string_view text, Read read) {
  size_t i = 0;
  // The bound includes text.size(): a trailing delimiter then yields one empty piece, which is
  // skipped, and the next step ends the loop. In "0603 100nF" the first piece states no value to
  // Parse, so the second is returned.
  while (i <= text.size()) {
    size_t j = text.find_first_of(" \t,/(", i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view piece = text.substr(i, j - i);
    // Trim the characters ±, %, ( and ) from both ends ("±" is two bytes in UTF-8).
    for (bool changed = true; changed && !piece.empty();) {
      // One pass is not enough for stacked marks: "±5%)" loses "±" and ")" in the first pass and
      // "%" in the second; the third strips nothing and ends the loop.
      changed = false;
      for (std::string_view t : {"\u00B1", "%", "(", ")"}) {
        if (piece.starts_with(t)) piece.remove_prefix(t.size()), changed = true;
        if (piece.ends_with(t)) piece.remove_suffix(t.size()), changed = true;
      }
    }
    if (!piece.empty()) {
      Parsed v = read(piece);
      if (v.Found) return v;
    }
    i = j + 1;
  }
  return {};
}

}  // namespace

Parsed ExtractValue(std::string_view text) { return firstPiece(text, Parse); }

namespace {

bool hasLetter(std::string_view piece) {
  return std::any_of(piece.begin(), piece.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// A resistor's value as designers write it on the schematic: a bare number is ohms ("100",
// "0"), a letter may stand for the decimal point ("4k7", "1R5", "0R"), and a shunt's value
// may be written in micro-ohms ("300µ").
Parsed readOhms(std::string_view piece) {
  // Parse goes first so that a written unit wins over the implied kind: "100nF" on a resistor
  // stays a capacitance, which CheckAs can report as a type mismatch.
  if (Parsed v = Parse(piece); v.Found) return v;
  static const RE2 plainOhms{R"(^(\d+(?:\.\d+)?)([kKMGmRu]?)$)"};
  static const RE2 rkmOhms{R"(^(\d*)([RkKMmGu])(\d+)$)"};
  std::string s(piece);
  replaceAll(s, "\u00B5", "u");
  replaceAll(s, "\u03BC", "u");
  // The lambda adds u to the resistor multipliers, so "300µ" becomes "300u" and then 0.0003 ohms.
  return make(Resistance, parseMagnitude(s, plainOhms, rkmOhms, [](char c) -> std::optional<double> {
                if (c == 'u') return 1e-6;
                return resMultiplier(c);
              }));
}

// A capacitor's or inductor's value: a written unit reads as it stands; without one the
// multiplier carries the meaning ("100n", "4u7"), and a bare number says nothing.
Parsed readSmall(std::string_view piece, const char* unit) {
  if (Parsed v = Parse(piece); v.Found) return v;
  if (!hasLetter(piece)) return {};
  // Adding the unit lets Parse do the work: "4u7" is read as "4u7F" and gives 4.7e-6.
  return Parse(std::string(piece) + unit);
}

}  // namespace

Parsed ExtractValueAs(std::string_view text, Kind implied) {
  switch (implied) {
    case Resistance: return firstPiece(text, readOhms);
    case Capacitance: return firstPiece(text, [](std::string_view piece) { return readSmall(piece, "F"); });
    case Inductance: return firstPiece(text, [](std::string_view piece) { return readSmall(piece, "H"); });
    default: return ExtractValue(text);
  }
}

Kind ImpliedKind(std::string_view designator) {
  // The whole text before the first digit must match, so "C12" implies a capacitance but "RN1"
  // implies nothing.
  std::string_view designatorPrefix = designator.substr(0, designator.find_first_of("0123456789"));
  if (designatorPrefix == "R") return Resistance;
  if (designatorPrefix == "C") return Capacitance;
  if (designatorPrefix == "L" || designatorPrefix == "FB") return Inductance;
  return None;
}

bool Equal(Kind a, Kind b, double va, double vb) {
  if (a != b || a == None) return false;
  // Zero equals only zero. Without this line two zeros would divide 0 by 0, and the resulting NaN
  // would compare as unequal.
  if (va == 0 || vb == 0) return va == vb;
  // The difference is taken relative to the larger value: 4700 against 4720 is about 0.4% and
  // passes, against 4750 about 1.05% and fails.
  return std::abs(va - vb) / std::max(va, vb) < 0.01;
}

std::string Format(Kind k, double x) {
  struct Scale {
    double min;
    const char* prefix;
  };
  static constexpr Scale scales[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""},
                                     {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}};
  const char* prefix = "";
  double scaled = x;
  bool placed = false;
  // The scales run from large to small, so the first one not above x wins: 4700 passes over G and
  // M and prints as 4.7k. Zero fits none and keeps an empty prefix.
  for (const Scale& s : scales) {
    if (x >= s.min) {
      prefix = s.prefix;
      scaled = x / s.min;
      placed = true;
      break;
    }
  }
  // Positive values under 1e-9 land here, so 4.7e-12 prints as 4.7p.
  if (!placed && x > 0) {
    prefix = "p";
    scaled = x / 1e-12;
  }
  char number[64];
  std::snprintf(number, sizeof number, "%.4g", scaled);
  const char* unit = k == Resistance ? "\u03A9" : k == Capacitance ? "F" : k == Inductance ? "H" : "";
  return std::string(number) + prefix + unit;
}

CheckResult Check(std::string_view designText, std::string_view partText) {
  // With None, ExtractValueAs falls back to ExtractValue, so both texts are read by the same
  // rules.
  return CheckAs(designText, None, partText);
}

CheckResult CheckAs(std::string_view designText, Kind implied, std::string_view partText) {
  CheckResult r;
  Parsed d = ExtractValueAs(designText, implied);
  Parsed p = ExtractValue(partText);
  r.DesignKind = d.Kind;
  r.DesignValue = d.Magnitude;
  r.DesignFound = d.Found;
  r.PartKind = p.Kind;
  r.PartValue = p.Magnitude;
  r.PartFound = p.Found;
  // Tested before the part's reading, so a design text without a value, such as "DNP", passes
  // whatever the part states.
  if (!d.Found) {
    r.OK = true;
    r.Message = "value not comparable";
  } else if (!p.Found) {
    // A value the part's record does not state is not a match: nothing shows it is the right one.
    r.Message = std::string(Unconfirmed);
  } else if (d.Kind != p.Kind) {
    r.Message = "type mismatch: " + String(d.Kind) + " vs " + String(p.Kind);
  } else if (Equal(d.Kind, p.Kind, d.Magnitude, p.Magnitude)) {
    r.OK = true;
  } else {
    r.Message = "value mismatch: " + Format(d.Kind, d.Magnitude) + " vs " + Format(p.Kind, p.Magnitude);
  }
  return r;
}

}  // namespace value
