/*
 * Checks how component values are read from text, compared, printed and judged against a part's
 * description. Parse takes one token as a whole, ExtractValue looks for a value inside a longer
 * description, and ExtractValueAs does the same with a kind to fall back on when the unit is left
 * out. Check and CheckAs turn a design value and a part description into a verdict with a message.
 * The table tests stream the row into each failure, so a failing row can be told from its
 * neighbours.
 */
#include <gtest/gtest.h>

#include "value/value.hpp"

using namespace value;

TEST(Value, ParseTokens) {
  struct Case {
    const char* text;
    Kind kind;
    double magnitude;  // ignored when kind is None
  };
  // A prefix letter may stand in for the decimal point: 4k7 is 4.7 × 1000 = 4700, and R033 is
  // 0.033. Case matters, as 1M5 is 1.5 million while 1m is a thousandth, though 10K reads like
  // 10k. Both code points of the micro sign and of the ohm sign must work. A bare number has
  // neither prefix nor unit and gives no value. A blank before the prefix spoils the token, while
  // one before the unit, as in 10k ohms, does not.
  const Case cases[] = {
      {"10k", Resistance, 1e4},        {"10K", Resistance, 1e4},     {"10kΩ", Resistance, 1e4},
      {"10kOhm", Resistance, 1e4},     {"10k ohms", Resistance, 1e4}, {"10000Ω", Resistance, 1e4},
      {"10k\u2126", Resistance, 1e4},  {"4k7", Resistance, 4700},    {"4.7k", Resistance, 4700},
      {"R033", Resistance, 0.033},     {"0R", Resistance, 0},        {"4R7", Resistance, 4.7},
      {"1M5", Resistance, 1.5e6},      {"1m", Resistance, 1e-3},     {"100Ω", Resistance, 100},
      {"100R", Resistance, 100},       {" 2G2 ", Resistance, 2.2e9}, {"1uF", Capacitance, 1e-6},
      {"1µF", Capacitance, 1e-6},      {"1μF", Capacitance, 1e-6},   {"100nF", Capacitance, 1e-7},
      {"0.1uF", Capacitance, 1e-7},    {"4u7F", Capacitance, 4.7e-6}, {"10F", Capacitance, 10},
      {"2.2uH", Inductance, 2.2e-6},   {"2u2H", Inductance, 2.2e-6}, {"2n2H", Inductance, 2.2e-9},
      {"10 kOhm", None, 0},            {"100", None, 0},             {"0603", None, 0},
      {"1UF", None, 0},                {"1uf", None, 0},             {"10uΩ", None, 0},
      {"", None, 0},                   {"-10k", None, 0},            {"k", None, 0},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.Kind, c.kind) << c.text;
    EXPECT_EQ(p.Found, c.kind != None) << c.text;
    // The tolerance scales with the expected magnitude. Where 0 is expected it is 0 too, so those
    // rows, the None ones included, need a magnitude of exactly 0.
    EXPECT_NEAR(p.Magnitude, c.magnitude, c.magnitude * 1e-12) << c.text;
  }
}

TEST(Value, ExtractFromDescriptions) {
  struct Case {
    const char* text;
    Kind kind;
    double magnitude;
  };
  // Values must be found next to a slash, a comma or a bracket, and neighbours such as 50V, 100mW,
  // 1% and 0603 must not be taken for them. 10 kOhm yields nothing here either, as in ParseTokens.
  const Case cases[] = {
      {"10k 1% 0603", Resistance, 1e4},
      {"100nF/50V X7R", Capacitance, 1e-7},
      {"CAP 0.1uF (100nF)", Capacitance, 1e-7},
      {"RES 10kΩ ±1% 100mW 0603", Resistance, 1e4},
      {"±1%,4.7uH", Inductance, 4.7e-6},
      {"10 kOhm", None, 0},
      {"", None, 0},
  };
  for (const auto& c : cases) {
    Parsed p = ExtractValue(c.text);
    EXPECT_EQ(p.Kind, c.kind) << c.text;
    EXPECT_NEAR(p.Magnitude, c.magnitude, c.magnitude * 1e-12) << c.text;
  }
}

