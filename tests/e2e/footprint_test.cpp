// Vendor footprints beside the board's lands and the 3D render, through the real program: a copy
// of a real board whose codes have recorded vendor footprints, served by the fake vendor; the
// same board with the vendor unreachable; and renders by a stand-in kicad-cli opened by a
// stand-in system opener.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "support/fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr text::RGB kPinOne{0xff, 0x47, 0x7e};

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

class Footprints : public e2e::AppTest {
 protected:
  // tt-demoboard copied, with the 1k resistors on the recorded 0402 resistor's code (it fits)
  // and the 10k resistors (not the 1M ones: those are do-not-populate) on the recorded SOT-223
  // regulator's code (4 pads on a 2-pad land).
  std::string copyBoard() {
    std::string board = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/tt-demoboard", work_.path());
    std::string text = base::ReadFile(board).value_or("");
    text = replaceAll(text, "\"C202394\"", "\"C25744\"");
    text = replaceAll(text, "\"C471764\"", "\"C6186\"");
    std::ofstream(board, std::ios::binary) << text;
    return board;
  }

  std::unique_ptr<e2e::Program> open(const std::string& board) {
    auto p = startApp({board}, 200, 60, work_.path());
    if (!p) return p;
    EXPECT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
    p->Key("enter");
    EXPECT_TRUE(p->WaitForText("Components ·")) << p->ScreenText();
    return p;
  }

  // Moves the cursor down until the sidebar's card names the line item.
  static bool select(e2e::Program& p, const std::string& card) {
    p.Key("home");
    for (int i = 0; i < 150; ++i) {
      if (p.WaitUntil([&] { return p.Contains("◆ " + card); }, 300ms)) return true;
      p.Key("down");
    }
    return false;
  }

  static bool pinOneShown(const e2e::Program& p, int fromRow) {
    for (int y = fromRow; y < p.RowCount() - 2; ++y)
      for (int x = p.Cols() - 50; x < p.Cols(); ++x) {
        e2e::Cell c = p.CellAt(y, x);
        if (c.Fg == kPinOne || c.Bg == kPinOne) return true;
      }
    return false;
  }

  static int rowWith(const e2e::Program& p, const std::string& text) {
    for (int y = 0; y < p.RowCount(); ++y)
      if (p.Row(y).find(text) != std::string::npos) return y;
    return -1;
  }

  testsupport::TempDir work_;
};

TEST_F(Footprints, VendorFootprintBesideTheLandAndAMisfitIsAWrongFootprint) {
  REQUIRE_FIXTURES();
  serveCatalog();
  auto p = open(copyBoard());
  ASSERT_TRUE(p);

  ASSERT_TRUE(select(*p, "R1 ×")) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("Part C25744")) << p->ScreenText();
  // The board's own land above says "2 pads" too: wait for the vendor pane's line under its title.
  ASSERT_TRUE(p->WaitUntil([&] {
    int title = rowWith(*p, "Part C25744");
    return title > 0 && p->Row(title + 1).find("2 pads · 1.") != std::string::npos;
  })) << p->ScreenText();
  // The drawing comes below the pane's title in the same frame, which may still be arriving.
  EXPECT_TRUE(p->WaitUntil([&] { return pinOneShown(*p, rowWith(*p, "Part C25744") + 2); }))
      << "the vendor's pin 1 in its colour\n"
      << p->ScreenText();

  ASSERT_TRUE(select(*p, "R8 ×")) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("part has 4 pads, the land has 2")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("WRONG FOOTPRINT")) << p->ScreenText();
  EXPECT_FALSE(p->Contains("fetching pads…"));
}

TEST_F(Footprints, OfflineNothingIsCalledAMisfitAndNothingSpinsForever) {
  REQUIRE_FIXTURES();
  auto p = open(copyBoard());  // the vendor's address is a closed local port
  ASSERT_TRUE(p);
  ASSERT_TRUE(select(*p, "R42 ×")) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("could not reach the vendor for its pads")) << p->ScreenText();
  EXPECT_FALSE(p->Contains("fetching pads…"));
  EXPECT_FALSE(p->Contains("WRONG FOOTPRINT"));
  p->Key("4");  // the Export tab starts the background filling
  p->Key("2");
  p->Pump(1500ms);
  EXPECT_FALSE(p->Contains("WRONG FOOTPRINT")) << p->ScreenText();
}

