// The real program opening real boards copied to a temporary folder: typing and completing the
// path, browsing to the board, the Components table (rows, sorting by header clicks, wheel and
// scroll-bar drags, exclusions, rotation overrides), saving back into the board, the sidebar,
// a csv design, and loads that fail. Vendors point at a closed local port; nothing is fetched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "kicad/design.hpp"
#include "kicad/pcb.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace std::chrono_literals;

constexpr text::RGB kPinOne{0xff, 0x47, 0x7e};

class Table : public e2e::AppTest {
 protected:
  std::unique_ptr<e2e::Program> start(std::vector<std::string> args = {}, int cols = 110, int rows = 34) {
    auto p = startApp(args, cols, rows, work_.path());
    if (p) {
      EXPECT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
    }
    return p;
  }

  // The fixture project's files copied into the work folder; the copied board's path.
  std::string copyProject(const std::string& project) {
    return testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/" + project, work_.path());
  }

  static bool titleIs(const e2e::Program& p, const std::string& title) {
    return p.Row(1).starts_with("╭─ " + title + " ─");
  }

  // The screen row that shows a line item, found by the text of its REF cell; -1 when none.
  static int rowOf(const e2e::Program& p, const std::string& ref) {
    for (int y = 4; y < p.RowCount() - 3; ++y)
      if (p.Row(y).substr(0, 20).find(" " + ref + " ") != std::string::npos) return y;
    return -1;
  }

  testsupport::TempDir work_;
};

