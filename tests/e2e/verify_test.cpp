// The real program on a copy of a real board: the Verify view comparing the order written by the
// program's own order writer and a hand-edited BOM, its filters, scrolling and jump; a bad zip;
// the table filter with its suggestion box; and the net list filtering the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/strings.hpp"
#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "export/pack.hpp"
#include "export/ziptest.hpp"
#include "export/zipwriter.hpp"
#include "kicad/design.hpp"
#include "support/fixtures.hpp"

namespace {

class Views : public e2e::AppTest {
 protected:
  // The board copied to the work folder, opened in the program at cols × rows.
  std::unique_ptr<e2e::Program> openBoard(int cols, int rows) {
    board_ = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/tt-demoboard", work_.path());
    auto p = startApp({board_}, cols, rows, work_.path());
    if (!p) return p;
    EXPECT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
    p->Key("enter");
    EXPECT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components · tinytapeout-demo ─"); }))
        << p->ScreenText();
    return p;
  }

  // The order the program writes for the board: every line item not excluded or do-not-populate.
  std::string writeOrder() {
    auto d = kicad::Load(board_);
    EXPECT_TRUE(d);
    std::vector<kicad::Item> items;
    for (const kicad::Item& it : d->Items)
      if (!it.DNP && !it.ExcludeBOM) items.push_back(it);
    std::string zip = work_.file("tinytapeout-demo-order.zip");
    EXPECT_TRUE(exporter::WriteOrderZip(zip, items, d->Placements, {}, {}, {}).has_value());
    return zip;
  }

  static std::string bomOf(const std::string& zipPath) {
    return exporter::testing::entryData(exporter::testing::readZip(zipPath), "bom.csv").value_or("");
  }

  static void replaceLine(std::string& csv, const std::string& from, const std::string& to) {
    size_t at = csv.find(from + "\n");
    ASSERT_NE(at, std::string::npos) << from;
    csv.replace(at, from.size() + 1, to.empty() ? "" : to + "\n");
  }

  static int rowWith(const e2e::Program& p, const std::string& text) {
    for (int y = 0; y < p.RowCount(); ++y)
      if (p.Row(y).find(text) != std::string::npos) return y;
    return -1;
  }

  testsupport::TempDir work_;
  std::string board_;
};

TEST_F(Views, VerifyTheLastOrderAndAHandEditedBom) {
  REQUIRE_FIXTURES();
  auto p = openBoard(124, 40);
  ASSERT_TRUE(p);
  std::string zip = writeOrder();
  p->Key("4");
  p->Key("v");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Verify the design against a bom ─"); }))
      << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("o tinytapeout-demo-order.zip")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("schematic will be found beside tinytapeout-demo.kicad_pcb")) << p->ScreenText();

  p->Key("o");
  ASSERT_TRUE(p->WaitForText("bom tinytapeout-demo-order.zip")) << p->ScreenText();
  EXPECT_EQ(rowWith(*p, "bom: "), -1) << p->ScreenText();  // the board's own order: nothing differs on the bom side

