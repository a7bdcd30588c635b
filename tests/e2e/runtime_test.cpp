// The terminal runtime seen from outside: a small program on it, run in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include "e2e/harness.hpp"

namespace {

std::unique_ptr<e2e::Program> startDemo(int cols = 60, int rows = 12) {
  e2e::Options opts;
  opts.Argv = {TERMDEMO_PATH};
  opts.Cols = cols;
  opts.Rows = rows;
  auto p = e2e::Program::Start(opts);
  EXPECT_TRUE(p) << p.error().Message();
  if (!p) return nullptr;
  EXPECT_TRUE((*p)->WaitForText("termdemo"));
  return std::move(*p);
}

void expectModesRestored(const e2e::Program& p) {
  EXPECT_FALSE(p.AltScreen());
  EXPECT_FALSE(p.MouseReporting());
  EXPECT_TRUE(p.CursorVisible());
  EXPECT_NE(p.Output().find("\x1b[?1049l"), std::string::npos);
}

TEST(Runtime, StartsInTheAlternateScreenWithMouseReporting) {
  auto p = startDemo();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->AltScreen());
  EXPECT_TRUE(p->MouseReporting());
  EXPECT_FALSE(p->CursorVisible());
  EXPECT_EQ(p->Row(0).substr(0, 14), "termdemo 60x12");
  EXPECT_EQ(p->CellAt(0, 0).Fg, (text::RGB{0xa7, 0xc9, 0x57}));
  EXPECT_TRUE(p->CellAt(0, 0).Bold);
  EXPECT_FALSE(p->CellAt(0, 9).Fg);
}

TEST(Runtime, IdleSpinnerTicksWriteNothing) {
  auto p = startDemo();
  ASSERT_TRUE(p);
  p->Pump(std::chrono::milliseconds(200));
  size_t before = p->BytesRead();
  p->Pump(std::chrono::milliseconds(1000));  // twelve ticks, nothing on screen changes
  EXPECT_EQ(p->BytesRead() - before, 0u);
  std::printf("[ idle     ] %zu bytes written in one idle second\n", p->BytesRead() - before);

  p->Key("b");  // busy: the spinner is drawn and moves
  ASSERT_TRUE(p->WaitForText("working"));
  size_t busy = p->BytesRead();
  ASSERT_TRUE(p->WaitForText("done"));  // the task's message arrived
  EXPECT_GT(p->BytesRead(), busy);
  EXPECT_TRUE(p->Contains("idle"));
}

TEST(Runtime, KeysMouseAndResize) {
  auto p = startDemo();
  ASSERT_TRUE(p);
  p->Key("alt+backspace");
  EXPECT_TRUE(p->WaitForText("key alt+backspace"));
  p->Key("pgdown");
  EXPECT_TRUE(p->WaitForText("key pgdown"));
  p->Key("esc");
  EXPECT_TRUE(p->WaitForText("key esc"));
  p->Click(7, 3);
  EXPECT_TRUE(p->WaitForText("mouse 7,3"));
  p->Resize(80, 20);
  EXPECT_TRUE(p->WaitForText("termdemo 80x20"));
  p->Resize(30, 6);
  EXPECT_TRUE(p->WaitForText("termdemo 30x6"));
}

TEST(Runtime, QuitRestoresTheTerminal) {
  auto p = startDemo();
  ASSERT_TRUE(p);
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
  expectModesRestored(*p);
}

// A resize, then ctrl+c: the shell's screen holds nothing of the program's frames.
TEST(Runtime, QuitAfterAResizeLeavesTheShellScreenClean) {
  auto p = startDemo();
  ASSERT_TRUE(p);
  p->Resize(40, 8);
  ASSERT_TRUE(p->WaitForText("termdemo 40x8"));
  p->Resize(70, 14);
  ASSERT_TRUE(p->WaitForText("termdemo 70x14"));
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
  expectModesRestored(*p);
  EXPECT_FALSE(p->Contains("termdemo")) << p->ScreenText();
}

// ctrl+z gives the terminal back and stops the program as a shell asks; when it goes on (here at
// once: a program alone in its session is not stopped) it takes the terminal again and draws
// the whole screen anew.
TEST(Runtime, CtrlZGivesTheTerminalBackAndResumingRedraws) {
  auto p = startDemo();
  ASSERT_TRUE(p);
  size_t before = p->Output().size();
  p->Key("ctrl+z");
  ASSERT_TRUE(p->WaitUntil([&] {
    std::string after = p->Output().substr(before);
    size_t left = after.find("\x1b[?1049l");
    return left != std::string::npos && after.find("\x1b[?1049h", left) != std::string::npos;
  })) << "the terminal was not given back and taken again";
  ASSERT_TRUE(p->WaitForText("termdemo 60x12"));
  EXPECT_TRUE(p->AltScreen());
  EXPECT_FALSE(p->Contains("key ctrl+z")) << "the key itself reaches no view";
  p->Key("pgdown");
  EXPECT_TRUE(p->WaitForText("key pgdown"));
}

TEST(Runtime, SignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    auto p = startDemo();
    ASSERT_TRUE(p);
    kill(p->Pid(), sig);
    EXPECT_EQ(p->WaitExit(), 128 + sig);
    expectModesRestored(*p);
  }
}

}  // namespace
