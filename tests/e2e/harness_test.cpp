// The harness checked against small shell programs, before any application test relies on it.
#include <gtest/gtest.h>

#include "e2e/harness.hpp"

namespace {

// A failed start counts as a non-fatal failure and gives a null pointer, so each test asserts the
// pointer before using it.
std::unique_ptr<e2e::Program> start(const std::string& script, int cols = 40, int rows = 10) {
  e2e::Options opts;
  opts.Argv = {"/bin/sh", "-c", script};
  opts.Cols = cols;
  opts.Rows = rows;
  opts.Env = {{"LC_ALL", "C.UTF-8"}};
  auto p = e2e::Program::Start(opts);
  EXPECT_TRUE(p) << p.error().Message();
  return p ? std::move(*p) : nullptr;
}

TEST(Harness, ReadsTextColoursAndModes) {
  // The script stops at "read x" with its modes set, so they can be checked; the enter key then
  // lets it undo them and exit with 3.
  auto p = start(
      "printf '\\033[?1049h\\033[?1002h\\033[?25l\\033[2;3H\\033[1;38;2;167;201;87;48;2;45;58;46mLime\\033[0m "
      "\\342\\224\\200 \\347\\224\\265ok'; read x; printf '\\033[?1002l\\033[?25h\\033[?1049l'; exit 3");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("Lime ─ 电ok"));
  EXPECT_TRUE(p->AltScreen());
  EXPECT_TRUE(p->MouseReporting());
  EXPECT_FALSE(p->CursorVisible());
  // The cursor move 2;3 counts from 1, so the text starts at row 1, column 2 here, after two
  // blanks.
  EXPECT_EQ(p->Row(1).substr(0, 2), "  ");
  e2e::Cell c = p->CellAt(1, 2);
  EXPECT_EQ(c.Text, "L");
  EXPECT_TRUE(c.Bold);
  EXPECT_EQ(c.Fg, (text::RGB{167, 201, 87}));
  EXPECT_EQ(c.Bg, (text::RGB{45, 58, 46}));
  // The four letters take columns 2 to 5; column 6 is the blank written after the reset.
  EXPECT_FALSE(p->CellAt(1, 6).Fg);
  EXPECT_EQ(p->CellAt(99, 99).Text, "");  // outside the screen: an empty cell, not a crash

  p->Key("enter");
  ASSERT_EQ(p->WaitExit(), 3);
  EXPECT_FALSE(p->AltScreen());
  EXPECT_FALSE(p->MouseReporting());
  EXPECT_TRUE(p->CursorVisible());
}

TEST(Harness, SendsKeysAndMouseAsATerminalWould) {
  // Raw mode lets ctrl+c arrive as a byte instead of a signal. "head" waits for exactly the 9 + 9
  // + 1 + 3 + 2 + 2 = 26 bytes sent below, and 120 columns keep their 52 hex digits on one row.
  auto p = start("stty raw -echo; printf ready; head -c 26 | od -An -tx1 -v | tr -d ' \\n'; printf '|'; sleep 5", 120, 10);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("ready"));
  p->Click(4, 2);
  p->Key("ctrl+c");
  p->Key("shift+tab");
  p->Key("alt+backspace");
  p->Type("é");
  std::string want = "1b5b3c303b353b334d"  // press at column 5, row 3 (1-based)
                     "1b5b3c303b353b336d"  // release
                     "03"
                     "1b5b5a"
                     "1b7f"
                     "c3a9";
  ASSERT_TRUE(p->WaitForText(want + "|")) << p->ScreenText();
}

TEST(Harness, ResizeReachesTheProgram) {
  // The sleeps are short because the shell runs a trap only between commands. "stty size" prints
  // rows first, hence "12 50".
  auto p = start("trap 'stty size' WINCH; printf 'ready\\n'; while :; do sleep 0.05; done");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("ready"));
  p->Resize(50, 12);
  EXPECT_EQ(p->Cols(), 50);
  EXPECT_EQ(p->RowCount(), 12);
  ASSERT_TRUE(p->WaitForText("12 50")) << p->ScreenText();
}

TEST(Harness, CountsBytesAndTimesOut) {
  auto p = start("printf hi; sleep 5");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("hi"));
  size_t before = p->BytesRead();
  p->Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(p->BytesRead(), before);  // an idle program writes nothing
  EXPECT_FALSE(p->WaitForText("never shown", std::chrono::milliseconds(100)));
  EXPECT_TRUE(p->Running());
  EXPECT_FALSE(p->WaitExit(std::chrono::milliseconds(50)));
}

TEST(Harness, ReportsSignalsAndMissingPrograms) {
  auto p = start("kill -TERM $$");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->WaitExit(), 128 + 15);
  e2e::Options opts;
  opts.Argv = {"/nonexistent/taldrun"};
  auto missing = e2e::Program::Start(opts);
  // Start succeeds for a missing file, which then shows as exit status 127; an empty Argv fails in
  // Start itself.
  ASSERT_TRUE(missing);
  EXPECT_EQ((*missing)->WaitExit(), 127);
  EXPECT_FALSE(e2e::Program::Start({}));
}

TEST(Harness, KeyBytes) {
  EXPECT_EQ(e2e::KeyBytes("enter"), "\r");
  EXPECT_EQ(e2e::KeyBytes("esc"), "\x1b");
  EXPECT_EQ(e2e::KeyBytes("pgdown"), "\x1b[6~");
  // Ctrl keeps the low five bits: 0x63 becomes 0x03.
  EXPECT_EQ(e2e::KeyBytes("ctrl+c"), "\x03");
  EXPECT_EQ(e2e::KeyBytes("alt+x"), "\x1bx");
  EXPECT_EQ(e2e::KeyBytes("q"), "q");
  EXPECT_EQ(e2e::KeyBytes("4"), "4");
}

}  // namespace
