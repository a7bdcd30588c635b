/*
 * Pins down the exact texts of the formatter, the two escaping functions, the error and result
 * types and the path helpers. Each test calls the functions directly and compares with literal
 * strings, so a change of wording or rounding shows here first. The tests do not build on one
 * another. The only process-wide state they change is HOME, which one path test sets and leaves
 * set.
 */
#include <gtest/gtest.h>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/printable.hpp"
#include "support/printers.hpp"

using base::Sprintf;

TEST(Format, CConversionsAndDefaultValues) {
  struct Case {
    std::string got, want;
  };
  // Arguments are converted to suit the verb: 2.9 under %d is cut to 2, and 7 under %s prints as
  // text. A verb without an argument leaves a marker in the output.
  const Case cases[] = {
      {Sprintf("%d items", 3), "3 items"},
      {Sprintf("%s: %.1f%%", "load", 12.345), "load: 12.3%"},
      {Sprintf("%5.2f|%-4d|%x", 3.14159, 7, 255u), " 3.14|7   |ff"},
      {Sprintf("%v %v %v", 42, 1.5, "text"), "42 1.5 text"},
      {Sprintf("$%.4g", 0.004), "$0.004"},
      {Sprintf("%d", 2.9), "2"},
      {Sprintf("%s", 7), "7"},
      {Sprintf("missing %d"), "missing %!d(MISSING)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, QuoteEscapesNonPrintables) {
  EXPECT_EQ(base::Quote("R1"), "\"R1\"");
  EXPECT_EQ(base::Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // Control bytes become escapes, short ones where they exist and \x01 otherwise. Valid UTF-8 such
  // as Ω stays as it is, but a byte that is not UTF-8 is written in hex.
  EXPECT_EQ(base::Quote("tab\there\nx\x01"), "\"tab\\there\\nx\\x01\"");
  EXPECT_EQ(base::Quote("10kΩ µ"), "\"10kΩ µ\"");
  EXPECT_EQ(base::Quote("bad\xff"), "\"bad\\xff\"");
  EXPECT_EQ(Sprintf("unknown source %q — using %s", "x\x1b", "lcsc"), "unknown source \"x\\x1b\" — using lcsc");
}

TEST(Format, PrintableEscapesOnlyWhatCouldSteerATerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {"10k 1% \"quoted\" back\\slash", "10k 1% \"quoted\" back\\slash"},
      {"Widerstand 4,7 kΩ · 电阻", "Widerstand 4,7 kΩ · 电阻"},
      {"R1\nR2", "R1\\nR2"},
      {"\x1b[2Jgone", "\\x1b[2Jgone"},
      {"bell\a tab\t", "bell\\a tab\\t"},
      {"c1 \xc2\x9b" "31m", "c1 \\u009b31m"},
      {"bad \xff byte", "bad \\xff byte"},
      {"del\x7f", "del\\x7f"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(base::Printable(in), want) << base::Quote(in);
}

TEST(Error, WrappingKeepsTheCauseReachable) {
  base::Error inner("unexpected eof");
  inner.HTTP = base::HTTPDetail{429, 120};
  base::Error outer = base::Wrapf(inner, "parse pcb: %w");
  // The wrapped error comes first in the call but fills %w, wherever that stands in the format.
  // The remaining arguments fill the other verbs in order.
  base::Error outermost = base::Wrapf(outer, "board %s: %w", "a.kicad_pcb");
  EXPECT_EQ(outermost.Message(), "board a.kicad_pcb: parse pcb: unexpected eof");
  ASSERT_NE(outermost.Cause(), nullptr);
  ASSERT_NE(outermost.Cause()->Cause(), nullptr);
  EXPECT_EQ(outermost.Cause()->Cause()->HTTP->Status, 429);
  // HTTP details are not copied outwards. Code that needs the status has to walk the Cause chain
  // to the error that carries it.
  EXPECT_FALSE(outermost.HTTP.has_value());
}

TEST(Result, HoldsAValueOrAnError) {
  auto half = [](int x) -> base::Result<int> {
    if (x % 2) return base::Fail(Sprintf("%d is odd", x));
    return x / 2;
  };
  ASSERT_TRUE(half(4));
  EXPECT_EQ(*half(4), 2);
  ASSERT_FALSE(half(3));
  EXPECT_EQ(half(3).error().Message(), "3 is odd");
  EXPECT_EQ(half(3).value_or(-1), -1);
  // A default-constructed Status means success; only Fail makes it an error.
  base::Status ok;
  EXPECT_TRUE(ok);
  base::Status bad = base::Fail("nope");
  EXPECT_EQ(bad.error().Message(), "nope");
}

TEST(Paths, ExpandPathTrimsExpandsHomeAndCleans) {
  // Overwrites HOME so that the expected paths do not depend on who runs the test.
  setenv("HOME", "/home/ann", 1);
  // In the first case the outer white space goes, "~" becomes HOME, and "b/.." cancels out. In
  // "rel/../../up" the first ".." removes rel and the second has nothing left to remove, so it
  // stays. "~ann" is not looked up as a user.
  const std::pair<std::string, std::string> cases[] = {
      {"  ~/boards//a/./b/../x.kicad_pcb \n", "/home/ann/boards/a/x.kicad_pcb"},
      {"~", "/home/ann"},
      {"~ann/x", "~ann/x"},
      {"rel/../../up", "../up"},
      {"/a/b/..", "/a"},
      {"", "."},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(*base::ExpandPath(in), want) << in;
}

TEST(Paths, NameHelpers) {
  EXPECT_EQ(base::BaseName("/a/b/board.kicad_pcb"), "board.kicad_pcb");
  EXPECT_EQ(base::BaseName("/a/b/"), "b");
  EXPECT_EQ(base::DirName("/a/b/c"), "/a/b");
  EXPECT_EQ(base::DirName("c"), ".");
  EXPECT_EQ(base::Extension("/a.b/c"), "");
  EXPECT_EQ(base::Extension("x.KICAD_PRO"), ".KICAD_PRO");
  // A backslash separates folders too, so the last element is "d" and the dot before it belongs to
  // a folder.
  EXPECT_EQ(base::Extension("a\\b.c\\d"), "");
}

TEST(Paths, ReadFileReportsTheSystemReason) {
  auto r = base::ReadFile("/nonexistent/taldrun/file");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "open /nonexistent/taldrun/file: no such file or directory");
}