// Values written without their unit, read with the kind their designator implies.
TEST(Value, ExtractWithTheKindTheDesignatorImplies) {
  struct Case {
    const char* designator;
    const char* text;
    Kind kind;
    double magnitude;
  };
  // The implied kind only fills in for a missing unit, and what it admits differs by kind. A bare
  // 100 is 100 ohms on R1 but nothing on C7, and 300µ is accepted on R3 although Parse refuses
  // 10uΩ.
  const Case cases[] = {
      {"C3", "100n", Capacitance, 1e-7},
      {"C12", "4u7 25V", Capacitance, 4.7e-6},
      {"C1", "15p", Capacitance, 15e-12},
      {"L1", "10u", Inductance, 1e-5},
      {"FB2", "2n2", Inductance, 2.2e-9},
      {"C5", "100nF", Capacitance, 1e-7},   // a written unit reads as before
      {"C6", "1k", Resistance, 1e3},        // what the text says wins over the designator
      {"C7", "100", None, 0},               // a bare number says no prefix: not a value
      {"C8", "0603", None, 0},
      {"U3", "100n", None, 0},              // nothing implied for an IC
      {"R4", "100n", None, 0},              // n is no resistance multiplier
      {"R1", "100", Resistance, 100},       // on a resistor a bare number is ohms
      {"R2", "0", Resistance, 0},
      {"R3", "300µ", Resistance, 300e-6},   // a shunt written in micro-ohms
      {"R5", "2M2", Resistance, 2.2e6},
      {"R6", "1R5", Resistance, 1.5},
      {"R7", "62R", Resistance, 62},
      {"R8", "4k7 1%", Resistance, 4700},
      {"L2", "10", None, 0},
  };
  for (const auto& c : cases) {
    Parsed p = ExtractValueAs(c.text, ImpliedKind(c.designator));
    EXPECT_EQ(p.Kind, c.kind) << c.designator << " " << c.text;
    EXPECT_NEAR(p.Magnitude, c.magnitude, c.magnitude * 1e-12) << c.designator << " " << c.text;
  }
}

TEST(Value, EqualWithinOnePercent) {
  EXPECT_TRUE(Equal(Capacitance, Capacitance, 100e-9, 0.1e-6));
  // The difference is 10 and the larger value 1010, so they are 0.99 % apart; 1020 in the next
  // line makes it 1.96 %.
  EXPECT_TRUE(Equal(Resistance, Resistance, 1000, 1010));
  EXPECT_FALSE(Equal(Resistance, Resistance, 1000, 1020));
  EXPECT_TRUE(Equal(Resistance, Resistance, 4700, 4680));
  // 50 of 4700 is 1.06 %, just too far, while the 20 of the line above is 0.43 %.
  EXPECT_FALSE(Equal(Resistance, Resistance, 4700, 4650));
  // Two zeros differ by 0, which is not less than 1 % of 0, so a plain "less than" test would call
  // them different.
  EXPECT_TRUE(Equal(Resistance, Resistance, 0, 0));
  EXPECT_FALSE(Equal(Capacitance, Capacitance, 0, 1e-12));
  EXPECT_FALSE(Equal(Resistance, Capacitance, 1, 1));
  // None is not a kind that can match, even with itself and equal numbers.
  EXPECT_FALSE(Equal(None, None, 1, 1));
}

