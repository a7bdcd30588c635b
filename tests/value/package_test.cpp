// Packages read from footprint names and catalog package texts, as both are spelled in the real
// boards and the recorded catalog replies.
#include <gtest/gtest.h>

#include "value/package.hpp"

using namespace value;

TEST(ReadPackage, SizesAndFamiliesAsNamesSpellThem) {
  struct Case {
    const char* name;
    double longSide, shortSide;  // 0 when no size is named
    const char* family;
    int pins;
  };
  const Case cases[] = {
      // Chip size codes, alone (catalogs) or in KiCad's names beside their metric twin.
      {"0402", 1.0, 0.5, "", 0},
      {"R_0603_1608Metric", 1.6, 0.8, "", 0},
      {"C_0805_2012Metric_Pad1.18x1.45mm_HandSolder", 2.0, 1.25, "", 0},
      // Crystals and tantalums by metric code, or by the size written out.
      {"SMD3225-4P", 3.2, 2.5, "", 0},
      {"Crystal_SMD_2520-4Pin_2.5x2.0mm", 2.5, 2.0, "", 0},
      {"CP_Tantalum_Case-B_EIA-3528-21_Reflow", 3.5, 2.8, "", 0},
      {"CASE-B_3528", 3.5, 2.8, "", 0},
      // Electrolytics: diameter and height, with or without a decimal point.
      {"CP_Elec_10x10", 10, 10, "", 0},
      {"CP_Elec_6.3x7.7", 7.7, 6.3, "", 0},
      {"SMD,D6.3xL7.7mm", 7.7, 6.3, "", 0},
      // Integrated packages: family, pins and the body size where named.
      {"SOIC-8_3.9x4.9mm_P1.27mm", 4.9, 3.9, "SO", 8},
      {"SOP-8", 0, 0, "SO", 8},
      {"RP2040-QFN-56_7x7mm_P0.4mm", 7, 7, "QFN", 56},
      {"LQFN-56(7x7)", 7, 7, "", 0},
      {"TSSOP-14_4.4x5mm_P0.65mm", 5, 4.4, "TSSOP", 14},
      {"SOT-23", 0, 0, "SOT-23", 3},
      {"SOT-23-5", 0, 0, "SOT-23", 5},
      {"SOT-223-3_TabPin2", 0, 0, "SOT-223", 3},
      {"D_SOD-123F", 0, 0, "SOD-123", 0},
      {"TO-252-2", 0, 0, "TO-252", 2},
      // Rows and columns of pins, arrays of parts and names of nothing in particular: no package.
      {"PinHeader_1x04_P2.54mm_Vertical", 0, 0, "", 0},
      {"R_Array_Convex_4x0603", 0, 0, "", 0},
      {"TestPoint_Pad_D1.0mm", 0, 0, "", 0},
      {"", 0, 0, "", 0},
      {"-", 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    Package p = ReadPackage(c.name);
    EXPECT_DOUBLE_EQ(p.Long, c.longSide) << c.name;
    EXPECT_DOUBLE_EQ(p.Short, c.shortSide) << c.name;
    EXPECT_EQ(p.Family, c.family) << c.name;
    EXPECT_EQ(p.Pins, c.pins) << c.name;
  }
}

TEST(PackagesDiffer, OnlyWhenBothNamesStateSomethingThatDiffers) {
  struct Case {
    const char* footprint;
    const char* part;
    bool differ;
  };
  const Case cases[] = {
      {"Crystal_SMD_2520-4Pin_2.5x2.0mm", "SMD3225-4P", true},
      {"CP_Elec_10x10", "0805", true},
      {"R_0603_1608Metric", "0402", true},
      {"R_0603_1608Metric", "0603", false},
      {"C_0805_2012Metric", "0805", false},
      {"Crystal_SMD_3225-4Pin_3.2x2.5mm", "SMD3225-4P", false},
      {"SOT-23", "SOT-23-3", false},
      {"SOT-23", "SOT-23-5", true},
      {"SOT-23-5", "SOT-23-6", true},
      {"SOT-23", "SOT-223", true},
      {"SOIC-8_3.9x4.9mm_P1.27mm", "SOP-8", false},
      {"SOIC-8_3.9x4.9mm_P1.27mm", "SOIC-14", true},
      {"SOIC-8_3.9x4.9mm_P1.27mm", "TSSOP-8", true},
      {"RP2040-QFN-56_7x7mm_P0.4mm", "LQFN-56(7x7)", false},
      {"QFN-32-1EP_5x5mm_P0.5mm", "QFN-32-EP(4x4)", true},
      // One side names nothing: nothing to compare.
      {"MountingHole_3.2mm_M3", "0603", false},
      {"R_0603_1608Metric", "-", false},
      {"SOT-23", "0603", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PackagesDiffer(ReadPackage(c.footprint), ReadPackage(c.part)), c.differ)
        << c.footprint << " vs " << c.part;
}
