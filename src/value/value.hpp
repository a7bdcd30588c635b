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
// The same, for a design value whose designator implies its kind. On a resistor a bare number is
// ohms ("100", "0", "4k7", "1R5", "300µ"); on a capacitor or inductor a multiplier without its
// unit reads in farads or henries ("100n", "4u7", "10u") while a bare number stays unread. A
// written unit or letter reads as it stands. Designers leave units off all the time; read
// without them, such values could never be checked or searched for.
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

// The message of a check whose design value was read but whose part names none.
inline constexpr std::string_view Unconfirmed = "value could not be confirmed: the part's record names no value";

// Verdict on a design value against a part's text. A design value that cannot be read is not
// compared (OK); one that can must be found in the part's text and be equal.
CheckResult Check(std::string_view designText, std::string_view partText);
// The same, reading the design value with the kind its designator implies (ExtractValueAs).
CheckResult CheckAs(std::string_view designText, Kind implied, std::string_view partText);

}  // namespace value