TEST_F(Table, OpenSortScrollExcludeOverrideAndSaveABoard) {
  REQUIRE_FIXTURES();
  std::string board = copyProject("m17-hmi");
  auto before = kicad::LoadProject(board);
  ASSERT_TRUE(before) << before.error().Message();
  auto p = start({}, 204, 40);  // wide enough that every column shows
  ASSERT_TRUE(p);

  // Type the folder, then complete the board's name, then browse to it and open it.
  p->Type(work_.path() + "/");
  ASSERT_TRUE(p->WaitForText("▪ production/")) << p->ScreenText();
  EXPECT_TRUE(p->Contains("◆ Module17-HMI.kicad_pcb"));
  p->Type("Mod");
  p->Key("tab");
  ASSERT_TRUE(p->WaitForText("Module17-HMI.kicad_  ")) << p->ScreenText();
  p->Key("down");
  ASSERT_TRUE(p->WaitForText("▶ ◆ Module17-HMI.kicad_pcb")) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Components · Module17-HMI"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("loaded Module17-HMI — 35 line items · 4 excluded restored"));

  // Rows in natural designator order, with quantities, codes and states.
  EXPECT_NE(p->Row(2).find("REF"), std::string::npos) << p->Row(2);
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ▶ C1 ×2 "); })) << p->Row(4);
  EXPECT_NE(p->Row(4).find("needs LCSC part"), std::string::npos);
  int c8 = rowOf(*p, "C8"), c12 = rowOf(*p, "C12"), d1 = rowOf(*p, "D1");
  EXPECT_TRUE(c8 > 0 && c8 < c12 && c12 < d1) << p->ScreenText();
  int d2 = rowOf(*p, "D2");
  ASSERT_GT(d2, 0);
  EXPECT_NE(p->Row(d2).find("C125109"), std::string::npos);
  // No catalog can be reached here: the code is never called ready, and the wait ends in a reason.
  EXPECT_TRUE(p->WaitUntil([&] {
    return p->Row(d2).find("◌ D2 ") != std::string::npos && p->Row(d2).find("catalog unreachable") != std::string::npos;
  })) << p->Row(d2);
  int logo = rowOf(*p, "LOGO1");
  ASSERT_GT(logo, 0);
  EXPECT_NE(p->Row(logo).find("∅ LOGO1"), std::string::npos);
  EXPECT_NE(p->Row(logo).find("nothing to place"), std::string::npos) << "a logo has no pads";

  // The sidebar: overview tiles, the inspector card and the land pattern with pin 1.
  EXPECT_TRUE(p->Contains("Overview"));
  EXPECT_TRUE(p->Contains("8/31"));
  EXPECT_TRUE(p->Contains("◆ C1 ×2"));
  EXPECT_TRUE(p->Contains("Footprint C_0805_2012Metric"));
  bool pinOne = false;
  for (int y = 2; y < 38 && !pinOne; ++y)
    for (int x = 154; x < 202 && !pinOne; ++x) {
      e2e::Cell c = p->CellAt(y, x);
      pinOne = c.Fg == kPinOne || c.Bg == kPinOne;
    }
  EXPECT_TRUE(pinOne) << p->ScreenText();

  // Header clicks sort by quantity, then reverse; REF brings the natural order back. The cursor
  // stays on its line item (C1 ×2) wherever the order puts it.
  auto cursorOnC1 = [&] {
    int y = rowOf(*p, "C1 ×2");
    return y >= 0 && p->Row(y).starts_with("│ ▶ C1 ×2 ");
  };
  p->Click(58, 2);  // QTY
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(2).find("QTY▲") != std::string::npos; })) << p->Row(2);
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ○ C2 "); })) << p->Row(4);
  EXPECT_TRUE(cursorOnC1()) << p->ScreenText();
  p->Click(58, 2);  // QTY
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(2).find("QTY▼") != std::string::npos; })) << p->Row(2);
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ○ C3 ×7 "); })) << p->Row(4);
  EXPECT_TRUE(cursorOnC1()) << p->ScreenText();
  p->Click(4, 2);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(2).find("REF▲") != std::string::npos; })) << p->Row(2);
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ▶ C1 ×2 "); })) << p->Row(4);

  // The wheel moves the cursor; dragging the vertical bar scrolls the rows.
  p->Wheel(20, 10, false);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(5).starts_with("│ ▶ C2 "); })) << p->ScreenText();
  p->Wheel(20, 10, true);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ▶ C1 ×2 "); }));
  const int barX = 152;  // content 200: table 150, sidebar 48; 33 of 35 rows shown
  p->Press(barX, 36);
  ASSERT_TRUE(p->WaitUntil([&] { return rowOf(*p, "C3") == 4; })) << p->ScreenText();
  p->Drag(barX, 4);
  ASSERT_TRUE(p->WaitUntil([&] { return rowOf(*p, "C1") == 4; })) << p->ScreenText();
  p->Release(barX, 4);

  // Exclude C1 and C16, turn C2 by 90 degrees, save.
  p->Key("home");
  p->Key("x");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(4).find("excluded from BOM") != std::string::npos; }));
  p->Key("down");
  p->Key("o");
  p->Key("o");
  ASSERT_TRUE(p->WaitForText("C2 CPL rotation → +90° (o cycles · O resets · w saves)")) << p->ScreenText();
  p->Key("O");
  ASSERT_TRUE(p->WaitForText("C2 rotation reset to auto (save with w)"));
  p->Key("o");
  p->Key("o");
  ASSERT_TRUE(p->WaitForText("C2 CPL rotation → +90°"));
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(5).find("90°") != std::string::npos; })) << p->Row(5);
  p->Key("w");
  ASSERT_TRUE(p->WaitForText("✓ saved Module17-HMI.kicad_pcb — 0 code, 2 exclude, 1 rotation changes"))
      << p->ScreenText();

  auto after = kicad::LoadProject(board);
  ASSERT_TRUE(after) << after.error().Message();
  ASSERT_EQ(after->Components.size(), before->Components.size());
  for (size_t i = 0; i < after->Components.size(); ++i) {
    const kicad::Component& was = before->Components[i];
    const kicad::Component& now = after->Components[i];
    EXPECT_EQ(now.ExcludeBOM, was.ExcludeBOM || now.Ref == "C1" || now.Ref == "C16") << now.Ref;
    EXPECT_EQ(now.HasRotOverride, now.Ref == "C2") << now.Ref;
    EXPECT_EQ(now.LCSC, was.LCSC) << now.Ref;
  }
  EXPECT_EQ(after->Components[1].Ref, "C2");

  p->Key("w");
  ASSERT_TRUE(p->WaitForText("✓ Module17-HMI.kicad_pcb already up to date")) << p->ScreenText();

  // In a narrower terminal dragging the horizontal bar shows the far end of the rows and back.
  p->Resize(110, 34);  // content 106: no sidebar, a table of 105 of 150 cells
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(32).starts_with("╰"); })) << p->ScreenText();
  p->Press(70, 31);
  ASSERT_TRUE(p->WaitUntil([&] {
    return p->Row(2).find("NOTE") != std::string::npos && p->Row(2).find("REF") == std::string::npos;
  })) << p->ScreenText();
  p->Drag(2, 31);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(2).find("REF") != std::string::npos; })) << p->Row(2);
  p->Release(2, 31);

  // The sidebar comes and goes with the width: it comes when the table keeps its columns up to
  // STOCK beside it (content 123).
  p->Resize(126, 34);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).size() > 0 && !p->Contains("Overview"); })) << p->ScreenText();
  p->Resize(127, 34);
  ASSERT_TRUE(p->WaitForText("Overview")) << p->ScreenText();

  p->Key("q");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Table, ACsvDesignListsItsItemsAndWritesItsCodesBesideIt) {
  REQUIRE_FIXTURES();
  copyProject("m17-hmi");
  auto p = start({work_.path() + "/production/bom.csv"});
  ASSERT_TRUE(p);
  p->Key("enter");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Components · bom"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("· cpl positions.csv")) << p->ScreenText();
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ▶ C1 ×2 "); })) << p->Row(4);
  p->Key("s");  // the sidebar, folded away at this width
  EXPECT_TRUE(p->WaitForText("no pad geometry — bom csv has none")) << p->ScreenText();
  p->Key("w");
  ASSERT_TRUE(p->WaitForText("✓ wrote the bom with its codes to bom-with-codes.csv")) << p->ScreenText();
  EXPECT_TRUE(std::filesystem::exists(work_.path() + "/production/bom-with-codes.csv"));
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Table, FailedLoadsShowTheErrorAndKeepTheDesign) {
  REQUIRE_FIXTURES();
  std::string board = copyProject("m17-hmi");
  work_.write("empty/notes.txt", "no boards");
  std::string corrupt = work_.write("corrupt/bad.kicad_pcb", "(kicad_pcb (version 20240108) (footprint \"R\"");
  auto p = start({board});
  ASSERT_TRUE(p);
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("loaded Module17-HMI")) << p->ScreenText();

  for (const std::string& path : {work_.file("missing.kicad_pcb"), work_.file("empty"), corrupt}) {
    auto direct = kicad::Load(path);
    ASSERT_FALSE(direct) << path;
    p->Key("1");
    ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Open project"); }));
    p->Key("/");
    p->Key("ctrl+u");
    p->Type(path);
    p->Key("enter");
    ASSERT_TRUE(p->WaitForText("✗ " + direct.error().Message().substr(0, 60))) << path << "\n" << p->ScreenText();
    EXPECT_TRUE(titleIs(*p, "Open project"));
    p->Key("esc");
    p->Pump(200ms);
    p->Key("2");
    ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Components · Module17-HMI"); })) << p->ScreenText();
    EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ▶ C1 ×2 "); })) << p->Row(4);
  }
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

}  // namespace
