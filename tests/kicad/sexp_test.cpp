#include <gtest/gtest.h>

#include "kicad/sexp.hpp"

using kicad::parseSexp;

TEST(Sexp, OffsetsAndHeads) {
  std::string text = "(kicad_pcb (net 0))";
  auto t = parseSexp(text);
  ASSERT_TRUE(t);
  auto root = t->Root();
  EXPECT_EQ(root.Start(), 0u);
  EXPECT_EQ(root.End(), 19u);
  EXPECT_EQ(root.Head(), "kicad_pcb");
  auto net = root.Child("net");
  EXPECT_EQ(net.Start(), 11u);
  EXPECT_EQ(net.End(), 18u);
  EXPECT_EQ(net.Arg(1), "0");
  std::vector<kicad::Node> kids;
  for (auto k : net.Children()) kids.push_back(k);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[1].Start(), 16u);
  EXPECT_EQ(kids[1].End(), 17u);
  EXPECT_FALSE(kids[1].IsList());
}

TEST(Sexp, StringsEscapesAndWords) {
  std::string text = "(p \"R1\" \"a\\\"b\" \"c\\\\d\" \"x\\ny\" \"\" wo\"rd (f) ())";
  auto t = parseSexp(text);
  ASSERT_TRUE(t);
  auto r = t->Root();
  EXPECT_EQ(r.Arg(1), "R1");
  EXPECT_EQ(r.Arg(2), "a\"b");
  EXPECT_EQ(r.Arg(3), "c\\d");
  EXPECT_EQ(r.Arg(4), "xny");
  EXPECT_EQ(r.Arg(5), "");
  EXPECT_EQ(r.Arg(6), "wo\"rd");
  EXPECT_EQ(r.Arg(7), "");  // a list has no atom
  EXPECT_EQ(r.Arg(99), "");
  std::vector<kicad::Node> kids(r.Children().begin(), r.Children().end());
  ASSERT_EQ(kids.size(), 9u);
  // Every node spans exactly its element as written.
  for (auto k : kids) EXPECT_LT(k.Start(), k.End());
  EXPECT_EQ(text.substr(kids[1].Start(), kids[1].End() - kids[1].Start()), "\"R1\"");
  EXPECT_EQ(kids[5].End() - kids[5].Start(), 2u);
  EXPECT_EQ(text.substr(kids[2].Start(), kids[2].End() - kids[2].Start()), "\"a\\\"b\"");
  EXPECT_EQ(kids[8].Head(), "");
  EXPECT_TRUE(kids[8].IsList());
}

TEST(Sexp, HeadOfListLedByListIsEmpty) {
  auto t = parseSexp("((a) b)");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Root().Head(), "");
  EXPECT_EQ(kicad::Node().Head(), "");
  EXPECT_FALSE(kicad::Node().Child("x"));
}

TEST(Sexp, WhiteSpaceAroundTheListIsSkipped) {
  std::string text = " \t\n\r(a 1) \r\n\t";
  auto t = parseSexp(text);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Root().Head(), "a");
  EXPECT_EQ(t->Root().Start(), 4u);
  EXPECT_EQ(t->Root().End(), 9u);
}

TEST(Sexp, Errors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 1, column 1: expected '('"},
      {"   \n\t ", "line 2, column 3: expected '('"},
      {"x (a)", "line 1, column 1: expected '('"},
      {"\f(a)", "line 1, column 1: expected '('"},
      {"(a (b)", "line 1, column 1: unexpected eof: the list that opens here is never closed"},
      {"(a\n  (b (c)\n  (d)", "line 2, column 3: unexpected eof: the list that opens here is never closed"},
      {"(a \"unterminated)", "line 1, column 4: unterminated string"},
      {"(a \"ends in backslash\\", "line 1, column 4: unterminated string"},
      {"(", "line 1, column 1: unexpected eof: the list that opens here is never closed"},
      {std::string("(a \0\xff\xfe", 7), "line 1, column 1: unexpected eof: the list that opens here is never closed"},
      // A stray ")" closes the outermost list early: the rest of the file must not be dropped.
      {"(a\n  (b 1))\n  (c 2))\n", "line 2, column 8: unbalanced ')': the outermost list ends here, but the file goes on"},
      {"(a 1)(b 2)", "line 1, column 5: unbalanced ')': the outermost list ends here, but the file goes on"},
      {"(a 1)\n\njunk", "line 1, column 5: unbalanced ')': the outermost list ends here, but the file goes on"},
      // A string that never closes pairs its quote with the next one and reads the rest out of
      // step; the error names the string, not where the reading finally failed.
      {"(a\n  (p \"R1)\n  (p \"R2\")\n  (q x))\n", "line 2, column 6: unterminated string"},
      {"(a\n  (p \"1k\n  (p \"R2\"))\n(x)", "line 2, column 6: unterminated string"},
  };
  for (const auto& [text, want] : cases) {
    auto t = parseSexp(text);
    ASSERT_FALSE(t) << text;
    EXPECT_EQ(t.error().Message(), want) << text;
  }
}

TEST(Sexp, DeepNestingDoesNotExhaustTheStack) {
  std::string deep(1'000'000, '(');
  auto t = parseSexp(deep);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().Message(), "line 1, column 2: unexpected eof: the list that opens here is never closed");
  std::string balanced = deep + "x" + std::string(1'000'000, ')');
  auto ok = parseSexp(balanced);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->Root().End(), balanced.size());
}

