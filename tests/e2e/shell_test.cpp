// The real program in a pseudo-terminal: its first screen, tab switching, resizing, the command
// line's answers and exit statuses, and the terminal as it is left on the way out. Settings and
// caches live in temporary folders and every vendor address points at a closed local port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace std::chrono_literals;

constexpr text::RGB kLime{0xa7, 0xc9, 0x57};
constexpr text::RGB kBad{0xe0, 0x7a, 0x5f};

class Shell : public e2e::AppTest {
 protected:
  std::unique_ptr<e2e::Program> start(std::vector<std::string> args, int cols = 110, int rows = 34) {
    return startApp(args, cols, rows, testsupport::SourceDir());
  }

  // Starts the program on the demo and waits for its first screen.
  std::unique_ptr<e2e::Program> startUI(int cols = 110, int rows = 34, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = std::move(extra);
    args.push_back("examples/demo");
    auto p = start(args, cols, rows);
    if (p) {
      EXPECT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
    }
    return p;
  }

  // The path field has the keys at start; "esc" hands them to the tab keys. A lone ESC is only
  // read as the esc key once the terminal's escape wait is over, hence the pause before more keys.
  static void leavePathField(e2e::Program& p) {
    p.Key("esc");
    p.Pump(200ms);
  }

  // The title set into the panel's top border.
  static bool titleIs(const e2e::Program& p, const std::string& title) {
    return p.Row(1).starts_with("╭─ " + title + " ─");
  }

};

TEST_F(Shell, StartUpScreen) {
  for (auto size : {std::pair{110, 34}, {80, 24}}) {
    const auto [cols, rows] = size;  // the lambda below takes `size`: clang 14 cannot capture a binding
    auto p = startUI(cols, rows);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->WaitUntil([&] { return p->Row(size.second - 1).find("↓ browse") != std::string::npos; }))
        << p->ScreenText();
    std::string tabs = p->Row(0);
    EXPECT_NE(tabs.find("Load    Components    Parts    Export"), std::string::npos) << tabs;
    EXPECT_EQ(tabs.starts_with("  taldrun  "), true) << tabs;
    // The active tab is drawn on lime; its padding carries the colour too.
    EXPECT_EQ(p->CellAt(0, (cols - 41) / 2).Bg, kLime) << cols;
    EXPECT_TRUE(titleIs(*p, "Open project")) << p->Row(1);
    EXPECT_TRUE(p->Row(rows - 2).starts_with("╰")) << p->Row(rows - 2);
    EXPECT_TRUE(p->Row(2).starts_with("│ ")) << p->Row(2);
    EXPECT_TRUE(p->AltScreen());
    EXPECT_TRUE(p->MouseReporting());
    p->Key("ctrl+c");
    EXPECT_EQ(p->WaitExit(), 0);
  }
}

TEST_F(Shell, TabKeysSwitchTabs) {
  auto p = startUI();
  ASSERT_TRUE(p);
  leavePathField(*p);
  struct Step {
    const char* key;
    const char* title;
  };
  for (Step s : {Step{"2", "Components"}, {"3", "Parts · LCSC"}, {"]", "Export the order"}, {"]", "Open project"},
                 {"[", "Export the order"}, {"5", "Export the order"}, {"1", "Open project"}}) {
    p->Key(s.key);
    EXPECT_TRUE(p->WaitUntil([&] { return titleIs(*p, s.title); })) << s.key << "\n" << p->ScreenText();
  }
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Shell, TabBarClicksWaitForADesign) {
  auto p = startUI();
  ASSERT_TRUE(p);
  leavePathField(*p);
  p->Key("2");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Components"); }));
  // "Parts" sits at columns 56-64 of a 110-column bar; with nothing loaded a click there is no tab click.
  p->Click(60, 0);
  p->Key("4");  // something visible after the click, to know the click has been read
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Export the order"); }));
  p->Click(46, 0);
  p->Pump(200ms);
  EXPECT_TRUE(titleIs(*p, "Export the order"));
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Shell, ResizeRedrawsTheWholeFrame) {
  auto p = startUI();
  ASSERT_TRUE(p);
  p->Resize(80, 24);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(22).starts_with("╰") && p->Row(22).ends_with("╯"); }))
      << p->ScreenText();
  EXPECT_TRUE(p->Row(0).find("Export") != std::string::npos);
  EXPECT_NE(p->Row(23).find("↓ browse"), std::string::npos) << p->Row(23);
  p->Resize(120, 40);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(38).starts_with("╰") && p->Row(38).size() >= 120; }))
      << p->ScreenText();
  EXPECT_TRUE(p->Row(1).ends_with("╮")) << p->Row(1);
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Shell, QuitLeavesTheTerminalAsItWas) {
  auto p = startUI();
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->CursorVisible());
  leavePathField(*p);
  p->Key("3");
  ASSERT_TRUE(p->WaitUntil([&] { return titleIs(*p, "Parts · LCSC"); }));
  p->Key("ctrl+c");
  ASSERT_EQ(p->WaitExit(), 0);
  EXPECT_FALSE(p->AltScreen());
  EXPECT_FALSE(p->MouseReporting());
  EXPECT_TRUE(p->CursorVisible());
}

