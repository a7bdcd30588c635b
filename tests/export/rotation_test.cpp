// The rotation written for the assembler, and which placements get listed for review.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "export/rotation.hpp"
#include "support/placements.hpp"
#include "support/printers.hpp"

namespace exporter {
namespace {

using testsupport::land;
using testsupport::placement;

// A three-pin land with pin 1 at (x, y) and the two others elsewhere.
std::vector<kicad::Land> pinOneAt(double x, double y) { return {land("2", -x, -y), land("1", x, y), land("3", y, x)}; }

TEST(Rotation, FromTheVendorsPads) {
  struct Case {
    const char* name;
    std::vector<kicad::Land> board, vendor;
    bool bottom;
    double rotation;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"same way round", pinOneAt(-1, -1), pinOneAt(-1, -1), false, 30, 30},
      // The board's SOT-23 has pin 1 upper left, the vendor's lower right: half a turn, as the rule says.
      {"half a turn", pinOneAt(-1.1, -0.95), pinOneAt(1.1, 0.95), false, 90, 270},
      // Board pin 1 upper left (about -140°), vendor pin 1 lower left (about 125°): the vendor's
      // footprint is turned a quarter clockwise on screen, so the assembler turns it back 270.
      {"pins along the bottom", pinOneAt(-2.5, -1.9), pinOneAt(-1.9, 2.7), false, 0, 270},
      {"pins down the left", pinOneAt(-2.5, -1.9), pinOneAt(-2.7, -1.9), false, 0, 0},
      // Lands come as the footprint's library draws them, seen from the top: pin 1 lower left, the
      // vendor's own way, on a bottom-side part keeps the mirrored rotation as it is.
      {"bottom side", pinOneAt(-2.5, 1.9), pinOneAt(-1.9, 2.7), true, 0, 180},
      {"no pin 1 on the board", {land("A", 1, 0), land("B", -1, 0)}, pinOneAt(1, 0), false, 0, std::nullopt},
      {"vendor pin 1 on the origin", pinOneAt(1, 0), {land("1", 0, 0)}, false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadRotation(c.board, c.vendor, c.bottom, c.rotation), c.want) << c.name;
  }
  // The offset is what would replace the rule table's; it never reads as "-0".
  EXPECT_EQ(padOffset(pinOneAt(-1.1, -0.95), pinOneAt(1.1, 0.95)), 180);
  EXPECT_FALSE(std::signbit(*padOffset(pinOneAt(-1, -1), pinOneAt(-1, -1))));
}

TEST(Rotation, AutomaticCorrection) {
  struct Case {
    const char* name;
    std::string package, library;
    bool bottom;
    double rotation, want;
  };
  const Case cases[] = {
      {"SOT-23 top", "SOT-23-3", "Package_TO_SOT_SMD", false, 90, 270},
      {"vendor library, any case", "SOT-23-3", "my_Lcsc_parts", false, 90, 90},
      {"EasyEDA library", "SOT-23", "EasyEDA", false, 0, 0},
      {"SOIC", "SOIC-8_3.9x4.9mm_P1.27mm", "Package_SO", false, 0, 270},
      {"TSSOP", "TSSOP-20_4.4x6.5mm_P0.65mm", "Package_SO", false, 90, 0},
      {"bottom SOT-23", "SOT-23", "", true, 0, 0},
      {"bottom SOIC", "SOIC-8_3.9x4.9mm_P1.27mm", "Package_SO", true, 0, 270},
      {"bottom TSSOP at 90", "TSSOP-20_4.4x6.5mm_P0.65mm", "Package_SO", true, 90, 180},
      {"bottom resistor at 90", "R_0603_1608Metric", "Resistor_SMD", true, 90, 90},
      {"bottom resistor at 0", "R_0603_1608Metric", "Resistor_SMD", true, 0, 180},
      {"negative design rotation", "R_0603_1608Metric", "", false, -90, 270},
      {"small letters", "sot-223-3", "", false, 0, 180},
      {"not at the start", "XSOT-23", "", false, 10, 10},
      {"SOD-123 diode: no turn", "D_SOD-123", "Diode_SMD", false, 90, 90},
      {"bottom SOD-323 diode", "D_SOD-323", "Diode_SMD", true, -90, 270},
      {"SOD-80 has no row", "D_SOD-80", "Diode_SMD", false, 0, 0},
      {"full turns", "R_0603", "", false, 720.5, 0.5},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(correctRotation(c.package, c.library, c.bottom, c.rotation), c.want) << c.name;
}

TEST(Rotation, TableRows) {
  EXPECT_EQ(RotationOffset("SOT-223-3_TabPin2"), 180);
  EXPECT_EQ(RotationOffset("SOT-363_SC-70-6"), 180);
  EXPECT_EQ(RotationOffset("HTSSOP-16"), 270);
  EXPECT_EQ(RotationOffset("VSSOP-8"), 270);
  EXPECT_EQ(RotationOffset("D_SOD-323"), 0);
  EXPECT_FALSE(RotationOffset("D_SOD-923").has_value());
  EXPECT_FALSE(RotationOffset("QFN-32").has_value());
  // The row itself, for reading the table against evidence: the first match wins.
  EXPECT_EQ(rotationRule("SOT-23-6")->pattern, "(?i)^SOT-23");
  EXPECT_EQ(rotationRule("sot-223")->pattern, "(?i)^SOT-223");
  EXPECT_FALSE(rotationRule("R_0603").has_value());
}

TEST(Rotation, FamiliesDrawnSeveralWaysAreGuessed) {
  struct Case {
    const char* package;
    const char* library;
    bool guessed;
  };
  const Case cases[] = {
      {"SOT-23-6", "Package_TO_SOT_SMD", true},
      {"sot-23-6_handsoldering", "", true},
      {"SOIC-8_3.9x4.9mm_P1.27mm", "Package_SO", true},
      {"TSSOP-20_4.4x6.5mm_P0.65mm", "Package_SO", true},
      {"SOT-363_SC-70-6", "Package_TO_SOT_SMD", true},
      {"SOT-23-6", "JLCPCB_parts", false},  // the vendor's own drawing
      {"SOT-23", "Package_TO_SOT_SMD", false},
      {"SOIC-16_3.9x9.9mm_P1.27mm", "Package_SO", false},
      {"D_SOD-123", "Diode_SMD", false},
      {"R_0402_1005Metric", "Resistor_SMD", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RotationGuessed(c.package, c.library), c.guessed) << c.package << " " << c.library;
}

TEST(Rotation, Normalisation) {
  EXPECT_EQ(NormalizeRotation(-90), 270);
  EXPECT_EQ(NormalizeRotation(360), 0);
  EXPECT_FALSE(std::signbit(NormalizeRotation(-0.0)));
  EXPECT_FALSE(std::signbit(NormalizeRotation(-360)));
  double tiny = NormalizeRotation(-1e-14);
  EXPECT_GE(tiny, 0);
  EXPECT_LT(tiny, 360);
}

TEST(Rotation, OverrideIsRelativeToTheDesign) {
  Overrides o{{"U1", 90}};
  AppliedRotation a = AppliedRot("SOIC-8", "", true, o, "U1", 30);
  EXPECT_TRUE(a.Manual);
  EXPECT_DOUBLE_EQ(a.Rotation, 120);
  AppliedRotation b = AppliedRot("SOIC-8", "", false, o, "U2", 0);
  EXPECT_FALSE(b.Manual);
  EXPECT_DOUBLE_EQ(b.Rotation, 270);
  EXPECT_DOUBLE_EQ(AppliedRot("R", "", false, {{"R1", -450}}, "R1", 0).Rotation, 270);
}

TEST(Rotation, FixesList) {
  std::vector<kicad::Placement> ps = {
      placement("Q1", "SOT-23-3", 90),                        // 270: reported
      placement("Q2", "SOT-23-3", 90, "top", "JLC_Footprints"),  // vendor library: unchanged
      placement("Q3", "SOT-23", 0, "bottom"),                 // mirrored and offset back to 0
      placement("R1", "R_0603", 90, "bottom", "Resistor_SMD"),  // 180 - 90 = 90: unchanged
      placement("R2", "R_0603", 0, "bottom", "Resistor_SMD"),   // 180: reported
      placement("R3", "R_0603", -90, "top", "Resistor_SMD"),    // 270 is -90: unchanged
      placement("U1", "SOIC-8", 270, "top", "Package_SO"),     // override equal to the automatic result
      placement("U2", "SOIC-8", 0, "top", "Package_SO"),       // skipped
  };
  Overrides overrides{{"U1", 0}};
  SkipSet skip{"U2"};
  std::vector<RotationFix> want = {
      {"Q1", "SOT-23-3", 90, 270, false},
      {"R2", "R_0603", 0, 180, false},
      {"U1", "SOIC-8", 270, 270, true},
  };
  EXPECT_EQ(RotationFixes(ps, skip, overrides), want);
}

}  // namespace
}  // namespace exporter
