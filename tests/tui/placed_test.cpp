// The order as placed on a model of a real board: the USB-C receptacle whose footprint is
// anchored on its pin row, its offset offered beside the rotation and applied with "m", the part
// listed as off its lands on the Export tab until then, and the view of the order as placed at a
// small and a large terminal, where enter opens the part's line item.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "design_support.hpp"
#include "easyeda/easyeda.hpp"
#include "text/width.hpp"
#include "tui/app/jump.hpp"
#include "tui/app/views.hpp"

namespace tui {
namespace {

// The Module 17 mainboard with the recorded vendor footprint of its USB-C receptacle fetched.
Model withUSBC(int w, int h) {
  Model m = tuitest::opened(testsupport::BoardOf(tuitest::fixture("m17-mainboard")), w, h);
  auto text = base::ReadFile(testsupport::FixturesDir() + "/vendor/easyeda/C165948.raweasy.json");
  EXPECT_TRUE(text);
  auto fp = easyeda::parse("C165948", *text);
  EXPECT_TRUE(fp) << fp.error().Message();
  m.edaLands["C165948"] = *fp;
  return m;
}

std::string screenOf(const Model& m) { return text::Plain(View(m)); }

TEST(AsPlaced, AnOffCentreConnectorIsOfferedItsOffsetAndSeatsOnceApplied) {
  REQUIRE_FIXTURES();
  Model m = withUSBC(200, 60);
  jumpToComponent(m, "J402");
  int i = m.sel();
  ASSERT_GE(i, 0);
  ASSERT_EQ(m.items[i].LCSC, "C165948");
  ASSERT_TRUE(offsetSuggestion(m, i));
  EXPECT_NE(screenOf(m).find("1.57 mm from the anchor · m applies"), std::string::npos) << screenOf(m);
  EXPECT_NE(screenOf(m).find("centre as the pads say"), std::string::npos) << "the hint offers the key";

  tuitest::press(m, "4");
  EXPECT_NE(screenOf(m).find("J402     shifted"), std::string::npos) << screenOf(m);
  tuitest::press(m, "1");
  jumpToComponent(m, "J402");
  tuitest::press(m, "m");
  ASSERT_TRUE(m.items[i].PartOffset);
  EXPECT_FALSE(offsetSuggestion(m, i));
  EXPECT_NE(screenOf(m).find("1.57 mm from the anchor · yours"), std::string::npos) << screenOf(m);
  tuitest::press(m, "4");
  EXPECT_EQ(screenOf(m).find("J402     shifted"), std::string::npos) << screenOf(m);
}

TEST(AsPlaced, TheViewListsFailingPartsFirstAndOpensTheirLineItem) {
  REQUIRE_FIXTURES();
  struct Case {
    int w, h;
    bool board;
  };
  for (const Case& c : {Case{80, 24, false}, Case{200, 60, true}}) {
    Model m = withUSBC(c.w, c.h);
    tuitest::press(m, "4");
    tuitest::press(m, "p");
    ASSERT_TRUE(m.check.placed.open);
    text::Block frame = View(m);
    ASSERT_EQ(static_cast<int>(frame.size()), c.h);
    for (int y = 0; y < c.h - 1; ++y) EXPECT_EQ(frame[y].Width(), c.w) << c.w << "×" << c.h << ": " << frame[y].Plain();
    std::string all = text::Plain(frame);
    EXPECT_NE(all.find("As placed"), std::string::npos) << all;
    EXPECT_NE(all.find("▶ J402"), std::string::npos) << "the failing part comes first, under the cursor\n" << all;
    EXPECT_EQ(all.find("pads as placed over the board's lands") != std::string::npos, c.board) << all;
    tuitest::press(m, "enter");
    EXPECT_FALSE(m.check.placed.open);
    EXPECT_EQ(m.mode, modeTable);
    ASSERT_GE(m.sel(), 0);
    EXPECT_EQ(m.items[m.sel()].LCSC, "C165948");
    // esc leaves the view for the Export tab.
    tuitest::press(m, "4");
    tuitest::press(m, "p");
    tuitest::press(m, "esc");
    EXPECT_FALSE(m.check.placed.open);
    EXPECT_EQ(m.mode, modeCheck);
  }
}

}  // namespace
}  // namespace tui
