// The 3D render: image names, kicad-cli's arguments, the private image folder, renders made once
// per board version, and renders that fail or are cut short leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "export/render3d.hpp"
#include "support/fixtures.hpp"
#include "ziptest.hpp"

namespace exporter {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

TEST(Render3D, ImageNames) {
  // The name joins the board's file name, its modification time in nanoseconds and the side, so a
  // saved board gets a new image name. Only the exact lower-case extension is removed, as the
  // second case shows.
  EXPECT_EQ(renderName("/boards/amp.kicad_pcb", 1700000000123456789LL, "iso"), "amp-1700000000123456789-iso.png");
  EXPECT_EQ(renderName("/boards/amp.KICAD_PCB", 5, "top"), "amp.KICAD_PCB-5-top.png");
}

TEST(Render3D, ArgumentsPerSide) {
  // The part shared by all sides. The output follows -o, and the board path comes last, after the
  // options for the side.
  const std::string common = "pcb render --quality high --width 1600 --height 1200 --background opaque -o img.png ";
  EXPECT_EQ(base::Join(renderArgs("img.png", "top", "b.kicad_pcb"), " "), common + "--side top b.kicad_pcb");
  EXPECT_EQ(base::Join(renderArgs("img.png", "bottom", "b.kicad_pcb"), " "), common + "--side bottom b.kicad_pcb");
  // The angled view is made with a rotation and perspective in place of a --side option.
  EXPECT_EQ(base::Join(renderArgs("img.png", "iso", "b.kicad_pcb"), " "),
            common + "--rotate -30,0,25 --perspective b.kicad_pcb");
}

class RenderRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    board = work.write("amp.kicad_pcb", "(kicad_pcb)");
    // The default tool finds the path after -o and writes a tiny image there. The search path
    // holds only the tool's own folder, so the script has to get by with what the shell has built
    // in.
    tool(R"(out=""; while [ $# -gt 0 ]; do [ "$1" = -o ] && out="$2"; shift; done; printf PNG > "$out")");
  }
  // A stand-in kicad-cli running `body`, each run counted.
  void tool(const std::string& body) {
    // The run is recorded before the body, so runs that crash or write nothing count too.
    // Installing another body replaces the script but keeps the count.
    std::string path = bin.write("kicad-cli", "#!/bin/sh\necho run >> " + bin.file("runs") + "\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
  // Each run adds a line, and splitting leaves an empty piece after the last newline, hence the
  // minus one: "run\n" gives two pieces and so 1, and a missing file gives one empty piece and so
  // 0.
  int runs() const { return static_cast<int>(base::Split(base::ReadFile(bin.file("runs")).value_or(""), '\n').size()) - 1; }
  std::string renderFolder() const { return cache.path() + "/taldrun/render"; }

  testsupport::TempDir bin, cache, tmp, work;
  ScopedEnv path{"PATH", bin.path()};
  ScopedEnv cacheHome{"XDG_CACHE_HOME", cache.path()};
  ScopedEnv tmpdir{"TMPDIR", tmp.path()};
  std::string board;
};

TEST_F(RenderRuns, OncePerBoardVersionInAPrivateFolder) {
  auto first = RenderBoard(board, "top");
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_EQ(base::DirName(*first), renderFolder());
  EXPECT_TRUE(base::BaseName(*first).starts_with("amp-"));
  struct stat st {};
  ASSERT_EQ(::stat(renderFolder().c_str(), &st), 0);
  // Only the owner may enter the folder, whatever the umask of the process.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto again = RenderBoard(board, "top");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  // The second call returned the image already there without starting the tool.
  EXPECT_EQ(runs(), 1);

  // A new version of the board (saved since) is rendered anew.
  fs::last_write_time(board, fs::last_write_time(board) + std::chrono::seconds(2));
  // The two-second step above keeps the times apart even on a file system with coarse timestamps.
  auto saved = RenderBoard(board, "top");
  ASSERT_TRUE(saved);
  EXPECT_NE(*saved, *first);
  EXPECT_EQ(runs(), 2);
}

TEST_F(RenderRuns, NothingIsReadFromOrWrittenIntoTheSharedTemporaryFolder) {
  // Another user planted the folder and an image where a shared temporary folder would hold them.
  fs::create_directories(tmp.path() + "/taldrun-render");
  struct stat st {};
  ::stat(board.c_str(), &st);
  // Built to the nanosecond so that the planted link has exactly the name an image of this board
  // version gets.
  long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  std::string planted = tmp.path() + "/taldrun-render/" + renderName(board, mtime, "top");
  testsupport::TempDir other;
  other.write("planted.png", "not ours");
  // The link leads to a third folder, so writing through it would change planted.png, which is
  // checked at the end.
  fs::create_symlink(other.file("planted.png"), planted);

  auto image = RenderBoard(board, "top");
  ASSERT_TRUE(image) << image.error().Message();
  EXPECT_NE(*image, planted);
  // One run shows that the planted image was not accepted as a finished render.
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(base::ReadFile(other.file("planted.png")).value_or(""), "not ours");
}

TEST_F(RenderRuns, ALinkOrAForeignFolderInPlaceOfTheImageFolderIsRefused) {
  testsupport::TempDir elsewhere;
  fs::create_directories(cache.path() + "/taldrun");
  // Only the last folder of the path is a link; its parent is a real one. Following the link would
  // put images into the other folder, which must stay empty.
  fs::create_directory_symlink(elsewhere.path(), renderFolder());
  auto image = RenderBoard(board, "top");
  ASSERT_FALSE(image);
  EXPECT_NE(image.error().Message().find("is not a private folder of yours"), std::string::npos)
      << image.error().Message();
  EXPECT_EQ(runs(), 0) << "the tool was never run";
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(RenderRuns, AnOpenFolderOfOursIsMadePrivate) {
  fs::create_directories(renderFolder());
  ::chmod(renderFolder().c_str(), 0755);
  // A real folder of the same user that is merely too open is tightened and used, unlike the link
  // above, which is refused.
  ASSERT_TRUE(RenderBoard(board, "iso"));
  struct stat st {};
  ::stat(renderFolder().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RenderRuns, ARenderCutShortLeavesNoImageAndIsRunAgain) {
  // Half an image written, then the tool dies.
  tool(R"(out=""; while [ $# -gt 0 ]; do [ "$1" = -o ] && out="$2"; shift; done; printf PN > "$out"; echo "3D viewer crashed"; kill -9 $$)");
  // The tool dies by a signal after writing part of the file. What it printed before that must
  // still reach the message.
  auto cut = RenderBoard(board, "top");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().Message().starts_with("render: ")) << cut.error().Message();
  EXPECT_NE(cut.error().Message().find("3D viewer crashed"), std::string::npos) << cut.error().Message();
  // A partial image left under the final name would be returned as finished by the next call.
  EXPECT_TRUE(fs::is_empty(renderFolder())) << "neither the image nor its temporary file is left";

  // Calling SetUp by hand writes the board again and puts the default tool back in place of the
  // crashing one.
  SetUp();  // a working tool again
  auto whole = RenderBoard(board, "top");
  ASSERT_TRUE(whole) << whole.error().Message();
  EXPECT_EQ(base::ReadFile(*whole).value_or(""), "PNG");
}

TEST_F(RenderRuns, ToolThatWritesNothingOrIsMissing) {
  // A successful exit status is not enough: without an image the render counts as failed.
  tool("exit 0");
  auto none = RenderBoard(board, "top");
  ASSERT_FALSE(none);
  EXPECT_TRUE(fs::is_empty(renderFolder()));

  // Points the search path at the folder holding just the board. The guard lives until the end of
  // the test and hides the fixture's path, so the skip below comes after the first half has been
  // checked.
  ScopedEnv empty("PATH", work.path());
  if (!FindKicadCLI().empty()) GTEST_SKIP() << "kicad-cli is installed outside the search path";
  auto missing = RenderBoard(board, "top");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "kicad-cli not found");
}

}  // namespace
}  // namespace exporter
