// Shopping for parts in the real program with no design loaded, against the fake vendor serving
// the generated catalog: debounced search, the stock filter, a datasheet handed to the opener (a
// fake one on PATH records the address), four pins and the refused fifth, pins kept on top across
// searches, the source switch, the category picker narrowed by typing and a search inside the
// chosen category, and the comparison of the pinned parts with an unpin from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSearchPath = "/ftps/wm/product/query/list";

class Parts : public e2e::AppTest {
 protected:
  // A fake opener that writes the address it was given to a file, first on PATH.
  std::string fakeOpener() {
    std::string script = bin_.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return bin_.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  }
  std::string opened() const { return bin_.path() + "/opened.txt"; }
  std::string openedText() const {
    std::ifstream in(opened());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool titleIs(const e2e::Program& p, const std::string& title) {
    return p.Row(1).starts_with("╭─ " + title + " ─");
  }
  // Screen row 7 is the first table row; the panel's border and a blank come before the prefix.
  static std::string tableRow(const e2e::Program& p, int i) { return p.Row(7 + i); }

  testsupport::TempDir work_;
  testsupport::TempDir bin_;
};

TEST_F(Parts, SearchPinBrowseCategoriesAndCompare) {
  fakevendor::Server& vendor = serveCatalog(30ms);
  std::string path = fakeOpener();
  setenv("PATH", path.c_str(), 1);  // the program inherits it
  auto p = startApp({}, 204, 50, work_.path());
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
  p->Key("tab");
  p->Key("3");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Parts · LCSC"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("press / to search LCSC — no board needed")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("enter pin · tab focuses the query · nothing pinned yet"));

  // Typing quickly sends one search, after the pause.
  p->Key("/");
  ASSERT_TRUE(p->WaitForText("type to search LCSC")) << p->ScreenText();
  int before = vendor.Count(kSearchPath);
  p->Type("10k");
  ASSERT_TRUE(p->WaitUntil([&] { return tableRow(*p, 0).starts_with("│ ▶ C"); })) << p->ScreenText();
  p->Pump(500ms);
  EXPECT_EQ(vendor.Count(kSearchPath), before + 1);
  EXPECT_TRUE(p->WaitForText("CODE")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("[in-stock]"));

  // Results focused: the stock filter, then a datasheet through the opener.
  p->Key("tab");
  p->Key("s");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("[in-stock]"); })) << p->ScreenText();
  p->Key("d");
  ASSERT_TRUE(p->WaitUntil([&] { return openedText().find("http") == 0; }, 15s)) << openedText();

  // Four pins; the fifth is refused.
  for (int i = 0; i < 4; ++i) {
    p->Key("p");
    ASSERT_TRUE(p->WaitForText("(" + std::to_string(i + 1) + "/4)")) << p->ScreenText();
    p->Key("down");
  }
  p->Key("p");
  ASSERT_TRUE(p->WaitForText("4 parts is the most you can compare — unpin one first")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("ready to compare · c opens it"));

  // A new search: the pins stay on top, the separator under them, the new results after.
  p->Key("/");
  for (int i = 0; i < 3; ++i) p->Key("backspace");
  p->Type("100nF");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(11).find("╌╌╌") != std::string::npos; })) << p->ScreenText();
  for (int row = 0; row < 4; ++row) EXPECT_NE(tableRow(*p, row).find("◆"), std::string::npos) << tableRow(*p, row);
  EXPECT_EQ(tableRow(*p, 5).find("◆"), std::string::npos) << tableRow(*p, 5);

  // The other source, and back.
  p->Key("ctrl+o");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Parts · JLCPCB"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("source → JLCPCB")) << p->ScreenText();
  p->Key("ctrl+o");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Parts · LCSC"); })) << p->ScreenText();

  // The category picker, narrowed by typing; choosing a leaf searches inside it.
  p->Key("tab");
  p->Key("t");
  ASSERT_TRUE(p->WaitForText("What kind of part?")) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("all categories")) << p->ScreenText();
  p->Type("capac");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("RESISTORS"); })) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("What kind of part?"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitUntil([&] { return p->Contains("fetched"); })) << p->ScreenText();  // "%d of the %d fetched"

  // Compare the four, then unpin the selected one.
  p->Key("tab");
  p->Key("c");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Compare 4 parts"); })) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("In common")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("▴ best of these")) << p->ScreenText();
  p->Key("x");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Compare 3 parts"); })) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("unpinned C"));
  p->Key("esc");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Parts · LCSC"); })) << p->ScreenText();
}

}  // namespace
