// The real program exporting orders from real designs copied to a temporary folder: the Export
// tab's issues, pre-flight and manifest, the board count, the jump to a line item, the
// confirmation, and the written zip read back and checked against the design; a csv design
// exports without gerbers. A stand-in kicad-cli on PATH makes the gerbers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "export/rotation.hpp"
#include "export/ziptest.hpp"
#include "kicad/design.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace std::chrono_literals;
using exporter::testing::entryData;
using exporter::testing::entryNames;
using exporter::testing::readZip;
using exporter::testing::ScopedEnv;

class Export : public e2e::AppTest {
 protected:
  // kicad-cli that writes gerbers and drill, and as its position file the one `positions` gives.
  void installFakeKicadCLI(const std::string& positions = "") {
    std::ofstream(bin_.file("pos.csv")) << positions;
    std::ofstream(bin_.file("kicad-cli")) << "#!/bin/sh\n"
                                             "case \"$3\" in\n"
                                             "pos) while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n"
                                             "  cp '" + bin_.file("pos.csv") + "' \"$out\" ;;\n"
                                             "gerbers) printf 'G04 front*\\n' > \"$5board-F_Cu.gbr\" ;;\n"
                                             "drill) printf 'M48\\n' > \"$5board.drl\" ;;\n"
                                             "esac\n";
    ::chmod(bin_.file("kicad-cli").c_str(), 0755);
  }

  std::unique_ptr<e2e::Program> open(const std::string& path, int cols = 200, int rows = 60) {
    auto p = startApp({path}, cols, rows, work_.path());
    if (!p) return p;
    EXPECT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
    p->Key("enter");
    EXPECT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components · "); })) << p->ScreenText();
    return p;
  }

  std::string copyProject(const std::string& project) {
    return testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/" + project, work_.path());
  }

  testsupport::TempDir work_, bin_;
  ScopedEnv path_{"PATH", bin_.path() + ":/usr/bin:/bin"};
};

// The designators of the line items the program leaves out on loading.
std::set<std::string> leftOut(const kicad::Design& d) {
  std::set<std::string> out;
  for (const kicad::Item& it : d.Items)
    if (it.DNP || it.ExcludeBOM) out.insert(it.Designators.begin(), it.Designators.end());
  return out;
}

// KiCad's position file of a design, in its column layout and frame (Y up from the origin).
std::string kicadPositions(const kicad::Design& d) {
  std::string out = "Ref,Val,Package,PosX,PosY,Rot,Side\n";
  for (const kicad::Placement& p : d.Placements)
    if (!p.ExcludePos)
      out += base::Sprintf("\"%s\",\"%s\",\"%s\",%.6f,%.6f,%.6f,%s\n", p.Designator, p.Value, p.Package,
                           p.X - d.PlaceOrigin.At.X, d.PlaceOrigin.At.Y - p.Y, p.Rotation, p.Layer);
  return out;
}

TEST_F(Export, ReviewConfirmAndWriteABoardOrder) {
  REQUIRE_FIXTURES();
  std::string board = copyProject("m17-hmi");
  auto design = kicad::Load(board);
  ASSERT_TRUE(design) << design.error().Message();
  installFakeKicadCLI(kicadPositions(*design));
  auto p = open(board);
  ASSERT_TRUE(p);

  p->Key("4");
  ASSERT_TRUE(p->WaitForText("issues to review")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("Pre-flight")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("Order package")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("✓ kicad-cli ready for gerbers")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("top · bottom · drill")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("Parts cost")) << p->ScreenText();
  std::string zip = work_.path() + "/Module17-HMI-order.zip";
  EXPECT_TRUE(p->WaitForText("Module17-HMI-order.zip")) << p->ScreenText();  // the field shows the path's end

  // A board count for pricing and stock.
  p->Key("q");
  ASSERT_TRUE(p->WaitForText("boards › ")) << p->ScreenText();
  p->Type("25");
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("pricing for 25 boards")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("ordering 25 boards · q changes it")) << p->ScreenText();

  // The highlighted issue opens its line item in the Components table.
  std::string first = p->Row(5);
  size_t at = first.find("▶ ");
  ASSERT_NE(at, std::string::npos) << p->ScreenText();
  std::string ref(base::TrimSpace(first.substr(at + std::string("▶ ").size(), 10)));
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("→ " + ref)) << p->ScreenText();
  EXPECT_TRUE(p->Row(1).starts_with("╭─ Components · "));
  p->Key("4");
  ASSERT_TRUE(p->WaitForText("issues to review")) << p->ScreenText();

  // With issues open the export asks first; "enter" at once keeps the answer "no".
  p->Key("x");
  ASSERT_TRUE(p->WaitForText("Export with issues open?")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("▸ no, go back")) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("export cancelled")) << p->ScreenText();
  EXPECT_FALSE(std::filesystem::exists(zip));
  p->Key("x");
  ASSERT_TRUE(p->WaitForText("Export with issues open?")) << p->ScreenText();
  p->Key("y");
  ASSERT_TRUE(p->WaitForText("✓ exported → " + zip, 30s)) << p->ScreenText();

  // The zip holds the kept line items, the positions as the order places them and the gerbers.
  auto entries = readZip(zip);
  EXPECT_EQ(entryNames(entries), (std::vector<std::string>{"bom.csv", "positions.csv", "gerber/board-F_Cu.gbr",
                                                           "gerber/board.drl"}));
  std::set<std::string> skip = leftOut(*design);
  std::vector<std::string> bom = base::Split(std::string(base::TrimSpace(*entryData(entries, "bom.csv"))), '\n');
  size_t kept = 0;
  for (const kicad::Item& it : design->Items)
    if (!it.DNP && !it.ExcludeBOM) ++kept;
  EXPECT_EQ(bom.size(), kept + 1);
  EXPECT_EQ(bom[0], "Comment,Designator,Footprint,Quantity,LCSC Part #");

  std::vector<std::string> rows = base::Split(std::string(base::TrimSpace(*entryData(entries, "positions.csv"))), '\n');
  std::vector<std::string> want = {"Designator,Mid X,Mid Y,Layer,Rotation"};
  int bottom = 0;
  const kicad::Point origin = design->PlaceOrigin.At;
  for (const kicad::Placement& pl : design->Placements) {
    if (skip.contains(pl.Designator)) continue;
    bool onBottom = pl.Layer == "bottom";
    bottom += onBottom;
    double rot = exporter::AppliedRot(pl.Package, pl.PackageLib, onBottom, {}, pl.Designator, pl.Rotation).Rotation;
    // KiCad's position-file frame: Y points up.
    want.push_back(base::Sprintf("%s,%.4f,%.4f,%s,%v", pl.Designator, pl.X - origin.X, origin.Y - pl.Y,
                                 onBottom ? "Bottom" : "Top", rot));
  }
  EXPECT_GT(bottom, 0) << "the board should have bottom-side parts";
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]) << i;

  // A second export right away replaces the zip; nothing is left beside it. The first one's
  // message is still on the screen, so the end of this one shows as the zip changing.
  auto firstWrite = std::filesystem::last_write_time(zip);
  p->Key("x");
  ASSERT_TRUE(p->WaitForText("Export with issues open?")) << p->ScreenText();
  p->Key("y");
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(work_.path())) n += e.path().filename().string().ends_with(".tmp");
    return n;
  };
  ASSERT_TRUE(p->WaitUntil([&] { return std::filesystem::last_write_time(zip) != firstWrite && temporaries() == 0; }, 60s))
      << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("✓ exported → " + zip, 30s)) << p->ScreenText();

  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

