// The command-line flag reader shared by the interactive program and the check/export commands.
#include <gtest/gtest.h>

#include "base/flags.hpp"

namespace {

// Builds a fresh set for each parse, because ParseFlags stores the values it reads in the vector
// it is given. Both project and source take a value. The flag version is boolean and starts as
// "false", the text read back when it is not given.
std::vector<base::Flag> declared() {
  return {{"project", false, "", ""}, {"source", false, "", ""}, {"version", true, "", "false"}};
}

TEST(Flags, ValuesPositionalsAndWhereFlagsEnd) {
  struct Case {
    std::vector<std::string> args;
    bool interspersed;
    std::string project, source, version;
    std::vector<std::string> positional;
  };
  // A value flag takes the next argument even when it begins with a dash, so "-project -version"
  // leaves version at "false". With a repeated flag the last one wins, and "T" is stored as
  // "true". A "--" ends the flags and is dropped, while a lone "-" is a positional.
  const Case cases[] = {
      {{"-project", "a.kicad_pcb"}, false, "a.kicad_pcb", "", "false", {}},
      {{"--project=a", "-source=jlcpcb"}, false, "a", "jlcpcb", "false", {}},
      {{"-version"}, false, "", "", "true", {}},
      {{"-version=false", "--version=T"}, false, "", "", "true", {}},
      {{"board.kicad_pcb", "cpl.csv"}, false, "", "", "false", {"board.kicad_pcb", "cpl.csv"}},
      // The interactive program stops at the first positional: a later flag is a path.
      {{"board", "-source", "jlcpcb"}, false, "", "", "false", {"board", "-source", "jlcpcb"}},
      // The commands read flags on both sides of their arguments.
      {{"board", "-source", "jlcpcb", "cpl.csv"}, true, "", "jlcpcb", "false", {"board", "cpl.csv"}},
      {{"-source", "lcsc", "--", "-odd-name"}, true, "", "lcsc", "false", {"-odd-name"}},
      {{"-", "x"}, true, "", "", "false", {"-", "x"}},
      {{"-project", "-version"}, false, "-version", "", "false", {}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a value stored by one case cannot show up in the next.
    std::vector<base::Flag> flags = declared();
    base::FlagParse p = base::ParseFlags(flags, c.args, c.interspersed);
    std::string at = testing::PrintToString(c.args);
    ASSERT_EQ(p.Outcome, base::FlagOutcome::Run) << at << ": " << p.Problem;
    EXPECT_EQ(base::FlagValue(flags, "project"), c.project) << at;
    EXPECT_EQ(base::FlagValue(flags, "source"), c.source) << at;
    EXPECT_EQ(base::FlagValue(flags, "version"), c.version) << at;
    EXPECT_EQ(base::FlagSet(flags, "version"), c.version == "true") << at;
    EXPECT_EQ(p.Positional, c.positional) << at;
  }
}

TEST(Flags, HelpAndMistakes) {
  struct Case {
    std::vector<std::string> args;
    base::FlagOutcome want;
    std::string problem;
  };
  // Help is recognised although no such flag is declared. At most two dashes are taken off, and
  // the name left must not be empty or begin with a dash or "=", which rules out "---x" and "-=x".
  const Case cases[] = {
      {{"-h"}, base::FlagOutcome::Help, ""},
      {{"--help"}, base::FlagOutcome::Help, ""},
      {{"-nope"}, base::FlagOutcome::Error, "flag provided but not defined: -nope"},
      {{"-source"}, base::FlagOutcome::Error, "flag needs an argument: -source"},
      {{"-version=maybe"}, base::FlagOutcome::Error, "invalid boolean value \"maybe\" for -version: parse error"},
      {{"---x"}, base::FlagOutcome::Error, "bad flag syntax: ---x"},
      {{"-=x"}, base::FlagOutcome::Error, "bad flag syntax: -=x"},
      // A mistake is reported before -version is acted on.
      {{"-version", "-nope"}, base::FlagOutcome::Error, "flag provided but not defined: -nope"},
  };
  for (const Case& c : cases) {
    std::vector<base::Flag> flags = declared();
    base::FlagParse p = base::ParseFlags(flags, c.args, true);
    EXPECT_EQ(p.Outcome, c.want) << testing::PrintToString(c.args);
    EXPECT_EQ(p.Problem, c.problem) << testing::PrintToString(c.args);
  }
}

// Asking for a flag nobody declared gives the empty text and false, not a failure, so shared code
// may ask for a flag that only some commands declare.
TEST(Flags, UndeclaredNamesReadAsEmpty) {
  std::vector<base::Flag> flags = declared();
  EXPECT_EQ(base::FlagValue(flags, "json"), "");
  EXPECT_FALSE(base::FlagSet(flags, "json"));
}

}  // namespace
