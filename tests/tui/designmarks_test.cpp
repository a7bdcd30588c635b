// What the board itself says about its footprints, as the Components tab shows it: parts marked
// not fitted (with the mark that says so), which the table keeps as the board has them, and
// footprints that give the assembler nothing to place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/paths.hpp"
#include "design_support.hpp"
#include "tui/app/jump.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {
namespace {

int rowOf(const Model& m, int item) {
  auto at = std::find(m.view.begin(), m.view.end(), item);
  return at == m.view.end() ? -1 : static_cast<int>(at - m.view.begin());
}

TEST(DesignMarks, NotFittedFieldsShowTheirReasonAndLeaveTheBoardAlone) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "../kicad-6-7/bitaxe-max-v2");
  std::string before = *base::ReadFile(board);
  Model m = tuitest::opened(board);
  ASSERT_EQ(m.mode, modeTable) << m.err;

  int dnp = -1, dnpFootprints = 0;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    if (!m.items[i].DNP) continue;
    dnpFootprints += static_cast<int>(m.items[i].Designators.size());
    EXPECT_TRUE(m.isExcluded(i)) << m.items[i].ID();
    EXPECT_EQ(designNote(m, i), "do not populate · field DNP=T") << m.items[i].ID();
    if (dnp < 0) dnp = i;
  }
  EXPECT_EQ(dnpFootprints, 43);
  ASSERT_GE(dnp, 0);
  EXPECT_NE(m.flash.find(" DNP"), std::string::npos) << m.flash;

  m.cursor = rowOf(m, dnp);
  m.cursor = m.cursor + 1 < static_cast<int>(m.view.size()) ? m.cursor + 1 : m.cursor - 1;
  text::Line row = rowView(m, rowOf(m, dnp), text::Line(" │ ", faintStyle));
  EXPECT_NE(row.Plain().find("do not populate · fi…"), std::string::npos) << row.Plain();  // NOTE is narrow here

  m.cursor = rowOf(m, dnp);
  tuitest::press(m, "x");
  EXPECT_TRUE(m.isExcluded(dnp)) << "a part the board marks not fitted stays out";
  tuitest::press(m, "w");
  EXPECT_EQ(*base::ReadFile(board), before) << "reading the marks changes nothing in the board";
}

// Fiducials, logos and bare mounting holes are no issue: they start left out and say why, and the
// filter finds them.
TEST(DesignMarks, FootprintsWithNothingToPlaceAreNoIssues) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("glasgow-revc3"));
  ASSERT_EQ(m.mode, modeTable) << m.err;
  std::vector<std::string> placeless, fiducials;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const kicad::Item& it = m.items[i];
    if (it.NothingToPlace.empty()) continue;
    placeless.push_back(it.ID());
    if (it.NothingToPlace == "fiducial") fiducials.insert(fiducials.end(), it.Designators.begin(), it.Designators.end());
    if (it.DNP || !it.LCSC.empty()) continue;
    EXPECT_TRUE(m.isExcluded(i)) << it.ID();
    EXPECT_EQ(stateOf(m, i), stateExcluded) << it.ID();
    EXPECT_EQ(designNote(m, i), "nothing to place · " + it.NothingToPlace) << it.ID();
  }
  EXPECT_EQ(fiducials.size(), 7u) << "the board's seven Fiducial footprints";

  m.filter.f = parseFilter("st:nothing");
  reindex(m);
  std::vector<std::string> shown;
  for (int i : m.view) shown.push_back(m.items[i].ID());
  EXPECT_EQ(shown, placeless);

  // Taken back into the order, such an item is judged like any other.
  int first = -1;
  for (int i : m.view)
    if (!m.items[i].DNP && m.items[i].LCSC.empty()) first = first < 0 ? i : first;
  ASSERT_GE(first, 0);
  m.cursor = static_cast<int>(std::find(m.view.begin(), m.view.end(), first) - m.view.begin());
  tuitest::press(m, "x");
  EXPECT_FALSE(m.isExcluded(first));
  EXPECT_EQ(designNote(m, first), "");
  EXPECT_EQ(stateOf(m, first), stateUnassigned);
}

// Plated mounting holes, solder jumpers and pads kept out of the position files on real boards:
// copper, not parts, so they read "nothing to place" with what they are rather than "needs part".
TEST(DesignMarks, CopperThatIsNoPartIsLeftOutWithItsReason) {
  REQUIRE_FIXTURES();
  struct Case {
    const char* board;
    std::vector<std::string> refs;
    const char* reason;
  } cases[] = {
      {"tt-demoboard", {"MT1", "MT2", "MT3", "MT4"}, "mounting hole"},
      {"tt-demoboard", {"JP1", "JP2", "JP3", "JP4", "JP5", "JP6", "JP7", "JP8"}, "solder jumper"},
      {"m17-mainboard", {"H101", "H102", "H103", "H104"}, "mounting hole"},
      {"m17-mainboard", {"J301", "J302"}, "solder jumper"},
      {"thunderscope-back-endcap", {"H1", "H2", "H3", "H4"}, "mounting hole"},
      {"../kicad-6-7/smartknob-view-base", {"J3", "J4", "J5", "TP1", "TP16"}, "not in position files"},
  };
  std::map<std::string, Model> boards;
  for (const Case& c : cases) {
    if (!boards.contains(c.board)) boards.emplace(c.board, tuitest::opened(tuitest::fixture(c.board)));
    const Model& m = boards.at(c.board);
    ASSERT_EQ(m.mode, modeTable) << c.board << ": " << m.err;
    for (const std::string& ref : c.refs) {
      int i = itemIndexOf(m, ref);
      ASSERT_GE(i, 0) << c.board << " " << ref;
      EXPECT_EQ(m.items[i].NothingToPlace, c.reason) << c.board << " " << ref;
      EXPECT_TRUE(m.isExcluded(i)) << c.board << " " << ref;
      EXPECT_EQ(stateOf(m, i), stateExcluded) << c.board << " " << ref;
      EXPECT_EQ(designNote(m, i), std::string("nothing to place · ") + c.reason) << c.board << " " << ref;
    }
  }
}

}  // namespace
}  // namespace tui
