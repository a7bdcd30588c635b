#include <gtest/gtest.h>

#include "design_support.hpp"
#include "kicad/pcb.hpp"
#include "tui/save.hpp"
#include "tui/table.hpp"

namespace tui {
namespace {

using tuitest::press;

Model threeItems() {
  Model m = tuitest::fresh();
  m.load.field.Blur();
  Update(m, tuitest::size(124, 40));
  tuitest::loadItems(m, 3, 2);
  m.mode = modeTable;
  return m;
}

TEST(RotOverride, OCyclesQuarterTurnsAndBigOResets) {
  Model m = threeItems();
  std::vector<std::string> flashes;
  for (int i = 0; i < 5; ++i) {
    press(m, "o");
    flashes.push_back(m.flash);
  }
  EXPECT_EQ(flashes, (std::vector<std::string>{
                         "R1 CPL rotation → +0° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +90° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +180° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +270° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +0° (o cycles · O resets · w saves)",
                     }));
  EXPECT_EQ(rotCell(m, 0).Plain(), "0°");

  m.items[0].RotOverride = 45;  // a value read from the board starts the cycle again
  press(m, "o");
  EXPECT_EQ(m.items[0].RotOverride, 0);

  press(m, "O");
  EXPECT_EQ(m.flash, "R1 rotation reset to auto (save with w)");
  EXPECT_FALSE(m.items[0].HasRotOverride);
  press(m, "O");
  EXPECT_EQ(m.flash, "R1 already on auto rotation");

  m.view.clear();
  m.cursor = 0;
  m.flash.clear();
  cycleRotOverride(m);
  resetRotOverride(m);
  EXPECT_EQ(m.flash, "");
}

TEST(SaveMaps, EveryDesignatorOfAnItemAndDnpItemsKeepTheirAttributes) {
  Model m = threeItems();
  m.items[0].Designators = {"R1", "R7"};
  m.items[0].HasRotOverride = true;
  m.items[0].RotOverride = 90;
  m.excluded[0] = true;
  m.items[1].DNP = true;  // its code is written, its exclusion and override are not touched
  m.items[1].HasRotOverride = true;
  m.excluded.resize(2);  // an item without an entry counts as included
  saveMaps maps = saveMapsOf(m);
  EXPECT_EQ(maps.codes, (kicad::CodeMap{{"R1", "C25744"}, {"R7", "C25744"}, {"R2", "C25745"}}));
  EXPECT_EQ(maps.exclusions, (kicad::ExclusionMap{{"R1", true}, {"R7", true}, {"R3", false}}));
  EXPECT_EQ(maps.rotations, (kicad::RotationMap{{"R1", 90}, {"R7", 90}, {"R3", std::nullopt}}));
}

TEST(SaveDone, MessagesForChangesNoChangesAndFailures) {
  Model m = threeItems();
  Update(m, savedMsg{"/b/demo.kicad_pcb", kicad::WriteResult{1, 2, 3, 0, 1, 1}, std::nullopt});
  EXPECT_EQ(m.flash, "✓ saved demo.kicad_pcb — 3 code, 3 exclude, 2 rotation changes");
  Update(m, savedMsg{"/b/demo.kicad_pcb", {}, std::nullopt});
  EXPECT_EQ(m.flash, "✓ demo.kicad_pcb already up to date");
  EXPECT_EQ(m.err, "");
  Update(m, savedMsg{"/b/demo.kicad_pcb", {}, base::Error("open /b/demo.kicad_pcb: no such file or directory")});
  EXPECT_EQ(m.err, "write failed: open /b/demo.kicad_pcb: no such file or directory");
  EXPECT_FALSE(m.loading);
}

TEST(SaveBoard, TheBoardHoldsExactlyTheChangesAndASecondSaveIsUpToDate) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "m17-hmi");
  auto before = kicad::LoadProject(board);
  ASSERT_TRUE(before) << before.error().Message();

  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  ASSERT_EQ(m.items[0].Designators, (std::vector<std::string>{"C1", "C16"}));
  ASSERT_EQ(m.items[1].Designators, (std::vector<std::string>{"C2"}));
  press(m, "x");  // exclude C1 and C16
  press(m, "down");
  press(m, "o");
  press(m, "o");                 // C2 placed at +90°
  m.items[1].LCSC = "C1525";     // as an assignment would
  press(m, "w");
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(m.flash, "✓ saved Module17-HMI.kicad_pcb — 1 code, 2 exclude, 1 rotation changes");

  auto after = kicad::LoadProject(board);
  ASSERT_TRUE(after) << after.error().Message();
  ASSERT_EQ(after->Components.size(), before->Components.size());
  for (size_t i = 0; i < after->Components.size(); ++i) {
    const kicad::Component& was = before->Components[i];
    const kicad::Component& now = after->Components[i];
    ASSERT_EQ(now.Ref, was.Ref);
    bool excludedNow = now.Ref == "C1" || now.Ref == "C16";
    EXPECT_EQ(now.ExcludeBOM, was.ExcludeBOM || excludedNow) << now.Ref;
    EXPECT_EQ(now.LCSC, now.Ref == "C2" ? "C1525" : was.LCSC) << now.Ref;
    EXPECT_EQ(now.HasRotOverride, now.Ref == "C2") << now.Ref;
    if (now.Ref == "C2") {
      EXPECT_EQ(now.RotOverride, 90);
    }
    EXPECT_EQ(now.Value, was.Value);
    EXPECT_EQ(now.X, was.X);
  }

  press(m, "w");
  EXPECT_EQ(m.flash, "✓ Module17-HMI.kicad_pcb already up to date");

  // A design loaded again starts from what the file holds.
  tuitest::open(m, board);
  EXPECT_TRUE(m.isExcluded(0));
  EXPECT_TRUE(m.items[1].HasRotOverride);
  EXPECT_EQ(rotCell(m, 1).Plain(), "90°");
}

TEST(SaveBoard, AFailedWriteIsReportedAndStartsNothingElse) {
  Model m = threeItems();
  testsupport::TempDir dir;
  m.pcbPath = dir.file("gone.kicad_pcb");
  press(m, "w");
  EXPECT_TRUE(m.err.starts_with("write failed: ")) << m.err;
  EXPECT_FALSE(m.loading);
}

}  // namespace
}  // namespace tui
