// A failed write-back leaves the board byte for byte as it was, and no temporary file beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/leftovers.hpp"
#include "base/paths.hpp"
#include "kicad/write.hpp"
#include "support/compare.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

namespace fs = std::filesystem;

const std::string kBoard =
    "(kicad_pcb (version 20221018)\n"
    "\t(footprint \"R_0603\" (layer \"F.Cu\")\n"
    "\t\t(property \"Reference\" \"R1\")\n"
    "\t\t(property \"Value\" \"10k\")\n"
    "\t\t(attr smd)\n"
    "\t)\n"
    ")\n";

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Root passes every permission check, so root runs the write as an ordinary user for a moment.
class AsUnprivileged {
 public:
  AsUnprivileged() {
    if (::geteuid() == 0) switched_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
  }
  ~AsUnprivileged() {
    if (switched_) {
      (void)::seteuid(0);
      (void)::setegid(0);
    }
  }
  // False when the permission checks cannot be made to apply.
  bool Effective() const { return ::geteuid() != 0; }

 private:
  bool switched_ = false;
};

// A folder others may enter, as the unprivileged user must, holding the board.
struct OpenFolder {
  testsupport::TempDir tmp;
  std::string dir, board;
  explicit OpenFolder(mode_t dirMode, mode_t boardMode = 0644) {
    ::chmod(tmp.path().c_str(), 0755);
    dir = tmp.file("board");
    fs::create_directory(dir);
    board = dir + "/b.kicad_pcb";
    FILE* f = std::fopen(board.c_str(), "wb");
    std::fwrite(kBoard.data(), 1, kBoard.size(), f);
    std::fclose(f);
    ::chmod(board.c_str(), boardMode);
    ::chmod(dir.c_str(), dirMode);
  }
  ~OpenFolder() { ::chmod(dir.c_str(), 0755); }
};

void expectUntouched(const std::string& dir, const std::string& board) {
  ASSERT_TRUE(testsupport::SameText(kBoard, base::ReadFile(board).value()));
  EXPECT_EQ(entries(dir), std::vector<std::string>{base::BaseName(board)});
}

TEST(WriteBackFailure, UnwritableFolder) {
  OpenFolder f(0555, 0666);  // the board itself may be written; its folder may not
  base::Result<WriteResult> res;
  {
    AsUnprivileged user;
    if (!user.Effective()) GTEST_SKIP() << "cannot drop root privileges here";
    res = WriteBack(f.board, {{"R1", "C1"}}, {}, {});
  }
  ASSERT_FALSE(res.has_value());
  EXPECT_EQ(res.error().Message(), "createtemp " + f.dir + "/.taldrun-*.tmp: permission denied");
  expectUntouched(f.dir, f.board);
}

// In a sticky folder only a file's owner may rename over it, so the final rename is refused.
TEST(WriteBackFailure, RenameRefused) {
  OpenFolder f(01777, 0666);
  base::Result<WriteResult> res;
  {
    AsUnprivileged user;
    if (!user.Effective()) GTEST_SKIP() << "needs root to own the board while another user writes";
    res = WriteBack(f.board, {{"R1", "C1"}}, {}, {});
  }
  ASSERT_FALSE(res.has_value());
  EXPECT_TRUE(res.error().Message().starts_with("rename " + f.dir + "/.taldrun-")) << res.error().Message();
  EXPECT_TRUE(res.error().Message().ends_with(".tmp " + f.board + ": operation not permitted")) << res.error().Message();
  expectUntouched(f.dir, f.board);
}

TEST(WriteBackFailure, RenameOverAFolderFails) {
  testsupport::TempDir dir;
  std::string target = dir.file("occupied");
  fs::create_directory(target);
  dir.write("occupied/keep", "x");
  auto st = WriteFileAtomic(target, "new content");
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().Message().starts_with("rename ")) << st.error().Message();
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"occupied"});
  EXPECT_EQ(entries(target), std::vector<std::string>{"keep"});
}

TEST(WriteBackFailure, WriteFailsPartWay) {
  testsupport::TempDir dir;
  std::string board = dir.write("b.kicad_pcb", kBoard);
  // A file size limit makes the write fail like a full disk.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto res = WriteBack(board, {{"R1", "C1"}}, {}, {});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(res.has_value());
  EXPECT_TRUE(res.error().Message().starts_with("write " + dir.path() + "/.taldrun-")) << res.error().Message();
  EXPECT_TRUE(res.error().Message().ends_with(": file too large")) << res.error().Message();
  expectUntouched(dir.path(), board);
}

