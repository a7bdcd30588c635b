// The order package's files and layout, with no kicad-cli around.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/leftovers.hpp"
#include "export/csv.hpp"
#include "export/pack.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"
#include "ziptest.hpp"

namespace exporter {
namespace {

using testing::entryData;
using testing::entryNames;
using testing::readZip;
using testing::ScopedEnv;

kicad::Item item(std::vector<std::string> refs, std::string value, std::string footprint, std::string code = "") {
  kicad::Item it;
  // The count has to be read before refs is moved from on the next line.
  it.Quantity = static_cast<int>(refs.size());
  it.Designators = std::move(refs);
  it.Value = std::move(value);
  it.Footprint = std::move(footprint);
  it.LCSC = std::move(code);
  return it;
}

// The package library stays empty, so the turn of a part depends on its package name alone.
kicad::Placement placement(std::string ref, double x, double y, double rot, std::string layer, std::string pkg) {
  kicad::Placement p;
  p.Designator = std::move(ref);
  p.X = x, p.Y = y, p.Rotation = rot;
  p.Layer = std::move(layer);
  p.Package = std::move(pkg);
  return p;
}

// Every test here runs where no kicad-cli can be found.
class NoTool : public ::testing::Test {
 protected:
  // The members are built before SetUp runs, so the search path is already the empty folder here.
  // A skip in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!FindKicadCLI().empty()) GTEST_SKIP() << "kicad-cli is installed outside the search path";
  }
  testsupport::TempDir emptyBin;
  ScopedEnv path{"PATH", emptyBin.path()};
  testsupport::TempDir dir;
};

TEST(CSV, MinimalQuoting) {
  std::string out;
  // A comma, a quote, a line break or a leading space forces quotes, and inner quotes are doubled.
  // An empty field and a trailing space are written bare.
  appendCSVRecord(out, {"plain", "a,b", "say \"hi\"", " lead", "line\nbreak", "", "trail "});
  EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\" lead\",\"line\nbreak\",,trail \n");
}

TEST(CLIError, MessageNamesArgumentsFailureAndOutput) {
  // The tool's output is trimmed and put after the failure, separated by one space. The original
  // failure stays reachable as the cause.
  base::Error e = cliError({"pcb", "export", "drill"}, "\n  Error: cannot load board\n", base::Error("exit status 2"));
  EXPECT_EQ(e.Message(), "kicad-cli pcb export drill: exit status 2 Error: cannot load board");
  ASSERT_NE(e.Cause(), nullptr);
  EXPECT_EQ(e.Cause()->Message(), "exit status 2");
  // Output that is blank after trimming adds nothing, not even the separating space.
  EXPECT_EQ(cliError({"x"}, " \n", base::Error("signal: killed")).Message(), "kicad-cli x: signal: killed");
}

TEST_F(NoTool, BOMDesignWithoutPlacements) {
  std::string zip = dir.file("order.zip");
  std::vector<kicad::Item> items = {item({"C1", "C2", "C3"}, "100n", "C_0402", "C1525"), item({"R1"}, "10k, 1%", "R_0603")};
  // With no placements the positions file is left out altogether instead of being written with
  // just a header. In the BOM, a value with a comma is quoted and a missing part number leaves an
  // empty last field.
  ASSERT_TRUE(WriteOrderZip(zip, items, {}, {}, {}, {}).has_value());
  auto entries = readZip(zip);
  EXPECT_EQ(entryNames(entries), std::vector<std::string>{"bom.csv"});
  EXPECT_EQ(*entryData(entries, "bom.csv"),
            "Comment,Designator,Footprint,Quantity,LCSC Part #\n"
            "100n,\"C1,C2,C3\",C_0402,3,C1525\n"
            "\"10k, 1%\",R1,R_0603,1,\n");
  for (const auto& e : entries) EXPECT_TRUE(e.deflated) << e.name;
}

TEST_F(NoTool, PositionsWithCorrectionsOverridesAndSkips) {
  std::string zip = dir.file("order.zip");
  // Expected results: R1 on the bottom goes from 0 to 180, and Q1, a SOT-23, from 90 to 270. U1's
  // override gives 30 + 90 = 120 with neither mirroring nor the SOIC turn. R2's X rounds to zero
  // and must not be printed with a minus sign.
  std::vector<kicad::Placement> ps = {
      placement("R1", 10, -5.25, 0, "bottom", "R_0603"),
      placement("Q1", 1.23456, 2, 90, "top", "SOT-23"),
      placement("U1", 0, 0, 30, "bottom", "SOIC-8"),
      placement("U2", 3, 4, 0, "top", "SOIC-8"),
      placement("R2", -0.00001, 7.5, 45.5, "top", "R_0603"),
      placement("TP1", 5, 5, 0, "top", "TestPoint_Pad_1.0x1.0mm"),
      // Sums leave noise in the last bits of such angles; none of it may reach the file.
      placement("C1", 1, 1, 0.00001, "bottom", "C_0402"),
      placement("C2", 1, 1, 89.99999 + 1e-13, "top", "C_0402"),
  };
  // Index 5 is TP1, so a row added above it in the list has to shift this index too.
  ps[5].ExcludePos = true;  // the board leaves it out of position files
  // U2 is skipped and U1 is turned by 90. No board is named, so the coordinates are written as
  // given and R1 keeps its Y of -5.25.
  ASSERT_TRUE(WriteOrderZip(zip, {item({"R1"}, "1k", "R_0603")}, ps, {"U2"}, {}, {{"U1", 90}}).has_value());
  auto entries = readZip(zip);
  EXPECT_EQ(entryNames(entries), (std::vector<std::string>{"bom.csv", "positions.csv"}));
  EXPECT_EQ(*entryData(entries, "positions.csv"),
            "Designator,Mid X,Mid Y,Layer,Rotation\n"
            "R1,10.0000,-5.2500,Bottom,180\n"
            "Q1,1.2346,2.0000,Top,270\n"
            "U1,0.0000,0.0000,Bottom,120\n"
            "R2,0.0000,7.5000,Top,45.5\n"
            "C1,1.0000,1.0000,Bottom,179.99999\n"
            "C2,1.0000,1.0000,Top,89.99999\n");
}

