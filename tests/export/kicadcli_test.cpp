// Order packages from real boards without kicad-cli, and with a stand-in kicad-cli on the search path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "kicad/design.hpp"
#include "kicad/kicad.hpp"
#include "support/fixtures.hpp"
#include "ziptest.hpp"

namespace exporter {
namespace {

namespace fs = std::filesystem;
using testing::entryData;
using testing::entryNames;
using testing::readZip;
using testing::ScopedEnv;

// Names come in whatever order the directory iterator yields, so a caller that compares them with
// a list has to sort first. Hidden files are included, so a forgotten dot file also makes an
// emptiness check fail.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// The assembler's published zero-angle differences of package families, written out here so the
// expectation does not come from the code under test. SOD diodes need no turn: the vendor's pads
// put their cathode on the same side as the board's footprints do.
double publishedOffset(const kicad::Placement& p) {
  // The prefixes are lower case because the package name is lowered before the comparison. They
  // must match at the very start, so "tssop-20" is not caught by "ssop-", and the order of the
  // rows does not matter.
  static const std::pair<const char*, double> families[] = {
      {"sot-223", 180}, {"sot-23", 180}, {"sot-89", 180}, {"sot-143", 180}, {"sot-353", 180}, {"sot-363", 180},
      {"d_sod-123", 0}, {"d_sod-323", 0}, {"d_sod-523", 0}, {"soic-", 270}, {"ssop-", 270}, {"tssop-", 270},
      {"htssop-", 270}, {"msop-", 270}, {"vssop-", 270}, {"tsop-", 270}};
  std::string lib = base::ToLower(p.PackageLib), pkg = base::ToLower(p.Package);
  // The library is looked at before the package family, so it wins: a SOIC-8 from "JLCPCB_parts"
  // contains "jlc" and gets 0, while the same package from another library gets 270.
  for (const char* vendor : {"easyeda", "jlc", "lcsc"})
    if (lib.find(vendor) != std::string::npos) return 0;
  for (const auto& [prefix, offset] : families)
    if (pkg.starts_with(prefix)) return offset;
  // Families outside the table, such as plain resistors and capacitors, are expected to need no
  // turn.
  return 0;
}

// Degrees in [0, 360).
double turn(double deg) {
  // fmod keeps the sign of its first argument, so -120 stays -120 until 360 is added, giving 240.
  // The outer fmod brings sums of 360 and more back: 450 is 90 after the inner step, 450 after the
  // addition and 90 again at the end.
  double r = std::fmod(std::fmod(deg, 360) + 360, 360);
  return r >= 360 ? 0 : r;
}

// The parameter is one fixture project; BoardOf turns it into the path of the board to load.
class FixtureOrders : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureOrders, BOMAndPositionsFromTheDesign) {
  REQUIRE_FIXTURES();
  // Three separate folders: one stays empty to serve as the search path, one collects temporary
  // files so that leftovers can be seen, and one receives the order. The environment guards below
  // are declared after them and so are destroyed before the folders they point to.
  testsupport::TempDir emptyBin, tmp, dir;
  ScopedEnv path("PATH", emptyBin.path());
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  // An empty search path does not rule out a tool found elsewhere. With one, the package would
  // also hold Gerbers and the two-entry check below would fail for no fault of the exporter.
  if (!FindKicadCLI().empty()) GTEST_SKIP() << "kicad-cli is installed outside the search path";

  std::string board = testsupport::BoardOf(GetParam());
  auto design = kicad::Load(board);
  ASSERT_TRUE(design.has_value()) << design.error().Message();