TEST(Sexp, InvalidUtf8PassesThrough) {
  std::string text = "(p \"\xff\xfe\" \xc3\x41)";
  auto t = parseSexp(text);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Root().Arg(1), "\xff\xfe");
  EXPECT_EQ(t->Root().Arg(2), "\xc3\x41");
}

TEST(Sexp, UnwantedTopLevelListsAreCheckedButNotExpanded) {
  auto keepNet = [](std::string_view head) { return head == "net"; };
  std::string text = "(pcb (zone (pts (xy 1 2)) \"a ) \\\" (\" wo\"rd ) (net 1 \"x\") ( net 2))";
  auto t = kicad::parseSexp(text, keepNet);
  ASSERT_TRUE(t);
  std::vector<kicad::Node> kids(t->Root().Children().begin(), t->Root().Children().end());
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_TRUE(kids[1].IsList());
  EXPECT_EQ(text.substr(kids[1].Start(), kids[1].End() - kids[1].Start()), "(zone (pts (xy 1 2)) \"a ) \\\" (\" wo\"rd )");
  EXPECT_EQ(kids[1].Head(), "");  // kept as a span only
  EXPECT_EQ(kids[2].Arg(2), "x");
  EXPECT_EQ(kids[3].Arg(1), "2");

  const std::pair<std::string, std::string> bad[] = {
      {"(pcb (zone (a)", "line 1, column 6: unexpected eof: the list that opens here is never closed"},
      {"(pcb (zone \"open )))", "line 1, column 12: unterminated string"},
      {"(pcb (zone \"x\\", "line 1, column 12: unterminated string"},
      {"(pcb (zone \"a\n\") (net 1))", "line 1, column 12: unterminated string"},
      {"(pcb (zone (a)) (net 1)))\n", "line 1, column 24: unbalanced ')': the outermost list ends here, but the file goes on"},
  };
  for (const auto& [text, want] : bad) {
    auto r = kicad::parseSexp(text, keepNet);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().Message(), want) << text;
  }
}

// The parse in two halves against the parse in one: the same top-level lists in the same order, the
// same errors, and one tree whenever the cut turns out not to be at the top level.
TEST(Sexp, HalvesAgreeWithOneParse) {
  struct Case {
    std::string text;
    size_t trees;  // 0: the text does not parse
  };
  const Case cases[] = {
      {"(kicad_pcb\n\t(a 1)\n\t(b 2)\n\t(c \"x\")\n\t(d (e))\n)\n", 2},
      {"(kicad_pcb\n  (a 1)\n  (b 2)\n  (c \"x\")\n  (d (e))\n)\n", 2},  // KiCad 6's indent
      // Every line break after the middle is inside the list a: the first half parses through.
      {"(k (a\n\t(b)\n\t(c)\n\t(d)\n\t(e)))", 1},
      // The second half cannot stand alone; the errors are those of one parse.
      {"(k\n\t(a)\n\t(b)\n\t(c \"oops)\n)", 0},
      {"(k\n\t(a)\n\t(b)\n\t(c))) (d)\n", 0},
      {"(k\n\t(a)\n\t(b)\n\t(c (d)\n", 0},
      {"(k\n\t(a))\n\t(b)\n\t(c)\n\t(d))", 0},  // the root closes in the first half
      {"(k\n\t(a \"x\n\t(b)\n\t(c)\n\t(d))", 0},  // a string broken by a line in the first
  };
  auto keepAB = [](std::string_view head) { return head == "a" || head == "b"; };
  for (const Case& c : cases) {
    for (kicad::KeepTopLevel keep : {kicad::KeepTopLevel(nullptr), kicad::KeepTopLevel(keepAB)}) {
      auto one = kicad::parseSexp(c.text, keep);
      auto halves = kicad::parseSexpHalves(c.text, keep, nullptr, 0);
      ASSERT_EQ(one.has_value(), halves.has_value()) << c.text;
      if (!one) {
        EXPECT_EQ(c.trees, 0u) << c.text;
        EXPECT_EQ(halves.error().Message(), one.error().Message()) << c.text;
        continue;
      }
      EXPECT_EQ(halves->size(), c.trees) << c.text;
      std::vector<std::pair<size_t, size_t>> want, got;
      for (kicad::Node k : one->Root().Children()) want.emplace_back(k.Start(), k.End());
      for (const kicad::Tree& t : *halves) {
        for (kicad::Node k : t.Root().Children()) got.emplace_back(k.Start(), k.End());
        std::vector<kicad::Node> walked(t.Root().Children().begin(), t.Root().Children().end());
        ASSERT_EQ(t.TopLevelSize(), walked.size()) << c.text;
        for (size_t i = 0; i < walked.size(); ++i) {
          kicad::Tree::TopLevelEntry e = t.TopLevel(i);
          EXPECT_EQ(e.node.Start(), walked[i].Start()) << c.text;
          EXPECT_EQ(e.start, walked[i].Start()) << c.text;
          EXPECT_EQ(e.end, walked[i].End()) << c.text;
          EXPECT_EQ(e.elements, walked[i].Children().begin() != walked[i].Children().end()) << c.text;
        }
      }
      EXPECT_EQ(got, want) << c.text;
    }
  }
}
