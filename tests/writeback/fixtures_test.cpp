// Random write-backs into copies of every real board: what was asked reads back, nothing else moves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/pcb.hpp"
#include "kicad/sexp.hpp"
#include "kicad/write.hpp"
#include "support/compare.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

namespace fs = std::filesystem;

// The board with every element the write-back may change cut out, each together with the blanks
// before it: attribute lists and part-code and override properties of footprints. Two boards with
// equal skeletons differ only inside the spans the write-back owns.
std::string skeleton(const std::string& text) {
  // An unparsable board has already failed the expectation when the empty string is returned, so
  // two broken boards comparing equal cannot pass unnoticed.
  auto tree = parseSexp(text);
  EXPECT_TRUE(tree.has_value());
  if (!tree) return {};
  std::string out;
  size_t cursor = 0;
  // Copies the text between the previous cut and this node, then jumps past the node, so nodes
  // must arrive in file order. Stepping back over blanks drops the indentation an inserted element
  // brings with it: "(layer x) (attr smd) (at 0 0)" becomes "(layer x) (at 0 0)". The step back
  // stops at the cursor, so nothing already cut is copied again.
  auto cut = [&](Node n) {
    size_t at = n.Start();
    while (at > cursor && base::IsSpace(text[at - 1])) --at;
    out.append(text, cursor, at - cursor);
    cursor = n.End();
  };
  for (Node fp : tree->Root().Children()) {
    if (fp.Head() != "footprint" && fp.Head() != "module") continue;
    for (Node k : fp.Children()) {
      // Lowercased so that part-code properties match in any spelling, such as "LCSC Part"; the
      // rotation property is compared in its exact case instead.
      std::string name = base::ToLower(k.Arg(1));
      bool owned = k.Head() == "attr" ||
                   (k.Head() == "property" && (name.find("lcsc") != std::string::npos ||
                                               name.find("jlc") != std::string::npos || k.Arg(1) == "taldrun_rot"));
      if (owned) cut(k);
    }
  }
  out.append(text, cursor);
  return out;
}

// Line feeds without a carriage return before them.
size_t loneLineFeeds(const std::string& text) {
  size_t n = 0;
  // Each comparison adds 0 or 1, and a line feed at index 0 counts as lone: "a\r\nb\n" gives 1.
  for (size_t i = 0; i < text.size(); ++i) n += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
  return n;
}

// The three things a write-back can change on a footprint, used both as the expected model and as
// what was read back.
struct State {
  std::string code;
  bool excluded = false;
  // Empty means no override at all, which is a different state from an override of 0 degrees.
  std::optional<int> rot;
  bool operator==(const State&) const = default;
};

std::string describe(const State& s) {
  std::string out = "code \"" + s.code + "\", " + (s.excluded ? "excluded" : "included") + ", rotation override ";
  return out + (s.rot ? std::to_string(*s.rot) : "none");
}

// The first designator whose state read back differs from the one asked for, or success.
::testing::AssertionResult sameStates(const std::vector<std::string>& refs, const std::map<std::string, State>& want,
                                      const std::map<std::string, State>& got) {
  for (const std::string& ref : refs) {
    // Dereferenced below without a check, so every entry of refs must be a key of want; the caller
    // takes refs from that map's own keys.
    auto w = want.find(ref);
    auto g = got.find(ref);
    if (g == got.end()) return ::testing::AssertionFailure() << ref << " is gone from the board read back";
    if (!(w->second == g->second)) {
      return ::testing::AssertionFailure() << ref << " reads back wrong:\n  want " << describe(w->second) << "\n  got  "
                                           << describe(g->second);
    }
  }
  return ::testing::AssertionSuccess();
}

std::map<std::string, State> statesOf(const Project& p) {
  std::map<std::string, State> out;
  for (const Component& c : p.Components) {
    State s{c.LCSC, c.ExcludeBOM, c.HasRotOverride ? std::optional<int>(c.RotOverride) : std::nullopt};
    // A designator used by several footprints keeps the first one's state.
    out.try_emplace(c.Ref, s);
  }
  return out;
}