  // What the UI hands over: excluded items left out and their designators skipped, plus an override.
  std::vector<kicad::Item> items;
  SkipSet skip;
  Overrides overrides;
  for (const kicad::Item& it : design->Items) {
    if (it.ExcludeBOM) {
      // Dropping the item only removes its BOM row. Its parts are still in the design's
      // placements, so their designators have to be skipped as well to keep them out of the
      // positions.
      skip.insert(it.Designators.begin(), it.Designators.end());
      continue;
    }
    items.push_back(it);
    // The size is taken after the push, so the 5th, 10th, 15th kept item and so on are overridden.
    // A board with fewer than five kept items runs without overrides.
    if (items.size() % 5 == 0)
      for (const std::string& d : it.Designators) overrides[d] = 90;
  }
  // With no items the BOM loop below would check nothing and still pass.
  ASSERT_FALSE(items.empty());

  std::string zip = dir.file("order.zip");
  auto st = WriteOrderZip(zip, items, design->Placements, skip, {board, design->PlaceOrigin}, overrides);
  ASSERT_TRUE(st.has_value()) << st.error().Message();
  auto entries = readZip(zip);
  // Without a tool there are no gerber entries, and the positions are built from the design's
  // placements.
  ASSERT_EQ(entryNames(entries), (std::vector<std::string>{"bom.csv", "positions.csv"}));
  for (const auto& e : entries) EXPECT_TRUE(e.deflated) << e.name;

  auto bom = kicad::parseCSV(*entryData(entries, "bom.csv")).value();
  // One row per item follows the header, in the order the items were handed over; the loop relies
  // on that by comparing item i with row i + 1.
  ASSERT_EQ(bom.size(), items.size() + 1);
  EXPECT_EQ(bom[0], (kicad::CSVRow{"Comment", "Designator", "Footprint", "Quantity", "LCSC Part #"}));
  for (size_t i = 0; i < items.size(); ++i) {
    // The designators are joined by commas into a single cell, so this also shows that the cell
    // was quoted: unquoted, the parser would split it into several.
    const kicad::Item& it = items[i];
    EXPECT_EQ(bom[i + 1], (kicad::CSVRow{it.Value, base::Join(it.Designators, ","),
                                         it.Footprint, std::to_string(it.Quantity), it.LCSC}));
  }