// Two values are equal while they differ by less than 1 % of the larger: exactly 1 % apart is
// another value, a hair under is the same, whichever comes first.
TEST(Value, EqualStopsAtExactlyOnePercentOfTheLarger) {
  struct Case {
    const char* name;
    double a, b;
    bool equal;
  };
  const Case cases[] = {
      {"99 Ω against 100 Ω: exactly 1 % of the larger", 99, 100, false},
      {"100 Ω against 99 Ω", 100, 99, false},
      {"99.5 Ω against 100 Ω: half of 1 %", 99.5, 100, true},
      {"100 Ω against 99.5 Ω", 100, 99.5, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Equal(Resistance, Resistance, c.a, c.b), c.equal) << c.name;
}

TEST(Value, FormatToFourDigits) {
  EXPECT_EQ(Format(Capacitance, 4.7e-12), "4.7pF");
  EXPECT_EQ(Format(Resistance, 0), "0Ω");
  EXPECT_EQ(Format(Resistance, 2.2e9), "2.2GΩ");
  EXPECT_EQ(Format(Capacitance, 1e-7), "100nF");
  EXPECT_EQ(Format(Resistance, 4700), "4.7kΩ");
  EXPECT_EQ(Format(Resistance, 1.5e6), "1.5MΩ");
  EXPECT_EQ(Format(Inductance, 1e-5), "10uH");
  EXPECT_EQ(Format(Resistance, 33.2), "33.2Ω");
  // Four significant digits are kept, so 12.345 is rounded to 12.35; trailing zeros are dropped,
  // as 4.7kΩ shows.
  EXPECT_EQ(Format(Resistance, 12345), "12.35kΩ");
  // G is the largest prefix used. 2.2e13 is 22000 G, five digits before the point, so the number
  // switches to exponent form.
  EXPECT_EQ(Format(Resistance, 2.2e13), "2.2e+04GΩ");
  EXPECT_EQ(Format(Resistance, 0.0047), "4.7mΩ");
  EXPECT_EQ(Format(None, 5), "5");
}

TEST(Value, CheckVerdicts) {
  struct Case {
    const char* design;
    const char* part;
    bool ok;
    std::string message;
  };
  // The two sides are not treated alike. A design text without a value, such as DNP, passes with a
  // remark, but a part text without one fails as Unconfirmed when the design does state a value.
  const Case cases[] = {
      {"10k", "RES 10kΩ ±1% 0402", true, ""},
      {"10k", "RES 1kΩ ±1% 0402", false, "value mismatch: 10kΩ vs 1kΩ"},
      {"10k", "CAP 100nF", false, "type mismatch: resistance vs capacitance"},
      {"DNP", "CAP 100nF", true, "value not comparable"},
      {"100nF", "STM32F103C8T6", false, std::string(Unconfirmed)},
  };
  for (const auto& c : cases) {
    CheckResult r = Check(c.design, c.part);
    EXPECT_EQ(r.OK, c.ok) << c.design << " / " << c.part;
    EXPECT_EQ(r.Message, c.message) << c.design << " / " << c.part;
  }
  struct Implied {
    const char* design;
    Kind implied;
    const char* part;
    bool ok;
    std::string message;
  };
  // With Resistance implied, a bare 27 becomes 27Ω and can fail against 39kΩ. With Capacitance
  // implied, a bare 100 is still no value, so the check passes as not comparable.
  const Implied implied[] = {
      {"27", Resistance, "RES 39kΩ ±1% 0402", false, "value mismatch: 27Ω vs 39kΩ"},
      {"27", Resistance, "RES 27Ω ±1% 0402", true, ""},
      {"100", Resistance, "Level shifter SN74LVC1T45", false, std::string(Unconfirmed)},
      {"100n", Capacitance, "100nF ±10% 50V X7R", true, ""},
      {"100", Capacitance, "CAP 1nF", true, "value not comparable"},
  };
  for (const auto& c : implied) {
    CheckResult got = CheckAs(c.design, c.implied, c.part);
    EXPECT_EQ(got.OK, c.ok) << c.design << " / " << c.part;
    EXPECT_EQ(got.Message, c.message) << c.design << " / " << c.part;
  }
  CheckResult r = Check("4k7", "4.7kΩ");
  EXPECT_TRUE(r.DesignFound && r.PartFound);
  EXPECT_EQ(r.DesignKind, Resistance);
  EXPECT_DOUBLE_EQ(r.PartValue, 4700);
  EXPECT_EQ(String(Inductance), "inductance");
  // A number outside the enum must still give a printable name.
  EXPECT_EQ(String(static_cast<Kind>(9)), "unknown");
}
