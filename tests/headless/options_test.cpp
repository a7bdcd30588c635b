// The command lines of check and export.
#include <gtest/gtest.h>

#include "headless/headless.hpp"
#include "headless/options.hpp"

namespace {

using headless::Parsed;

// Checks how the words after check and export become options, a usage problem or a request for
// help. Good command lines are compared field by field, after asserting that the outcome is Run,
// so a refusal shows its problem text first. Wrong ones go through a table that fixes the exact
// message. IsCommand is tested on its own, as it looks at the command word alone.
TEST(Options, ChecksAndExportsAsWritten) {
  // Flags may stand before or after the design, and a value may be the next word or follow an
  // equals sign.
  auto p = headless::parseOptions("check", {"-boards", "25", "-json", "board.kicad_pcb", "-source=jlcpcb", "-offline"});
  ASSERT_EQ(p.outcome, Parsed::Run) << p.problem;
  EXPECT_FALSE(p.opts.exporting);
  EXPECT_EQ(p.opts.design, "board.kicad_pcb");
  EXPECT_EQ(p.opts.boards, 25);
  EXPECT_EQ(p.opts.source, "jlcpcb");
  EXPECT_TRUE(p.opts.json);
  EXPECT_TRUE(p.opts.offline);
  EXPECT_FALSE(p.opts.allowStale);
  // No -timeout was given, so this is the default.
  EXPECT_EQ(p.opts.timeoutSeconds, 120);

  // The unit is optional: "30s" gives 30 here and "45" gives 45 below, while "2m" is refused in
  // the usage table.
  auto limits = headless::parseOptions("check", {"-allow-stale", "-timeout", "30s", "board.kicad_pcb"});
  ASSERT_EQ(limits.outcome, Parsed::Run) << limits.problem;
  EXPECT_TRUE(limits.opts.allowStale);
  EXPECT_EQ(limits.opts.timeoutSeconds, 30);
  EXPECT_EQ(headless::parseOptions("export", {"-timeout=45", "b", "-o", "x.zip"}).opts.timeoutSeconds, 45);

  // A second bare argument is taken as the placement file and lands in the same field as -cpl.
  auto e = headless::parseOptions("export", {"bom.csv", "pos.csv", "-o", "order.zip", "-force"});
  ASSERT_EQ(e.outcome, Parsed::Run) << e.problem;
  EXPECT_TRUE(e.opts.exporting);
  EXPECT_EQ(e.opts.design, "bom.csv");
  EXPECT_EQ(e.opts.cpl, "pos.csv");
  EXPECT_EQ(e.opts.out, "order.zip");
  EXPECT_TRUE(e.opts.force);
  EXPECT_EQ(e.opts.boards, 1);

  auto c = headless::parseOptions("check", {"-cpl", "pos.csv", "bom.csv"});
  ASSERT_EQ(c.outcome, Parsed::Run) << c.problem;
  EXPECT_EQ(c.opts.cpl, "pos.csv");
}

TEST(Options, WrongUsage) {
  struct Case {
    const char* command;
    std::vector<std::string> args;
    const char* problem;
  };
  // Numbers must match as a whole and stay in range: "5x" is not read as 5, and 99999999999, too
  // large for a 32-bit int, is refused rather than wrapped. A blank -o counts as none, and -o and
  // -force are unknown to check.
  const Case cases[] = {
      {"check", {}, "no design given"},
      {"check", {"a", "b", "c"}, "unexpected argument \"c\""},
      {"check", {"a", "-boards", "0"}, "invalid value \"0\" for -boards: a whole number from 1 to 1000000"},
      {"check", {"a", "-boards", "ten"}, "invalid value \"ten\" for -boards: a whole number from 1 to 1000000"},
      {"check", {"a", "-boards", "5x"}, "invalid value \"5x\" for -boards: a whole number from 1 to 1000000"},
      {"check", {"a", "-boards", "99999999999"}, "invalid value \"99999999999\" for -boards: a whole number from 1 to 1000000"},
      {"check", {"a", "-o", "x.zip"}, "flag provided but not defined: -o"},
      {"check", {"a", "-force"}, "flag provided but not defined: -force"},
      {"check", {"-cpl", "p.csv", "bom.csv", "q.csv"}, "placement file given twice: as -cpl and as an argument"},
      {"export", {"board.kicad_pcb"}, "no order file given: -o ORDER.zip"},
      {"export", {"board.kicad_pcb", "-o", " "}, "no order file given: -o ORDER.zip"},
      {"export", {"board.kicad_pcb", "-o"}, "flag needs an argument: -o"},
      {"check", {"a", "-timeout", "0"}, "invalid value \"0\" for -timeout: whole seconds from 1 to 86400"},
      {"check", {"a", "-timeout", "2m"}, "invalid value \"2m\" for -timeout: whole seconds from 1 to 86400"},
  };
  for (const Case& c : cases) {
    auto p = headless::parseOptions(c.command, c.args);
    EXPECT_EQ(p.outcome, Parsed::Usage) << testing::PrintToString(c.args);
    EXPECT_EQ(p.problem, c.problem) << testing::PrintToString(c.args);
  }
  // Help wins even though the design and the order file are both missing.
  EXPECT_EQ(headless::parseOptions("export", {"-h"}).outcome, Parsed::Help);
}

TEST(Options, OnlyTheTwoCommandWordsAreCommands) {
  EXPECT_TRUE(headless::IsCommand("check"));
  EXPECT_TRUE(headless::IsCommand("export"));
  // The match is exact and minds case, so a file name or a path such as "./check" is not mistaken
  // for a command.
  for (const char* w : {"Check", "-check", "checks", "", "board.kicad_pcb", "./check"}) EXPECT_FALSE(headless::IsCommand(w)) << w;
}

}  // namespace