std::string randomCode(std::mt19937& rng) {
  // Quotes, backslashes and spaces are included so that codes need escaping in the board file and
  // must survive the round trip.
  static const std::string alphabet = "C0123456789\"\\ _-#xyz";
  std::uniform_int_distribution<size_t> len(1, 12), pick(0, alphabet.size() - 1);
  std::string s = "C";
  // Appends 1 to 12 characters to the leading C, so a code is never empty and has 2 to 13
  // characters.
  for (size_t n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
  return s;
}

// A designator missing from a map asks for no change of that kind.
struct Request {
  CodeMap codes;
  ExclusionMap exclusions;
  RotationMap rotations;
};

Request randomRequest(std::mt19937& rng, const std::vector<std::string>& refs, const std::map<std::string, State>& now) {
  Request r;
  std::bernoulli_distribution often(0.3), half(0.5);
  std::uniform_int_distribution<int> angle(-360, 360);
  for (const std::string& ref : refs) {
    // About 30% of designators get a code request. One that already has a code is asked for the
    // same code again half the time, which exercises requests that change nothing; one without a
    // code gets a new one.
    if (often(rng)) r.codes[ref] = half(rng) || now.at(ref).code.empty() ? randomCode(rng) : now.at(ref).code;
    if (often(rng)) r.exclusions[ref] = half(rng);
    // An entry holding nullopt asks for the override to be cleared, unlike having no entry.
    if (often(rng)) r.rotations[ref] = half(rng) ? std::optional<int>(angle(rng)) : std::nullopt;
  }
  return r;
}

class FixtureBoards : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureBoards, RandomWriteBacksReadBackExactly) {
  REQUIRE_FIXTURES();
  std::string source = testsupport::BoardOf(GetParam());
  ASSERT_FALSE(source.empty());
  testsupport::TempDir dir;
  std::string board = dir.file(base::BaseName(source));
  fs::copy_file(source, board);
  // A distinct mode set up front lets the check after each write show that the permissions were
  // carried over.
  ASSERT_EQ(::chmod(board.c_str(), 0640), 0);

  auto first = LoadProject(board);
  ASSERT_TRUE(first.has_value()) << first.error().Message();
  std::map<std::string, State> state = statesOf(*first);
  std::vector<std::string> refs;
  for (const auto& [ref, s] : state) refs.push_back(ref);
  // Refs shared by several footprints start out alike only if the board says so; leave them out.
  std::map<std::string, int> uses;
  for (const Component& c : first->Components) ++uses[c.Ref];
  std::erase_if(refs, [&](const std::string& r) { return uses[r] > 1; });

  // The seed is fixed per designator count, so a failing board fails the same way on every run.
  std::mt19937 rng(20240611u + static_cast<unsigned>(refs.size()));
  int changes = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Requests build on the state left by earlier rounds, so later rounds also replace and clear
    // what earlier ones wrote.
    Request req = randomRequest(rng, refs, state);
    std::string before = base::ReadFile(board).value();

    auto res = WriteBack(board, req.codes, req.exclusions, req.rotations);
    ASSERT_TRUE(res.has_value()) << res.error().Message();

    std::string after = base::ReadFile(board).value();
    auto reread = parseProject(after, board);
    ASSERT_TRUE(reread.has_value()) << reread.error().Message();
    // Brings the model up to date with the request; designators not asked about keep their old
    // state and are compared too, which catches stray changes.
    for (const auto& [key, code] : req.codes) state[key.Ref].code = code;
    for (const auto& [key, excluded] : req.exclusions) state[key.Ref].excluded = excluded;
    for (const auto& [key, rot] : req.rotations) state[key.Ref].rot = rot;
    // The first difference ends the case: later rounds would only repeat it, and a whole board in
    // a failure message is unreadable.
    ASSERT_TRUE(sameStates(refs, state, statesOf(*reread)));
    ASSERT_TRUE(testsupport::SameText(skeleton(before), skeleton(after)));
    if (loneLineFeeds(before) == 0) {
      EXPECT_EQ(loneLineFeeds(after), 0u) << "a file with CR LF line ends keeps them";
    }
    int counted = res->CodesUpdated + res->CodesInserted + res->Excluded + res->Included + res->RotSet + res->RotCleared;
    changes += counted;
    // Holds in both directions: the bytes stay the same exactly when every counter is zero.
    EXPECT_EQ(after == before, counted == 0);

    struct stat st {};
    ASSERT_EQ(::stat(board.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The board is the only entry left in the directory, so no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // Repeating the request must change nothing and not even touch the file: a replacement would
    // show in the inode, a rewrite in place in the modification time.
    auto again = WriteBack(board, req.codes, req.exclusions, req.rotations);
    ASSERT_TRUE(again.has_value()) << again.error().Message();
    EXPECT_EQ(*again, WriteResult{});
    struct stat st2 {};
    ASSERT_EQ(::stat(board.c_str(), &st2), 0);
    EXPECT_EQ(st2.st_ino, st.st_ino);
    EXPECT_EQ(st2.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(st2.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
  }
  // Guards against a run in which no request changed anything and the checks above proved little.
  EXPECT_GT(changes, 0);
}

INSTANTIATE_TEST_SUITE_P(Real, FixtureBoards, ::testing::ValuesIn(testsupport::KicadProjects()),
                         [](const auto& info) { return testsupport::CaseName(info.param); });
// Without this, GoogleTest reports a failure when the project list is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureBoards);

}  // namespace
}  // namespace kicad