class Render : public Footprints {
 protected:
  void SetUp() override {
    bin_ = tools_.path();
    // kicad-cli: one line of arguments per run; the image written where -o says.
    writeTool("kicad-cli", "#!/bin/sh\necho \"$@\" >> \"" + tools_.file("kicad-cli.log") +
                               "\"\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then printf 'PNG' > \"$2\"; fi; shift; done\n");
    writeTool("xdg-open", "#!/bin/sh\necho \"$@\" >> \"" + tools_.file("opened.log") + "\"\n");
    env_.push_back({"PATH", bin_ + ":/usr/bin:/bin"});
  }
  void writeTool(const std::string& name, const std::string& script) {
    std::string path = tools_.write(name, script);
    ::chmod(path.c_str(), 0755);
  }
  std::vector<std::string> lines(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& l : base::Split(base::ReadFile(tools_.file(name)).value_or(""), '\n'))
      if (!l.empty()) out.push_back(l);
    return out;
  }

  testsupport::TempDir tools_;
  std::string bin_;
};

TEST_F(Render, RendersOncePerBoardVersionAndOpensTheImage) {
  REQUIRE_FIXTURES();
  std::string board = copyBoard();
  auto p = open(board);
  ASSERT_TRUE(p);

  p->Key("t");
  ASSERT_TRUE(p->WaitForText("opened 3D render in your viewer")) << p->ScreenText();
  auto runs = lines("kicad-cli.log");
  ASSERT_EQ(runs.size(), 1u);
  std::string dir = cache_.path() + "/taldrun/render";
  EXPECT_TRUE(runs[0].starts_with("pcb render --quality high --width 1600 --height 1200 --background opaque -o " + dir +
                                  "/"))
      << runs[0];
  EXPECT_TRUE(runs[0].ends_with(".png --side top " + board)) << runs[0];
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The opener runs detached: its log line may come a moment after the flash.
  ASSERT_TRUE(p->WaitUntil([&] { return lines("opened.log").size() == 1; })) << lines("opened.log").size();
  auto opened = lines("opened.log");
  EXPECT_TRUE(opened[0].starts_with(dir + "/tinytapeout-demo-")) << opened[0];  // named after the board file
  EXPECT_TRUE(opened[0].ends_with("-top.png")) << opened[0];
  EXPECT_TRUE(fs::is_regular_file(opened[0]));

  // The same board again: the image is reused and opened again.
  p->Key("down");  // any key clears the flash line
  p->Key("up");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("opened 3D render"); }));
  p->Key("t");
  ASSERT_TRUE(p->WaitForText("opened 3D render in your viewer")) << p->ScreenText();
  ASSERT_TRUE(p->WaitUntil([&] { return lines("opened.log").size() == 2; }));
  EXPECT_EQ(lines("kicad-cli.log").size(), 1u);

  // The other sides.
  p->Key("i");
  ASSERT_TRUE(p->WaitUntil([&] { return lines("opened.log").size() == 3; })) << p->ScreenText();
  EXPECT_NE(lines("kicad-cli.log").back().find("--rotate -30,0,25 --perspective " + board), std::string::npos);
  p->Key("b");
  ASSERT_TRUE(p->WaitUntil([&] { return lines("opened.log").size() == 4; })) << p->ScreenText();
  EXPECT_NE(lines("kicad-cli.log").back().find("--side bottom " + board), std::string::npos);

  // Saving the board makes a new version: the next render runs the tool again.
  p->Key("o");
  p->Key("w");
  ASSERT_TRUE(p->WaitForText("✓ saved")) << p->ScreenText();
  p->Key("t");
  ASSERT_TRUE(p->WaitUntil([&] { return lines("opened.log").size() == 5; })) << p->ScreenText();
  EXPECT_EQ(lines("kicad-cli.log").size(), 4u);
}

}  // namespace
