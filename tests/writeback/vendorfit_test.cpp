// Land fit of real vendor footprints against real board lands.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "easyeda/easyeda.hpp"
#include "kicad/design.hpp"
#include "kicad/landfit.hpp"
#include "kicad/padalign.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

std::vector<Land> vendorLands(const std::string& code) {
  auto text = base::ReadFile(testsupport::FixturesDir() + "/vendor/easyeda/" + code + ".raweasy.json");
  EXPECT_TRUE(text.has_value());
  if (!text) return {};
  auto fp = easyeda::parse(code, *text);
  EXPECT_TRUE(fp.has_value()) << code << ": " << (fp ? "" : fp.error().Message());
  return fp ? fp->Lands : std::vector<Land>{};
}

TEST(VendorFit, EasyEDAFootprintsOnTheTinyTapeoutBoard) {
  REQUIRE_FIXTURES();
  auto design = Load(testsupport::FixturesDir() + "/kicad/tt-demoboard");
  ASSERT_TRUE(design.has_value()) << design.error().Message();
  const auto& qfn = design->Lands.at("QFN-56-1EP_7x7mm_P0.4mm_EP3.2x3.2mm");
  const auto& r0402 = design->Lands.at("R_0402_1005Metric");
  const auto& sot223 = design->Lands.at("SOT-223-3_TabPin2");
  std::vector<Land> rp2040 = vendorLands("C2040"), resistor = vendorLands("C25744");

  ASSERT_FALSE(rp2040.empty());
  ASSERT_FALSE(resistor.empty());

  // The right parts: the RP2040's 57 pads fit the QFN land (56 pins, the exposed pad and its
  // paste-only pads), the 0402 resistor fits the 0402 land, and both face the board's way.
  EXPECT_EQ(LandFit(qfn, rp2040), Fit{});
  EXPECT_EQ(LandFit(r0402, resistor), Fit{});
  EXPECT_EQ(PadAlign(qfn, rp2040), 0);
  EXPECT_EQ(PadAlign(r0402, resistor), 0);

  // The wrong parts.
  EXPECT_EQ(LandFit(r0402, rp2040), (Fit{false, "part has 57 pads, the land has 2"}));
  EXPECT_EQ(LandFit(sot223, resistor), (Fit{false, "part is 1.5mm across, the land is 11.1mm"}));
}

}  // namespace
}  // namespace kicad
