// Every screen of the real program at 80 × 24 and at 120 × 40 on a copy of a real board: each view
// and popup drawn with its key hints, the help over each view, the Export tab's left column
// scrolled to its end, and the colour modes (none, the 256-colour palette) in the bytes written.
#include <gtest/gtest.h>

#include <string>

#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "support/fixtures.hpp"
#include "text/width.hpp"

namespace {

using namespace std::chrono_literals;

class Screens : public e2e::AppTest {
 protected:
  // The copied board opened in a terminal of cols × rows, on the Components tab.
  std::unique_ptr<e2e::Program> openBoard(int cols, int rows) {
    std::string board = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/m17-hmi", work_.path());
    auto p = startApp({board}, cols, rows, work_.path());
    if (!p) return p;
    EXPECT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
    p->Key("enter");
    EXPECT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components · "); })) << p->ScreenText();
    return p;
  }

  static bool titled(const e2e::Program& p, const std::string& title) { return p.Row(1).starts_with("╭─ " + title); }

  // The frame fills the terminal exactly: the panel's corners in the last column, the bottom bar
  // ending in the help key.
  static void framed(const e2e::Program& p, const std::string& where) {
    int last = p.RowCount() - 1;
    EXPECT_EQ(p.CellAt(1, p.Cols() - 1).Text, "╮") << where << "\n" << p.ScreenText();
    EXPECT_EQ(p.CellAt(last - 1, p.Cols() - 1).Text, "╯") << where << "\n" << p.ScreenText();
    std::string bar = p.Row(last);
    while (!bar.empty() && bar.back() == ' ') bar.pop_back();
    EXPECT_TRUE(bar.ends_with("? help") || bar.ends_with("F1 help")) << where << ": " << bar;
  }

  // "?" (or F1) shows the help of the view; any key closes it again.
  static void helpOver(e2e::Program& p, const std::string& view, bool typing = false) {
    p.Key(typing ? "f1" : "?");
    EXPECT_TRUE(p.WaitForText("Keys · " + view)) << p.ScreenText();
    EXPECT_TRUE(p.Contains("close the help")) << view << "\n" << p.ScreenText();
    framed(p, "help over " + view);
    p.Key("esc");
    EXPECT_TRUE(p.WaitUntil([&] { return !p.Contains("Keys · "); })) << p.ScreenText();
  }