// A board's placements leave in KiCad's position-file frame: Y up from the origin, bottom X as is.
TEST_F(NoTool, BoardPlacementsLeaveInThePositionFileFrame) {
  std::string zip = dir.file("order.zip");
  std::string board = dir.write("b.kicad_pcb", "(kicad_pcb)");
  std::vector<kicad::Placement> ps = {placement("R1", 110, 95.5, 0, "top", "R_0603"),
                                      placement("R2", 120, 80, 0, "bottom", "R_0603")};
  // Naming a board switches to its frame even without a tool: X minus the origin's X, and the
  // origin's Y minus Y. R1 at (110, 95.5) becomes (10, 4.5) from the origin (100, 100) and (110,
  // -95.5) from the default one. R2 shows that X is not mirrored on the bottom: 120 - 100 = 20.
  for (const kicad::PositionOrigin& origin : {kicad::PositionOrigin{}, kicad::PositionOrigin{{100, 100}, true}}) {
    ASSERT_TRUE(WriteOrderZip(zip, {item({"R1"}, "1k", "R_0603")}, ps, {}, {board, origin}, {}).has_value());
    // Both rounds write to the same path, so the second also replaces the first order.
    EXPECT_EQ(*entryData(readZip(zip), "positions.csv"),
              origin.Aux ? "Designator,Mid X,Mid Y,Layer,Rotation\n"
                           "R1,10.0000,4.5000,Top,0\n"
                           "R2,20.0000,20.0000,Bottom,180\n"
                         : "Designator,Mid X,Mid Y,Layer,Rotation\n"
                           "R1,110.0000,-95.5000,Top,0\n"
                           "R2,120.0000,-80.0000,Bottom,180\n");
  }
}

TEST_F(NoTool, ReplacesAnExistingFileAndKeepsUsualPermissions) {
  std::string zip = dir.write("order.zip", "old content that is not a zip");
  // 0640 is neither the 0600 of a private temporary file nor the 0644 a new file gets under the
  // common umask, so finding it afterwards means that the old file's mode was carried over.
  ASSERT_EQ(::chmod(zip.c_str(), 0640), 0);
  ASSERT_TRUE(WriteOrderZip(zip, {item({"R1"}, "1k", "R_0603")}, {}, {}, {}, {}).has_value());
  EXPECT_EQ(entryNames(readZip(zip)), std::vector<std::string>{"bom.csv"});
  struct stat st {};
  ASSERT_EQ(::stat(zip.c_str(), &st), 0);
  // The mask removes the file type bits, which stat returns in the same field.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NoTool, BadOutputPathsFailWithTheSystemMessageAndWriteNothing) {
  std::string locked = dir.path() + "/locked";
  // Mode 0555 lets the folder be entered and listed, but no file can be created in it.
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  // A missing parent folder, a folder in place of the file, and a parent without write permission.
  // Each message has to name the path the user chose, not a temporary one.
  const Case cases[] = {
      {dir.file("missing/order.zip"), "no such file or directory"},
      {dir.path(), "is a directory"},
      {locked + "/order.zip", "permission denied"},
  };
  for (const Case& c : cases) {
    if (::geteuid() == 0 && c.reason == "permission denied") continue;  // root writes anywhere
    auto st = WriteOrderZip(c.path, {item({"R1"}, "1k", "R_0603")}, {}, {}, {}, {});
    ASSERT_FALSE(st.has_value()) << c.path;
    EXPECT_EQ(st.error().Message(), "open " + c.path + ": " + c.reason);
  }
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  // The single entry is the locked folder itself, so no temporary file was left beside the refused
  // paths.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
}  // namespace exporter

