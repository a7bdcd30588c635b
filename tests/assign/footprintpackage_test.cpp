// The single-chip package every footprint name of the real boards states, against the answer
// written down here by hand: a size inside a longer name (arrays, part numbers, other shapes)
// is no package.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "kicad/design.hpp"
#include "support/fixtures.hpp"
#include "tui/search/search.hpp"

namespace {

// Names that hold one of the sizes somewhere; every other name of the boards holds none and
// must give "".
const std::map<std::string, std::string>& expectedPackages() {
  static const std::map<std::string, std::string> table = {
      {"C_0402_1005Metric", "0402"},
      {"C_0603_1608Metric", "0603"},
      {"C_0805_2012Metric", "0805"},
      {"C_0805_2012Metric_Pad1.18x1.45mm_HandSolder", "0805"},
      {"C_1206_3216Metric", "1206"},
      {"C_1210_3225Metric", "1210"},
      {"Fuse_0805_2012Metric", "0805"},
      {"R_0402_1005Metric_DNP", "0402"},
      {"R_0603_1608Metric_DNP", "0603"},
      {"R_Array_Convex_4x0402", ""},  // four resistors in one body
      {"L_0402_1005Metric", "0402"},
      {"L_0603_1608Metric", "0603"},
      {"L_0805_2012Metric", "0805"},
      {"L_0805_2012Metric_Pad1.05x1.20mm_HandSolder", "0805"},
      {"LED_0402_1005Metric", "0402"},
      {"LED_0603_1608Metric", "0603"},
      {"R_0402_1005Metric", "0402"},
      {"R_0603_1608Metric", "0603"},
      {"R_0805_2012Metric_Pad1.20x1.40mm_HandSolder", "0805"},
      {"R_1210_3225Metric", "1210"},
      {"R_2512_6332Metric", "2512"},
      {"434121025816", ""},  // a connector's part number
      {"0402rgb-1010", ""},  // an RGB LED of 1.0 × 1.0 mm
      {"ERJ2G(0402)_L", "0402"},  // Panasonic ERJ-2G, an 0402 resistor
      {"Ferritbead_0603_1608Metric", "0603"},
  };
  return table;
}

std::string bare(const std::string& footprint) {
  size_t colon = footprint.find(':');
  return colon == std::string::npos ? footprint : footprint.substr(colon + 1);
}

}  // namespace

TEST(PackageOf, EveryFootprintNameOfTheRealBoardsGivesThePackageWrittenDownByHand) {
  REQUIRE_FIXTURES();
  std::set<std::string> names;
  for (const std::string& dir : testsupport::KicadProjects()) {
    auto design = kicad::Load(testsupport::BoardOf(dir));
    ASSERT_TRUE(design) << dir;
    for (const kicad::Item& item : design->Items) names.insert(item.Footprint);
  }
  ASSERT_GT(names.size(), 100u);
  std::set<std::string> listed;
  for (const std::string& name : names) {
    auto want = expectedPackages().find(bare(name));
    if (want != expectedPackages().end()) listed.insert(want->first);
    EXPECT_EQ(tui::packageOf(name), want == expectedPackages().end() ? "" : want->second) << name;
  }
  for (const auto& [name, pkg] : expectedPackages())
    EXPECT_TRUE(listed.count(name)) << name << " is written down but no board carries it";
}

TEST(PackageOf, ArraysAndNetworksAreNoSingleChipPackage) {
  for (const char* name : {"R_Array_Concave_4x0402", "R_Array_Convex_4x0603", "Resistor_SMD:R_Array_Concave_2x0603",
                           "RN_Network_4x0402", "Resistor_SMD:R_Cat16-4_Convex_4x0603"})
    EXPECT_EQ(tui::packageOf(name), "") << name;
  EXPECT_EQ(tui::packageOf("Resistor_SMD:R_2512_6332Metric"), "2512");
  EXPECT_EQ(tui::packageOf("0603"), "0603");
}