  std::string positions = *entryData(entries, "positions.csv");
  // Checked on the raw text, before parsing, so that carriage returns cannot be hidden by the
  // parser.
  EXPECT_EQ(positions.find('\r'), std::string::npos);
  auto rows = kicad::parseCSV(positions).value();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (kicad::CSVRow{"Designator", "Mid X", "Mid Y", "Layer", "Rotation"}));
  // r walks the written rows, starting after the header, and moves on only for placements that
  // should be there. A row that is missing, extra or out of order therefore shows up as a wrong
  // designator or in the final count.
  size_t r = 1;
  for (const kicad::Placement& p : design->Placements) {
    // A part is left out either because the caller skipped it or because the board itself excludes
    // it from position files.
    if (skip.contains(p.Designator) || p.ExcludePos) continue;
    // This must stop the test, since the next line indexes rows with r.
    ASSERT_LT(r, rows.size());
    const kicad::CSVRow& row = rows[r++];
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], p.Designator);
    // KiCad's position-file frame: from the origin, Y upwards (the oracle tests hold it to KiCad's own).
    EXPECT_EQ(row[1], base::Sprintf("%.4f", p.X - design->PlaceOrigin.At.X));
    EXPECT_EQ(row[2], base::Sprintf("%.4f", design->PlaceOrigin.At.Y - p.Y));
    EXPECT_EQ(row[3], p.Layer == "bottom" ? "Bottom" : "Top");
    double rot = -1;
    // The whole cell has to be consumed, so a trailing unit, space or second number fails here
    // instead of being ignored.
    auto [end, ec] = std::from_chars(row[4].data(), row[4].data() + row[4].size(), rot);
    ASSERT_TRUE(ec == std::errc() && end == row[4].data() + row[4].size()) << row[4];
    EXPECT_GE(rot, 0);
    EXPECT_LT(rot, 360);
    // An override is added to the plain board rotation and replaces both the family offset and the
    // bottom-side mirroring. A SOIC at 30 degrees on the bottom is expected at 180 - 30 - 270 =
    // -120, so 240; with an override of 90 it is 120.
    double want = overrides.contains(p.Designator) ? p.Rotation + 90
                  : p.Layer == "bottom"                 ? 180 - p.Rotation - publishedOffset(p)
                                                        : p.Rotation + publishedOffset(p);
    // The expected angle is folded into the same range as the written one; the tolerance absorbs
    // rounding in the sums.
    EXPECT_NEAR(rot, turn(want), 1e-9) << p.Designator << " " << p.Package << " " << p.Layer;
  }
  // Catches surplus rows after the last expected placement, which the loop alone would not notice.
  EXPECT_EQ(r, rows.size());
  EXPECT_TRUE(listing(tmp.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Real, FixtureOrders, ::testing::ValuesIn(testsupport::KicadProjects()), [](const auto& info) { return testsupport::CaseName(info.param); });
// Where no fixture projects are present the value list is empty, and googletest would otherwise
// report the suite as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureOrders);

// A stand-in for kicad-cli: records each call's arguments, writes a position file in KiCad's
// column layout and a few fabrication files, or fails with a message on the export named `failing`.
class FakeTool : public ::testing::Test {
 protected:
  // With the default empty name no export fails, because the third argument of a real call is the
  // export's kind and is not empty.
  void install(const std::string& failing = "") {
    // The call is logged before the failure check, so a failing call is counted too.
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log + "'\n";
    script += "[ \"$3\" = '" + failing + "' ] && { echo 'Error: could not load board' >&2; exit 3; }\n";
    // The third argument selects the export, as in "pcb export pos". For positions the script
    // searches for the value after -o; for gerbers and drill the fifth argument is the output
    // folder, whose trailing slash lets file names be appended directly. The drill branch also
    // makes a subfolder, which must not end up in the package.
    script +=
        "case \"$3\" in\n"
        "pos)\n"
        "  while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
        "  printf 'Ref,Val,Package,PosX,PosY,Rot,Side\\n' > \"$out\"\n"
        "  printf '\"R1\",\"10k\",\"R_0603_1608Metric\",12.500000,-3.250000,90.000000,bottom\\n' >> \"$out\"\n"
        "  printf '\"U1\",\"MCU\",\"SOIC-8_3.9x4.9mm_P1.27mm\",1.000000,2.000000,0.000000,top\\n' >> \"$out\"\n"
        "  printf '\"U2\",\"Amp\",\"SOIC-8_3.9x4.9mm_P1.27mm\",3.000000,4.000000,0.000000,top\\n' >> \"$out\"\n"
        "  echo 'Wrote position data to '\"$out\" ;;\n"
        "gerbers)\n"
        "  printf 'G04 front*\\n' > \"$5board-F_Cu.gbr\"\n"
        "  printf 'G04 back*\\n' > \"$5board-B_Cu.gbr\"\n"
        "  printf 'G04 edge*\\n' > \"$5board-Edge_Cuts.gbr\" ;;\n"
        "drill)\n"
        "  printf 'M48\\n' > \"$5board.drl\"\n"
        "  mkdir \"$5reports\" ;;\n"
        "esac\n";
    // The stream is a temporary, so the script is flushed and closed by the end of this statement,
    // before it is made executable and run.
    std::ofstream(bin.file("kicad-cli")) << script;
    ::chmod(bin.file("kicad-cli").c_str(), 0755);
  }
  // Returns one string per call, oldest first, and an empty list if the log was not created
  // because the tool did not run. Trimming drops the last newline, which would otherwise add an
  // empty call.
  std::vector<std::string> calls() {
    auto text = base::ReadFile(log);
    return text ? base::Split(std::string(base::TrimSpace(*text)), '\n') : std::vector<std::string>{};
  }

  // The order of these members matters: they are initialised from top to bottom, and the log,
  // board, archive path and both environment guards use the folders declared here.
  testsupport::TempDir bin, tmp, dir;
  std::string log = dir.file("calls.log");
  ScopedEnv path{"PATH", bin.path() + ":/usr/bin:/bin"};
  ScopedEnv tmpdir{"TMPDIR", tmp.path()};
  std::string board = dir.write("b.kicad_pcb", "(kicad_pcb)");
  std::string zip = dir.file("order.zip");
  std::vector<kicad::Item> items = {[] {
    kicad::Item it;
    it.Designators = {"R1"};
    it.Value = "10k";
    it.Quantity = 1;
    return it;
  }()};
  // The design's own placements; the tool's replace them when it runs.
  std::vector<kicad::Placement> placements = {placement("X9", "R_0603", ""), placement("U2", "SOIC-8", "JLCPCB_parts")};

  // Coordinates and rotation keep their defaults, since the tool's rows supply them. Of this list
  // only U2's library affects the result, and X9, which the tool does not report, does not appear.
  static kicad::Placement placement(const std::string& ref, const std::string& pkg, const std::string& lib) {
    kicad::Placement p;
    p.Designator = ref;
    p.Layer = "top";
    p.Package = pkg;
    p.PackageLib = lib;
    return p;
  }
};

TEST_F(FakeTool, PositionsAndFabricationFilesComeFromTheTool) {
  install();
  ASSERT_EQ(FindKicadCLI(), bin.file("kicad-cli"));
  // The expected angles follow from the tool's rows: R1 at 90 on the bottom becomes 180 - 90 = 90,
  // and U1, a SOIC at 0 on the top, becomes 270.
  auto st = WriteOrderZip(zip, items, placements, {}, {board, {}}, {});
  ASSERT_TRUE(st.has_value()) << st.error().Message();

  auto entries = readZip(zip);
  // The fabrication files are sorted by name, not in the order the script writes them: B_Cu
  // precedes F_Cu, and "board-" precedes "board." because a hyphen sorts before a dot. The
  // "reports" subfolder has no entry.
  EXPECT_EQ(entryNames(entries), (std::vector<std::string>{"bom.csv", "positions.csv", "gerber/board-B_Cu.gbr",
                                                           "gerber/board-Edge_Cuts.gbr", "gerber/board-F_Cu.gbr",
                                                           "gerber/board.drl"}));
  for (const auto& e : entries) EXPECT_TRUE(e.deflated) << e.name;
  // U2 keeps the exemption of its assembler library even though the tool does not name libraries.
  EXPECT_EQ(*entryData(entries, "positions.csv"),
            "Designator,Mid X,Mid Y,Layer,Rotation\n"
            "R1,12.5000,-3.2500,Bottom,90\n"
            "U1,1.0000,2.0000,Top,270\n"
            "U2,3.0000,4.0000,Top,0\n");
  EXPECT_EQ(*entryData(entries, "gerber/board-F_Cu.gbr"), "G04 front*\n");
  EXPECT_EQ(*entryData(entries, "gerber/board.drl"), "M48\n");

  std::vector<std::string> got = calls();
  ASSERT_EQ(got.size(), 3u);
  // The temporary names end in a part that differs from run to run, so only the text before and
  // after it is compared.
  std::string posPrefix = "pcb export pos --format csv --units mm --side both -o " + tmp.path() + "/taldrun-pos";
  EXPECT_TRUE(got[0].starts_with(posPrefix) && got[0].ends_with("/pos.csv " + board)) << got[0];
  std::string gbrPrefix = "pcb export gerbers --output " + tmp.path() + "/taldrun-gbr";
  ASSERT_TRUE(got[1].starts_with(gbrPrefix) && got[1].ends_with("/ " + board)) << got[1];
  // Cuts the folder out of the Gerber call by removing the fixed start and then the board path
  // with the space before it. The drill call must name the same folder, as both sets of files are
  // packed together.
  std::string folder = got[1].substr(std::string("pcb export gerbers --output ").size());
  folder = folder.substr(0, folder.size() - board.size() - 1);
  EXPECT_EQ(got[2], "pcb export drill --output " + folder + " " + board);
  EXPECT_TRUE(listing(tmp.path()).empty());
}

// Either export failing stops the package: the positions are never quietly taken from elsewhere
// and there is no package without its gerbers.
TEST_F(FakeTool, FailingToolIsReportedWithItsOutputAndLeavesTheEarlierOrder) {
  // prefix and suffix surround the changing part of the temporary path in the message. calls
  // counts the runs up to and including the failing one: 1 if positions fail, 2 if Gerbers do, so
  // drill is not attempted.
  struct Case {
    const char* failing;
    std::string prefix, suffix;
    size_t calls;
  };
  for (const Case& c : {Case{"pos", "kicad-cli pcb export pos --format csv --units mm --side both -o " + tmp.path() +
                                        "/taldrun-pos",
                             "/pos.csv " + board, 1},
                        Case{"gerbers", "kicad-cli pcb export gerbers --output " + tmp.path() + "/taldrun-gbr",
                             "/ " + board, 2}}) {
    SCOPED_TRACE(c.failing);
    install(c.failing);
    // The log still holds the previous round's calls, which would spoil this round's count.
    std::filesystem::remove(log);
    std::string earlier = "an earlier order the user may still need";
    // Written to the same path as zip, so the export would have to replace it.
    dir.write("order.zip", earlier);
    auto st = WriteOrderZip(zip, items, placements, {}, {board, {}}, {});
    ASSERT_FALSE(st.has_value());
    const std::string& msg = st.error().Message();
    EXPECT_TRUE(msg.starts_with(c.prefix)) << msg;
    // The message ends with the exit status and what the tool printed to its error stream.
    EXPECT_TRUE(msg.ends_with(c.suffix + ": exit status 3 Error: could not load board")) << msg;

    // The earlier file stays as it was and nothing is left beside it.
    EXPECT_EQ(base::ReadFile(zip).value_or(""), earlier);
    std::vector<std::string> files = listing(dir.path());
    // A partly written package beside the order would appear in this list; calls.log is there
    // because the script has recreated it.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"b.kicad_pcb", "calls.log", "order.zip"}));
    EXPECT_EQ(calls().size(), c.calls);
    EXPECT_TRUE(listing(tmp.path()).empty());
  }
}

// A board whose plot settings use the drill/place origin gets positions, Gerbers and drill files
// all measured from it.
TEST_F(FakeTool, TheDrillAndPlaceOriginReachesEveryExport) {
  install();
  // The origin is a point plus a flag. The flag set to true makes the exporter pass the origin
  // options; in the tests above it is false and the calls carry none.
  ASSERT_TRUE(WriteOrderZip(zip, items, placements, {}, {board, {{5, 7}, true}}, {}).has_value());
  std::vector<std::string> got = calls();
  ASSERT_EQ(got.size(), 3u);
  // Positions and Gerbers share one option, while the drill export names the same choice
  // differently, as "--drill-origin plot".
  EXPECT_NE(got[0].find(" --side both --use-drill-file-origin -o "), std::string::npos) << got[0];
  EXPECT_TRUE(got[1].ends_with("/ --use-drill-file-origin " + board)) << got[1];
  EXPECT_TRUE(got[2].ends_with("/ --drill-origin plot " + board)) << got[2];
}

TEST_F(FakeTool, BOMDesignNeverRunsTheTool) {
  install();
  // The board argument is empty, so there is no file to hand to the tool even though one is
  // installed. The positions then come from the placements passed in.
  ASSERT_TRUE(WriteOrderZip(zip, items, placements, {}, {}, {}).has_value());
  EXPECT_EQ(entryNames(readZip(zip)), (std::vector<std::string>{"bom.csv", "positions.csv"}));
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace exporter