// An export killed half-way leaves its Gerber folder in the temporary directory; the next start
// removes it, and leaves the folders of exports still running.
TEST(Leftovers, FoldersOfKilledExportsAreRemovedAndLiveOnesKept) {
  testsupport::TempDir tmp;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  // A real child is needed because the folder's name carries the id of the process that made it.
  // Once the child is gone, that id marks the folder as abandoned.
  pid_t child = ::fork();
  // The child ends with _exit, so no destructor or exit handler copied from the parent runs in it.
  if (child == 0) {
    std::string p = base::OwnedPattern(base::TempDir(), "taldrun-gbr");
    // mkdtemp replaces the placeholder characters inside p, so p holds the real folder name from
    // here on.
    bool made = ::mkdtemp(p.data()) != nullptr;
    if (made) {
      std::FILE* f = std::fopen((p + "/board-F_Cu.gbr").c_str(), "w");
      made = f != nullptr;
      if (f) std::fclose(f);
    }
    ::_exit(made ? 0 : 1);
  }
  // The child must be waited for before cleaning up: until then its process id still exists, even
  // though it has ended.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(status, 0);
  // The test's parent process is alive, so a folder with its id stands for an export still
  // running.
  tmp.write("taldrun-gbr" + std::to_string(::getppid()) + "-abcdef/x.gbr", "G04*");
  // This name has the prefix but no process id, so it must not be taken for an export's folder.
  tmp.write("taldrun-gbrXYZ/keep", "");
  exporter::ClearLeftovers();
  ::unsetenv("TMPDIR");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The child's folder is gone although it held a file, so removal includes the contents.
  EXPECT_EQ(names, (std::vector<std::string>{"taldrun-gbr" + std::to_string(::getppid()) + "-abcdef", "taldrun-gbrXYZ"}));
}

namespace exporter {
namespace {

// Sorted so that results compare directly with a list. Names starting with a dot are included,
// which matters because the exports' temporary files are such names.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An export killed while the zip library writes the package: a child makes its temporary file
// beside the order as an export does, and the library stays inside its final write, reading an
// entry from a pipe nobody opens, until the child is killed. `dead` receives the child's id.
void killExportInsideTheZipLibrary(const std::string& dir, pid_t& dead) {
  // Opening a pipe for reading blocks until somebody opens it for writing. That holds the library
  // in the middle of its work for as long as the test needs.
  const std::string fifo = dir + "/entry";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  pid_t child = ::fork();
  if (child == 0) {
    std::string tmp = base::OwnedPattern(dir, ".taldrun-order-", ".tmp");
    // The 4 is the length of ".tmp", which mkstemps leaves in place while filling in the
    // characters before it.
    int fd = ::mkstemps(tmp.data(), 4);
    if (fd < 0) ::_exit(1);
    ::close(fd);
    int err = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_source_t* src = z ? zip_source_file(z, fifo.c_str(), 0, 0) : nullptr;
    if (!src || zip_file_add(z, "bom.csv", src, 0) < 0) ::_exit(1);
    // The library reads the entry only now, having started a temporary file of its own, and blocks
    // on the pipe. Coming back from this call would mean the trap had failed, hence the failure
    // exit after it.
    zip_close(z);
    ::_exit(1);
  }
  // The child's own temporary file and then the library's appear; wait for both.
  const std::string mine = ".taldrun-order-" + std::to_string(child) + "-";
  // The library's file name extends the child's, so one prefix with the child's id finds both.
  auto childFiles = [&] {
    auto names = namesIn(dir);
    return std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(mine); });
  };
  // The limit keeps the test from hanging if the second file does not appear; the count check
  // below then reports it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (childFiles() < 2 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Set before the check, since a failing ASSERT returns from this function at once.
  dead = child;
  ASSERT_EQ(childFiles(), 2) << "the zip library made no temporary file of its own";
  // The pipe belongs to the trap and not to the export, and would otherwise show up in the
  // caller's exact listing.
  std::filesystem::remove(fifo);
}

TEST(Leftovers, TheNextExportRemovesWhatTheZipLibraryOfAKilledExportLeft) {
  testsupport::TempDir dir;
  pid_t dead = 0;
  killExportInsideTheZipLibrary(dir.path(), dead);
  // A failed ASSERT in the helper ends only the helper, so the test has to stop itself.
  if (HasFatalFailure()) return;
  // The library's copy in an export still running (the test's parent), and names of other forms.
  const std::string killed = ".taldrun-order-" + std::to_string(dead) + "-abcdef";
  // The first name has the right form but a living owner. The others carry the dead child's id, so
  // only their form protects them: the library's ending is a dot and six characters, and these
  // have seven, no dot, or nothing after the dot.
  const std::vector<std::string> kept = {".taldrun-order-" + std::to_string(::getppid()) + "-abcdef.tmp.Xy12z3",
                                         killed + ".tmp.toolong", killed + ".tmpXy12z3", killed + ".tmp."};
  for (const std::string& name : kept) dir.write(name, "");
  // No separate cleaning call is made: writing an order clears the folder it writes to, and both
  // of the child's files must be gone afterwards.
  ASSERT_TRUE(WriteOrderZip(dir.file("order.zip"), {item({"R1"}, "1k", "R_0603")}, {}, {}, {}, {}).has_value());
  std::vector<std::string> want = kept;
  want.push_back("order.zip");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(namesIn(dir.path()), want);
}

}  // namespace
}  // namespace exporter