// The demo's U1 with the vendor's recorded pads: positions.csv would place it turned off its lands.
// That is one verdict on every screen: the table's state, the Export tab's issues, and an export
// that asks first, as `taldrun export` refuses it.
TEST_F(Export, APartOffItsLandsIsAnOpenIssueOnEveryScreen) {
  serveCatalog();
  installFakeKicadCLI();
  for (const char* f : {"demo.kicad_pcb", "demo.kicad_pro", "demo.kicad_sch"})
    std::filesystem::copy_file(testsupport::SourceDir() + "/examples/demo/" + f, work_.file(f));
  auto p = open(work_.file("demo.kicad_pcb"));
  ASSERT_TRUE(p);
  p->Key("4");
  ASSERT_TRUE(p->WaitForText("issues to review")) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("would be placed off its lands — U1 turned", 30s)) << p->ScreenText();
  EXPECT_FALSE(p->Contains("all clear")) << p->ScreenText();

  p->Key("2");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components · "); })) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("✗ placement")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("U1 turned -90°")) << p->ScreenText();

  p->Key("4");
  ASSERT_TRUE(p->WaitForText("issues to review")) << p->ScreenText();
  p->Key("x");
  ASSERT_TRUE(p->WaitForText("Export with issues open?")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("that positions.csv would place off their lands")) << p->ScreenText();
  p->Key("n");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("Export with issues open?"); })) << p->ScreenText();
  EXPECT_FALSE(std::filesystem::exists(work_.file("demo-order.zip")));
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Export, ACsvDesignExportsWithoutGerbers) {
  REQUIRE_FIXTURES();
  installFakeKicadCLI();
  copyProject("m17-hmi");
  auto p = open(work_.path() + "/production/bom.csv", 120, 40);
  ASSERT_TRUE(p);
  p->Key("4");
  ASSERT_TRUE(p->WaitForText("Order package")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("– no board — bom csv, so no gerbers")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("placements from positions.csv")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("n/a — no board")) << p->ScreenText();

  std::string zip = work_.path() + "/production/bom-order.zip";
  p->Key("x");
  if (p->WaitForText("Export with issues open?", 3s)) p->Key("y");
  ASSERT_TRUE(p->WaitForText("✓ exported → " + zip, 30s)) << p->ScreenText();
  auto entries = readZip(zip);
  EXPECT_EQ(entryNames(entries), (std::vector<std::string>{"bom.csv", "positions.csv"}));

  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

TEST_F(Export, ABadOutputPathIsReportedAndWritesNothing) {
  REQUIRE_FIXTURES();
  std::string board = copyProject("thunderscope-back-endcap");
  auto p = open(board, 120, 40);
  ASSERT_TRUE(p);
  p->Key("4");
  ASSERT_TRUE(p->WaitForText("Order package")) << p->ScreenText();
  p->Key("e");
  p->Key("ctrl+u");
  std::string bad = work_.path() + "/no-such-folder/order.zip";
  p->Type(bad);
  p->Key("enter");
  if (p->WaitForText("Export with issues open?", 3s)) p->Key("y");
  ASSERT_TRUE(p->WaitForText("export failed: open " + bad + ": no such file or directory", 30s)) << p->ScreenText();
  EXPECT_FALSE(std::filesystem::exists(work_.path() + "/no-such-folder"));
  p->Key("ctrl+c");
  EXPECT_EQ(p->WaitExit(), 0);
}

}  // namespace