TEST_F(Shell, UnknownSourceIsShownOnTheErrorLine) {
  auto p = startUI(110, 34, {"-source", "foo"});
  ASSERT_TRUE(p);
  const std::string want = "✗ unknown source \"foo\" — using lcsc (have: lcsc, jlcpcb)";
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(33).find(want) != std::string::npos; })) << p->Row(33);
  EXPECT_EQ(p->CellAt(33, 1).Fg, kBad);
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Shell, VersionAndCommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {{"-version"}, 0, "taldrun 0.3.1"},
      {{"--version"}, 0, "taldrun 0.3.1"},
      {{"-nope"}, 2, "flag provided but not defined: -nope"},
      {{"-nope", "-version"}, 2, "flag provided but not defined: -nope"},
      {{"-project"}, 2, "flag needs an argument: -project"},
      {{"-version=maybe"}, 2, "invalid boolean value \"maybe\" for -version"},
      {{"-h"}, 0, "parts source to open with: lcsc, jlcpcb"},
      {{"--help"}, 0, "-cpl string"},
  };
  for (const Case& c : cases) {
    auto p = start(c.args, 100, 20);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->WaitExit(), c.status) << c.args[0];
    EXPECT_NE(p->Output().find(c.output), std::string::npos) << c.args[0] << ": " << p->Output();
    if (c.status == 2) {
      EXPECT_NE(p->Output().find("Usage"), std::string::npos) << c.args[0];
    }
    EXPECT_FALSE(p->AltScreen()) << c.args[0];  // the terminal was never taken over
  }
}

TEST_F(Shell, NoTerminalIsAnError) {
  // Keys from a file: the loop cannot run, says why on one "error:" line, and exits with 1.
  e2e::Options opts;
  opts.Argv = {"/bin/sh", "-c", std::string(e2e::ProgramPath()) + " examples/demo < /dev/null; echo \"status=$?\""};
  opts.Dir = testsupport::SourceDir();
  opts.Env = {{"XDG_CONFIG_HOME", config_.path()}, {"XDG_CACHE_HOME", cache_.path()}};
  auto sh = e2e::Program::Start(opts);
  ASSERT_TRUE(sh) << sh.error().Message();
  ASSERT_TRUE((*sh)->WaitForText("status=1")) << (*sh)->ScreenText();
  EXPECT_TRUE((*sh)->Contains("error: ")) << (*sh)->ScreenText();
}

TEST_F(Shell, IdleScreenWritesNothing) {
  auto p = startUI();
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(33).find("↓ browse") != std::string::npos; }));
  p->Pump(300ms);  // let the first frames settle
  size_t before = p->BytesRead();
  p->Pump(1000ms);
  size_t idle = p->BytesRead() - before;
  RecordProperty("idle_bytes_per_second", static_cast<int>(idle));
  EXPECT_EQ(idle, 0u) << "the spinner ticks twelve times a second but nothing is loading";
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

}  // namespace