  // A bom.csv edited by hand: a code changed, a line removed, a value changed.
  std::string csv = bomOf(zip);
  replaceLine(csv, "22uF,C10,C_0805_2012Metric,1,C86816", "22uF,C10,C_0805_2012Metric,1,C999999");
  replaceLine(csv, "350mA,F1,Fuse_0805_2012Metric,1,C1884490", "");
  replaceLine(csv, "120R,FB1,L_0603_1608Metric,1,C2649119", "330R,FB1,L_0603_1608Metric,1,C2649119");
  std::string edited = work_.write("edited-bom.csv", csv);
  p->Key("i");
  p->Key("ctrl+u");
  p->Type(edited);
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("3 in the bom")) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("bom: 1 missing, 1 value, 1 part code")) << p->ScreenText();

  // Serious only: the three edits are among the rows, each marked "!".
  p->Key("s");
  p->Key("s");
  ASSERT_TRUE(p->WaitForText("s serious only")) << p->ScreenText();
  for (const std::string ref : {"C10 ", "F1 ", "FB1 "}) {
    int y = rowWith(*p, ref);
    ASSERT_GT(y, 0) << ref << p->ScreenText();
    std::string row = p->Row(y);
    EXPECT_TRUE(row.find("! " + ref) != std::string::npos || row.find("▶!" + ref) != std::string::npos) << row;
  }
  EXPECT_NE(rowWith(*p, "bom part code"), -1);
  EXPECT_NE(rowWith(*p, "bom missing"), -1);
  EXPECT_NE(rowWith(*p, "bom value"), -1);

  // Columns scroll sideways in a narrow terminal; rows move with the arrows.
  int header = rowWith(*p, "REF ");
  ASSERT_GT(header, 0);
  p->Key("right");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(header).find("REF ") == std::string::npos; })) << p->Row(header);
  p->Key("left");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(header).find("REF ") != std::string::npos; }));
  int first = rowWith(*p, "▶");
  p->Key("down");
  ASSERT_TRUE(p->WaitUntil([&] { return rowWith(*p, "▶") == first + 1; })) << p->ScreenText();

  // enter opens the selected designator's line item in the Components table.
  std::string sel = p->Row(first + 1);
  std::string ref = sel.substr(sel.find("▶") + std::string("▶").size() + 1);
  ref = std::string(base::TrimSpace(ref.substr(0, ref.find(' '))));
  p->Key("enter");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components"); })) << p->ScreenText();
  EXPECT_TRUE(p->WaitUntil([&] { return rowWith(*p, "▶ ") != -1; })) << p->ScreenText();

  // A zip without a BOM: one error line, nothing else changes.
  {
    auto z = exporter::ZipWriter::Create(work_.file("nobom-order.zip"));
    ASSERT_TRUE(z);
    ASSERT_TRUE(z->Add("positions.csv", "Designator,Mid X\n").has_value());
    ASSERT_TRUE(z->Close().has_value());
  }
  p->Key("4");
  p->Key("v");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Verify"); }));
  p->Key("i");
  p->Key("ctrl+u");
  p->Type(work_.file("nobom-order.zip"));
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("✗ no bom csv inside that zip")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("bom part code")) << p->ScreenText();  // the last comparison's rows stay
}

TEST_F(Views, FilterWithSuggestionsAndPickANet) {
  REQUIRE_FIXTURES();
  auto p = openBoard(160, 40);
  ASSERT_TRUE(p);
  p->Key("/");
  ASSERT_TRUE(p->WaitForText("╭ filter by…")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("56 of 56")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("st:  assigned, out of stock, dnp…")) << p->ScreenText();
  // A click on the "st:" row (the fourth suggestion, screen row 7), then on "dnp".
  p->Click(10, 7);
  ASSERT_TRUE(p->WaitForText("╭ st  parts")) << p->ScreenText();
  ASSERT_TRUE(p->WaitUntil([&] { return rowWith(*p, "│ dnp ") > 0; })) << p->ScreenText();
  int dnp = rowWith(*p, "│ dnp ");
  p->Click(10, dnp);
  ASSERT_TRUE(p->WaitUntil([&] { return rowWith(*p, " of 56") > 0 && rowWith(*p, "56 of 56") < 0; })) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("/ st:dnp   tab edit · esc clear")) << p->ScreenText();
  EXPECT_NE(rowWith(*p, "do not populate"), -1);
  p->Key("esc");
  ASSERT_TRUE(p->WaitUntil([&] { return rowWith(*p, "tab edit") < 0; }));

  // Unknown keys say so.
  p->Key("/");
  p->Type("foo:bar");
  ASSERT_TRUE(p->WaitForText("unknown: foo  try net ref val fp lcsc lib st")) << p->ScreenText();
  p->Key("esc");
  // An escape followed at once by a letter reads as alt+letter: the next key waits for the screen.
  ASSERT_TRUE(p->WaitUntil([&] { return rowWith(*p, "foo:bar") < 0; })) << p->ScreenText();

  // The net list: narrowing by typing, then enter filters the table on the net.
  p->Key("n");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Nets · tinytapeout-demo ─"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("106 nets · enter filter")) << p->ScreenText();
  p->Type("GND");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(5).find("▶ ") != std::string::npos && p->Row(5).find("GND") != std::string::npos; }))
      << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components"); })) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("/ net:")) << p->ScreenText();
  EXPECT_TRUE(p->WaitForText("filtering on ")) << p->ScreenText();
}

}  // namespace
