#pragma once
// Resistance, capacitance and inductance values: read from the many ways designers and catalogs
// write them (10k, 4k7, 10kΩ, 0.1uF, 4u7F, 2.2µH), compared with a 1 % tolerance, and formatted back.
#include <string>
#include <string_view>

namespace value {

enum Kind : int { None = 0, Resistance = 1, Capacitance = 2, Inductance = 3 };
std::string String(Kind k);

// A value read from text: magnitude in ohm, farad or henry. Not found: kind None and magnitude 0.
struct Parsed {
  value::Kind Kind = None;
  bool Found = false;
  double Magnitude = 0;
};

// One value token.
Parsed Parse(std::string_view text);
// The first value token in a longer text.
Parsed ExtractValue(std::string_view text);
// The same, for a design value whose designator implies its kind: on a capacitor "100n" and
// "4u7" mean 100nF and 4.7uF, on an inductor "10u" means 10uH. Designers leave the unit off all
// the time; read without it, such a value could never be checked or searched for.
Parsed ExtractValueAs(std::string_view text, Kind implied);
// The kind a designator's leading letters imply: R resistance, C capacitance, L and FB inductance.
Kind ImpliedKind(std::string_view designator);
// Same kind (not None) and within 1 %.
bool Equal(Kind a, Kind b, double va, double vb);
// Short engineering text: 4.7kΩ, 100nF, 10uH.
std::string Format(Kind k, double magnitude);

struct CheckResult {
  Kind DesignKind = None;
  double DesignValue = 0;
  Kind PartKind = None;
  double PartValue = 0;
  bool DesignFound = false;
  bool PartFound = false;
  bool OK = false;
  std::string Message;  // empty when the values agree
};

// Verdict on a design value against a part's text.
CheckResult Check(std::string_view designText, std::string_view partText);

}  // namespace value