// Removing the override line glues a stray word to the string after it, and that string's
// quote then opens a string that runs over the line break.
TEST(WriteBackFailure, EditThatWouldCorruptTheBoard) {
  const std::string original =
      "(kicad_pcb\n"
      "\t(footprint \"R_0603\" (layer \"F.Cu\")\n"
      "\t\t(property \"Reference\" \"R1\")\n"
      "\t\t(property \"Value\" \"10k\") stray\n"
      "\t\t(property \"taldrun_rot\" \"90\")\"((\"\n"
      "\t)\n"
      ")\n";
  testsupport::TempDir dir;
  std::string board = dir.write("b.kicad_pcb", original);
  auto res = WriteBack(board, {}, {}, {{"R1", std::nullopt}});
  ASSERT_FALSE(res.has_value());
  EXPECT_EQ(res.error().Message(), "edit would corrupt the pcb, aborting: line 4, column 36: unterminated string");
  ASSERT_TRUE(testsupport::SameText(original, base::ReadFile(board).value()));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"b.kicad_pcb"});
}

TEST(WriteBackFailure, UnreadableOrUnparseableBoard) {
  testsupport::TempDir dir;
  auto missing = WriteBack(dir.file("none.kicad_pcb"), {{"R1", "C1"}}, {}, {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "open " + dir.file("none.kicad_pcb") + ": no such file or directory");

  const std::string cut = kBoard.substr(0, kBoard.size() - 3);
  std::string board = dir.write("b.kicad_pcb", cut);
  auto broken = WriteBack(board, {{"R1", "C1"}}, {}, {});
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().Message().starts_with("parse pcb: b.kicad_pcb: line ")) << broken.error().Message();
  ASSERT_TRUE(testsupport::SameText(cut, base::ReadFile(board).value()));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"b.kicad_pcb"});
}

TEST(ApplyEdits, RefusesWhatWouldChangeTheStructure) {
  auto overlapping = applyEdits("(a b c)", {{1, 4, "x"}, {3, 5, "y"}}, 3);
  ASSERT_FALSE(overlapping.has_value());
  EXPECT_TRUE(overlapping.error().Message().starts_with("edit would corrupt the pcb, aborting: "))
      << overlapping.error().Message();

  // Balanced, but the two lists became one.
  auto swallowing = applyEdits("(r (f x) (g y))", {{3, 3, "("}, {14, 14, ")"}}, 3);
  ASSERT_FALSE(swallowing.has_value());
  EXPECT_EQ(swallowing.error().Message(), "edit would corrupt the pcb, aborting: 2 top-level elements instead of 3");

  EXPECT_EQ(applyEdits("(a b c)", {{5, 6, "z"}, {1, 2, "x"}, {3, 4, "(y)"}}, 3).value_or(""), "(x (y) z)");
}

}  // namespace
}  // namespace kicad

namespace kicad {
namespace {

// What a save killed half-way leaves: a child process makes its temporary file beside the board
// the way a save does, and dies without removing it.
std::string leftoverOfKilledSave(const std::string& dir) {
  pid_t child = ::fork();
  if (child == 0) {
    std::string p = base::OwnedPattern(dir, ".taldrun-", ".tmp");
    int fd = ::mkstemps(p.data(), 4);
    if (fd >= 0) (void)::write(fd, "(kicad_pcb", 10);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  for (const std::string& name : entries(dir))
    if (name.starts_with(".taldrun-" + std::to_string(child) + "-")) return name;
  ADD_FAILURE() << "the child left no temporary file";
  return "";
}

TEST(WriteBackLeftovers, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse) {
  testsupport::TempDir dir;
  std::string board = dir.write("b.kicad_pcb", kBoard);
  std::string dead = leftoverOfKilledSave(dir.path());
  // A save of a run still going (the test's parent process), and names of other forms.
  std::string live = ".taldrun-" + std::to_string(::getppid()) + "-abcdef.tmp";
  for (const std::string& name : {live, std::string(".taldrun-abcdef.tmp"), std::string(".taldrun-x-abcdef.tmp")})
    dir.write(name, "");
  std::vector<std::string> before = entries(dir.path());
  ASSERT_TRUE(!dead.empty() && std::find(before.begin(), before.end(), dead) != before.end());

  auto res = WriteBack(board, {{"R1", "C1"}}, {}, {});
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->CodesInserted, 1);
  std::vector<std::string> want{".taldrun-abcdef.tmp", live, ".taldrun-x-abcdef.tmp", "b.kicad_pcb"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(dir.path()), want);
}

}  // namespace
}  // namespace kicad