  testsupport::TempDir work_;
};

TEST_F(Screens, EveryViewAndPopupAtTheSmallAndTheLargeSize) {
  REQUIRE_FIXTURES();
  for (auto [cols, rows] : {std::pair{80, 24}, std::pair{120, 40}}) {
    SCOPED_TRACE(std::to_string(cols) + "×" + std::to_string(rows));
    auto p = openBoard(cols, rows);
    ASSERT_TRUE(p);

    // The table keeps the state beside the designator, however narrow.
    EXPECT_TRUE(p->WaitUntil([&] { return p->Row(2).find("REF") != std::string::npos && p->Row(2).find("STATE") != std::string::npos; }))
        << p->ScreenText();
    EXPECT_TRUE(p->Contains("needs part") || p->Contains("ready") || p->Contains("unchecked")) << p->ScreenText();
    framed(*p, "table");
    helpOver(*p, "Components");
    p->Key("s");  // the sidebar on demand, and away again
    EXPECT_TRUE(p->WaitForText("Overview")) << p->ScreenText();
    p->Key("s");
    EXPECT_TRUE(p->WaitUntil([&] { return !p->Contains("Overview"); })) << p->ScreenText();

    // The net list: drawn, its help, and one esc back.
    p->Key("n");
    ASSERT_TRUE(p->WaitUntil([&] { return titled(*p, "Nets"); })) << p->ScreenText();
    framed(*p, "nets");
    helpOver(*p, "Nets", true);
    p->Key("esc");
    EXPECT_TRUE(p->WaitUntil([&] { return titled(*p, "Components"); })) << p->ScreenText();

    // The search: one esc back from the list as from the field.
    p->Key("enter");
    ASSERT_TRUE(p->WaitUntil([&] { return titled(*p, "Search"); })) << p->ScreenText();
    framed(*p, "search");
    helpOver(*p, "Search", true);
    p->Key("tab");
    p->Key("esc");
    EXPECT_TRUE(p->WaitUntil([&] { return titled(*p, "Components"); })) << p->ScreenText();

    // Parts and its category picker.
    p->Key("3");
    ASSERT_TRUE(p->WaitUntil([&] { return titled(*p, "Parts"); })) << p->ScreenText();
    framed(*p, "parts");
    helpOver(*p, "Parts");

    // Export: the left column scrolls to its last section and says where it is.
    p->Key("4");
    ASSERT_TRUE(p->WaitUntil([&] { return titled(*p, "Export the order"); })) << p->ScreenText();
    framed(*p, "export");
    helpOver(*p, "Export");
    bool sawPreflight = p->Contains("Pre-flight"), sawPackage = p->Contains("Order package"),
         sawCost = p->Contains("Parts cost"), sawRotation = p->Contains("JLCPCB rotation");
    for (int i = 0; i < 20 && !(sawPreflight && sawPackage && sawCost && sawRotation); ++i) {
      p->Key("pgdown");
      p->Pump(150ms);
      sawPreflight |= p->Contains("Pre-flight");
      sawPackage |= p->Contains("Order package");
      sawCost |= p->Contains("Parts cost");
      sawRotation |= p->Contains("JLCPCB rotation");
    }
    EXPECT_TRUE(sawPreflight && sawPackage && sawCost && sawRotation) << p->ScreenText();
    if (rows == 24) {
      EXPECT_TRUE(p->Contains(" of ")) << p->ScreenText();  // the position mark
    }

    // The confirmation shows its answers and their keys.
    p->Key("x");
    ASSERT_TRUE(p->WaitForText("▸ no, go back")) << p->ScreenText();
    EXPECT_TRUE(p->Contains("yes, export")) << p->ScreenText();
    EXPECT_TRUE(p->Contains("y export · n or esc go back")) << p->ScreenText();
    framed(*p, "confirmation");
    p->Key("esc");
    EXPECT_TRUE(p->WaitUntil([&] { return !p->Contains("▸ no, go back"); })) << p->ScreenText();

    // Verify, and back.
    p->Key("v");
    ASSERT_TRUE(p->WaitUntil([&] { return titled(*p, "Verify"); })) << p->ScreenText();
    framed(*p, "verify");
    p->Key("ctrl+c");
    EXPECT_EQ(p->WaitExit(), 0);
  }
}

TEST_F(Screens, NoColorWritesNoColourAndOtherTerminalsGetThePalette) {
  REQUIRE_FIXTURES();
  env_ = {{"NO_COLOR", "1"}};
  auto plain = openBoard(80, 24);
  ASSERT_TRUE(plain);
  plain->Key("?");
  ASSERT_TRUE(plain->WaitForText("Keys · Components"));
  const std::string& bytes = plain->Output();
  EXPECT_EQ(bytes.find("38;2;"), std::string::npos);
  EXPECT_EQ(bytes.find("38;5;"), std::string::npos);
  EXPECT_EQ(bytes.find("48;2;"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[0;1"), std::string::npos);  // weight still tells the headings apart
  EXPECT_NE(bytes.find(";7m"), std::string::npos);        // the selected row, reversed
  plain->Key("ctrl+c");
  plain->WaitExit();

  env_ = {{"COLORTERM", ""}};
  auto palette = openBoard(80, 24);
  ASSERT_TRUE(palette);
  EXPECT_NE(palette->Output().find("38;5;"), std::string::npos);
  EXPECT_EQ(palette->Output().find("38;2;"), std::string::npos);
  palette->Key("ctrl+c");
  palette->WaitExit();
}

}  // namespace
