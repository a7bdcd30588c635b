// The schematic reader: path resolution, hierarchies (reused, missing and cyclic sheets), symbols
// and their units, on small derived sheets and the real fixture projects.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "kicad/pcb.hpp"
#include "kicad/sch.hpp"
#include "support/fixtures.hpp"

using namespace kicad;
using Strings = std::vector<std::string>;

namespace {

// The uuid is built from the reference, so "R?" gets "u-R?", which the table of the KiCad 6 test
// refers to. The extra text goes in last, after the fixed unit, in_bom and dnp. A test that passes
// "(in_bom no)" thus adds a second entry and relies on the later one counting.
std::string symbol(const std::string& ref, const std::string& value, const std::string& extra = "") {
  return "(symbol (lib_id \"Device:R\") (at 1 2 0) (unit 1) (in_bom yes) (dnp no) (uuid \"u-" + ref +
         "\")\n  (property \"Reference\" \"" + ref + "\" (at 0 0 0))\n  (property \"Value\" \"" + value +
         "\" (at 0 0 0))\n" + extra + ")\n";
}

// The uuid is one step of the path that picks a symbol's reference. It has to be given when one
// file is used twice; tests that do not look at paths leave it at "s".
std::string sheet(const std::string& file, const std::string& uuid = "s") {
  return "(sheet (at 0 0) (uuid \"" + uuid + "\") (property \"Sheetname\" \"n\") (property \"Sheetfile\" \"" + file +
         "\"))\n";
}

// The default uuid "root" is the first step of the instance paths in the tests below, such as
// "/root/sa".
std::string schematic(const std::string& body, const std::string& uuid = "root") {
  return "(kicad_sch (version 20231120) (generator \"eeschema\") (uuid \"" + uuid + "\")\n" + body + ")\n";
}

// Keeps the order of Symbols, so comparing with a written list checks the sorting as well as the
// contents.
Strings refs(const Schematic& s) {
  Strings out;
  for (const auto& sym : s.Symbols) out.push_back(sym.Ref);
  return out;
}

// The pointer leads into s, so the schematic has to outlive it. Null means no symbol has that
// reference.
const Symbol* find(const Schematic& s, const std::string& ref) {
  for (const auto& sym : s.Symbols)
    if (sym.Ref == ref) return &sym;
  return nullptr;
}

}  // namespace

TEST(ResolveSch, PicksTheRootSheet) {
  testsupport::TempDir dir;
  // The test works on one folder that fills up step by step, and each answer depends on which
  // files exist by then, so the writes cannot be moved past the checks.
  dir.write("main.kicad_sch", schematic(""));
  dir.write("aaa.kicad_sch", schematic(""));
  EXPECT_EQ(*resolveSch(dir.path()), dir.file("aaa.kicad_sch")) << "first by name without a project file";
  dir.write("main.kicad_pro", "{}");
  EXPECT_EQ(*resolveSch(dir.path()), dir.file("main.kicad_sch")) << "the sheet named after the project";
  dir.write("other.kicad_pro", "{}");
  EXPECT_EQ(*resolveSch(dir.path()), dir.file("aaa.kicad_sch")) << "two projects: first by name again";

  // A board file leads to the sheet with its own name, even though aaa.kicad_sch comes first in
  // the folder.
  dir.write("board.kicad_pcb", "");
  dir.write("board.kicad_sch", schematic(""));
  EXPECT_EQ(*resolveSch(dir.file("board.kicad_pcb")), dir.file("board.kicad_sch"));
  // The extension is recognised in upper case too, while the name before it is taken over as it
  // stands.
  dir.write("design.KICAD_PRO", "");
  dir.write("design.kicad_sch", schematic(""));
  EXPECT_EQ(*resolveSch(dir.file("design.KICAD_PRO")), dir.file("design.kicad_sch"));

  // Building the table also writes the files, from top to bottom: the entry for empty/x.kicad_pcb
  // creates the folder that the last entry then asks about. The entry for lone.kicad_pro has to
  // fail although other sheets lie beside it, because a project file accepts only the sheet of its
  // own name.
  struct Bad {
    std::string path;
    std::string want;
  } bad[] = {
      {dir.write("notes.txt", ""), "notes.txt is not a kicad schematic"},
      {dir.write("lone.kicad_pro", ""), "no .kicad_sch beside lone.kicad_pro"},
      {dir.write("empty/x.kicad_pcb", ""), "no .kicad_sch beside x.kicad_pcb"},
      {dir.file("empty"), "no .kicad_sch in empty"},
  };
  for (const auto& b : bad) {
    auto r = resolveSch(b.path);
    ASSERT_FALSE(r) << b.path;
    EXPECT_EQ(r.error().Message(), b.want);
  }
  // The right extension is not enough; the file has to exist.
  EXPECT_FALSE(resolveSch(dir.file("missing.kicad_sch")));
}

TEST(LoadSchematic, SymbolsAndTheirFields) {
  testsupport::TempDir dir;
  // The first symbol says "R?" itself, and its instances decide. The path "/root" is listed twice:
  // the entry with a blank reference is passed over, and the next gives R5 and unit 2. Likewise
  // the empty JLC field must not hide the code that "LCSC Part" holds.
  std::string body =
      symbol("R?", "10k",
             "  (property \"Footprint\" \"Resistor_SMD:R_0603_1608Metric\" (at 0 0 0))\n"
             "  (property \"LCSC Part\" \"C25804\")\n  (property \"JLC\" \"\")\n"
             "  (instances (project \"p\" (path \"/root\" (reference \"\")) (path \"/root\" (reference \"R5\") (unit 2))))\n") +
      // Unit A carries no footprint; unit B does, and the merged U1 has it.
      symbol("U1", "LM358", "  (unit 1)\n") +
      symbol("U1", "", "  (unit 2) (property \"Footprint\" \"Package_SO:SOIC-8_3.9x4.9mm_P1.27mm\")\n") +
      symbol("R10", "1k", "  (in_bom no)\n") + symbol("#PWR01", "GND") +
      "(symbol (lib_id \"POWER:VCC\") (property \"Reference\" \"P1\") (property \"Value\" \"VCC\"))\n" +
      symbol("C1", "100n", "  (dnp yes)\n") + symbol("", "no reference") +
      "(lib_symbols (symbol \"Device:R\" (property \"Reference\" \"R\")))\n(wire (pts (xy 0 0) (xy 1 1)))\n";
  auto s = LoadSchematic(dir.write("x.kicad_sch", schematic(body)));
  ASSERT_TRUE(s) << s.error().Message();
  // Eight symbols give six. The two units of U1 become one and the symbol with a blank reference
  // is dropped; the entry under lib_symbols is a library definition and is not placed at all. R5
  // comes before R10 because the numbers are compared as numbers.
  EXPECT_EQ(refs(*s), (Strings{"#PWR01", "C1", "P1", "R5", "R10", "U1"}));

  const Symbol* r5 = find(*s, "R5");
  EXPECT_EQ(r5->Value, "10k");
  // The library name before the colon is cut off the footprint but kept in LibID.
  EXPECT_EQ(r5->Footprint, "R_0603_1608Metric");
  EXPECT_EQ(r5->LibID, "Device:R");
  EXPECT_EQ(r5->LCSC, "C25804");
  EXPECT_EQ(r5->Unit, 2);
  EXPECT_TRUE(r5->Bommable());

  const Symbol* u1 = find(*s, "U1");
  // Each field of the merged symbol comes from a unit that has it: the value from unit 1, since
  // unit 2 leaves it blank, and the footprint from unit 2. The unit number stays 1.
  EXPECT_EQ(u1->Value, "LM358");
  EXPECT_EQ(u1->Footprint, "SOIC-8_3.9x4.9mm_P1.27mm");
  EXPECT_EQ(u1->Unit, 1);

  EXPECT_FALSE(find(*s, "R10")->Bommable()) << "in_bom no";
  // This symbol says in_bom yes and comes from Device, so only the "#" at the start of its
  // reference can keep it off the BOM.
  EXPECT_FALSE(find(*s, "#PWR01")->Bommable());
  EXPECT_FALSE(find(*s, "P1")->Bommable()) << "power library in any letter case";
  EXPECT_TRUE(find(*s, "C1")->DNP);
  // A part that is not fitted still belongs to the BOM; DNP and Bommable() are separate questions.
  EXPECT_TRUE(find(*s, "C1")->Bommable());
}

TEST(LoadSchematic, Hierarchy) {
  testsupport::TempDir dir;
  // The root uses one sub-sheet file twice and names a sheet that does not exist. The reused
  // sheet's symbol has one reference per use, told apart by the sheet path.
  std::string reused =
      symbol("C?", "1u",
             "(instances (project \"p\" (path \"/root/sa\" (reference \"C7\") (unit 1))"
             " (path \"/root/sb\" (reference \"C8\") (unit 1))))\n");
  // The buffer sheet itself names a leaf sheet in a subfolder, so using it twice also reaches the
  // leaf twice. With the sheet uuids sa and sb, the paths "/root/sa" and "/root/sb" select C7 and
  // C8 from the one symbol.
  dir.write("buf.kicad_sch", schematic(reused + sheet("deep/leaf.kicad_sch", "sl"), "buf"));
  dir.write("deep/leaf.kicad_sch", schematic(symbol("D1", "red"), "leaf"));
  // Two files that exist but cannot serve as sheets: one breaks off in the middle of a list, the
  // other is a board under a schematic's name. Neither may stop the rest from loading.
  dir.write("broken.kicad_sch", "(kicad_sch (symbol");
  dir.write("pcb.kicad_sch", "(kicad_pcb (version 1))");
  std::string root = dir.write("top.kicad_sch", schematic(sheet("buf.kicad_sch", "sa") + sheet("gone.kicad_sch") +
                                                          sheet("buf.kicad_sch", "sb") + sheet("broken.kicad_sch") +
                                                          sheet("pcb.kicad_sch") + symbol("R1", "10k")));
  auto s = LoadSchematic(root);
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Path, root);
  // Sheets are listed as they are entered, depth first and once per use, so the leaf follows each
  // buffer. A file that is found but cannot be used is listed here and under Skipped; one that
  // does not exist appears only under Skipped.
  EXPECT_EQ(s->Sheets, (Strings{"buf.kicad_sch", "deep/leaf.kicad_sch", "buf.kicad_sch", "deep/leaf.kicad_sch",
                                "broken.kicad_sch", "pcb.kicad_sch"}));
  EXPECT_EQ(s->Skipped, (Strings{"gone.kicad_sch", "broken.kicad_sch", "pcb.kicad_sch"}));
  // D1 is reached through both buffers, but it has no reference per use, so both visits give the
  // same designator and one symbol remains.
  EXPECT_EQ(refs(*s), (Strings{"C7", "C8", "D1", "R1"}));
}

TEST(LoadSchematic, KiCad6ReferencesFromTheRootTable) {
  testsupport::TempDir dir;
  // KiCad 6 keeps every sheet's real references in the root's table, keyed by the sheet path
  // below the root and the symbol's uuid; the symbols' own Reference properties may be stale.
  // Each use may also have a value and footprint of its own, which win over the symbol's fields
  // when not blank.
  dir.write("buf.kicad_sch", schematic(symbol("C?", "1u", "(property \"Footprint\" \"L:C_0402\")\n"), "buf"));
  std::string table =
      "(symbol_instances\n"
      "  (path \"/sa/u-C?\" (reference \"C7\") (unit 1) (value \"\") (footprint \"\"))\n"
      "  (path \"/sb/u-C?\" (reference \"C8\") (unit 2) (value \"2u2\") (footprint \"L:C_0805\"))\n"
      "  (path \"/u-R?\" (reference \"R1\") (unit 1) (value \"10k\") (footprint \"\"))\n"
      "  (path \"/u-gone\" (reference \"R9\") (unit 1) (value \"\") (footprint \"\")))\n";
  // The keys leave out the root's own uuid: "/sa/u-C?" is the symbol u-C? inside the sheet sa, and
  // "/u-R?" is a symbol on the root itself. D1 has no row and keeps the reference it carries. The
  // row for u-gone matches no symbol, so R9 must not appear.
  std::string root = dir.write("top.kicad_sch", schematic(sheet("buf.kicad_sch", "sa") + sheet("buf.kicad_sch", "sb") +
                                                          symbol("R?", "10k") + symbol("D1", "red") + table));
  auto s = LoadSchematic(root);
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(refs(*s), (Strings{"C7", "C8", "D1", "R1"}));
  EXPECT_EQ(find(*s, "C7")->Value, "1u");
  EXPECT_EQ(find(*s, "C7")->Footprint, "C_0402");
  EXPECT_EQ(find(*s, "C8")->Value, "2u2");
  EXPECT_EQ(find(*s, "C8")->Footprint, "C_0805");
  // The unit comes from the table as well: the symbol itself says 1, and the row for "/sb" says 2.
  EXPECT_EQ(find(*s, "C8")->Unit, 2);
  EXPECT_EQ(find(*s, "R1")->Value, "10k");
}

TEST(LoadSchematic, NumberedFieldsOfKiCad6And7) {
  testsupport::TempDir dir;
  // A designer's own field called "Value" (here a distributor number) is not the value.
  std::string fields =
      "(symbol (lib_id \"Device:C\") (unit 1) (in_bom yes) (on_board yes) (uuid u1)\n"
      "  (property \"Reference\" \"C1\" (id 0)) (property \"Value\" \"0.1uF\" (id 1))\n"
      "  (property \"Footprint\" \"L:C_0402\" (id 2)) (property \"Value\" \"311-3342-1-ND\" (id 4))\n"
      "  (property \"Reference\" \"X9\" (id 5)) (property \"Footprint\" \"L:Other\" (id 6)))\n";
  auto s = LoadSchematic(dir.write("a.kicad_sch", schematic(fields)));
  ASSERT_TRUE(s) << s.error().Message();
  // The X9 of the later Reference field must not replace C1 either; otherwise the designer's field
  // would rename the part.
  ASSERT_EQ(refs(*s), (Strings{"C1"}));
  // The field with id 1 is kept although another one called Value follows with id 4. A reader that
  // lets the last match win would return the distributor number.
  EXPECT_EQ(s->Symbols[0].Value, "0.1uF");
  EXPECT_EQ(s->Symbols[0].Footprint, "C_0402");
}

TEST(LoadSchematic, SheetCycleEnds) {
  testsupport::TempDir dir;
  dir.write("b.kicad_sch", schematic(sheet("a.kicad_sch") + symbol("R2", "1k"), "b"));
  // Each file names the other, and this one spells the name with a leading "./", so the loop has
  // to be noticed by the file that is reached and not by the text of its name.
  std::string a = dir.write("a.kicad_sch", schematic(sheet("./b.kicad_sch") + symbol("R1", "1k"), "a"));
  auto s = LoadSchematic(a);
  ASSERT_TRUE(s) << s.error().Message();
  // The names appear as they were written in the sheets. The step back to a.kicad_sch is listed
  // but not read again, and since nothing went wrong with the file, it does not count as skipped.
  EXPECT_EQ(s->Sheets, (Strings{"./b.kicad_sch", "a.kicad_sch"}));
  EXPECT_TRUE(s->Skipped.empty());
  EXPECT_EQ(refs(*s), (Strings{"R1", "R2"}));

  // A sheet that includes itself, reached through a link, is read once as well.
  dir.write("self.kicad_sch", schematic(sheet("loop/self.kicad_sch") + symbol("U1", "x"), "self"));
  // The link points at the folder it lies in, so loop/self.kicad_sch is the same file under a
  // longer path, and each further round would add another "loop/". Comparing path texts would not
  // find the repeat.
  std::filesystem::create_directory_symlink(dir.path(), dir.file("loop"));
  auto self = LoadSchematic(dir.file("self.kicad_sch"));
  ASSERT_TRUE(self) << self.error().Message();
  EXPECT_EQ(refs(*self), (Strings{"U1"}));
}

TEST(LoadSchematic, OnlyPlainFilesAreReadAsSheets) {
  testsupport::TempDir dir;
  // Opening a pipe for reading waits until someone writes to it, and nobody does here. The kind of
  // file has to be checked before it is opened, or the test would hang.
  ASSERT_EQ(mkfifo(dir.file("pipe.kicad_sch").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.kicad_sch"));
  // The third name climbs to the root folder, where further ".." steps change nothing, and then
  // down to /dev/zero, which would deliver bytes without end if it were read. R1 shows that the
  // sheet naming all three still loads.
  auto s = LoadSchematic(dir.write("top.kicad_sch", schematic(sheet("pipe.kicad_sch") + sheet("folder.kicad_sch") +
                                                               sheet("../../../../../../../../../dev/zero") +
                                                               symbol("R1", "1k"))));
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Skipped, (Strings{"pipe.kicad_sch", "folder.kicad_sch", "../../../../../../../../../dev/zero"}));
  EXPECT_EQ(refs(*s), (Strings{"R1"}));
}

TEST(LoadSchematic, RootThatIsNotASchematic) {
  testsupport::TempDir dir;
  // Each text is written to the same file name in turn, so the messages differ only by content. In
  // the last case, column 42 is the quote that opens "R1, so the error points at where the string
  // starts and not at where the text ends. An empty file and a binary one both fail on their first
  // character.
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"(kicad_pcb (version 20240108))", "x.kicad_sch is not a schematic"},
      {"", "parse x.kicad_sch: line 1, column 1: expected '('"},
      {"\x89PNG\r\n\x1a\n", "parse x.kicad_sch: line 1, column 1: expected '('"},
      {"(kicad_sch (symbol (property \"Reference\" \"R1", "parse x.kicad_sch: line 1, column 42: unterminated string"},
  };
  for (const auto& c : cases) {
    auto s = LoadSchematic(dir.write("x.kicad_sch", c.text));
    ASSERT_FALSE(s) << c.want;
    EXPECT_EQ(s.error().Message(), c.want);
  }
  // The doubled parentheses make a list whose only entry is the schematic.
  auto wrapped = LoadSchematic(dir.write("w.kicad_sch", "((kicad_sch " + symbol("R1", "1k") + "))"));
  ASSERT_TRUE(wrapped) << "a root list holding only the schematic is unwrapped";
  EXPECT_EQ(refs(*wrapped), (Strings{"R1"}));
}

TEST(LoadSchematic, FixtureProjects) {
  REQUIRE_FIXTURES();
  // The project is a path below the kicad folder, which is why the older boards start with "../".
  // An empty ref means that no single symbol is checked for that project. A sheet file used twice,
  // such as io_buffer.kicad_sch, is listed twice.
  struct Want {
    const char* project;
    Strings sheets;
    const char* ref;
    const char* value;
    const char* footprint;
  } wants[] = {
      {"m17-mainboard",
       {"mcu_power.kicad_sch", "Audio.kicad_sch", "baseband.kicad_sch", "connectors.kicad_sch"},
       "L201", "10u", "L_Vishay_IHLP-2525"},
      {"glasgow-revc3", {"io_banks.kicad_sch", "io_buffer.kicad_sch", "io_buffer.kicad_sch"}, "C45", "u1",
       "C_0402_1005Metric"},
      {"tt-demoboard", {"rp2040.kicad_sch"}, "C3", "6800pF", "C_0603_1608Metric"},
      {"m17-hmi", {}, "R13", "10k", "R_0603_1608Metric"},
      {"kaseta", {}, "", "", ""},
      {"thunderscope-back-endcap", {}, "", "", ""},
      // KiCad 6 and 7.
      {"../kicad-6-7/bitaxe-max-v2",
       {"bm1397.kicad_sch", "fan.kicad_sch", "power.kicad_sch", "esp32.kicad_sch"},
       "R35", "10k", "R_0402_1005Metric"},
      {"../kicad-6-7/tkey-tk1",
       {"powersupply.kicad_sch", "application_fpga.kicad_sch", "usb_to_serial.kicad_sch"},
       "C7", "0.10uF", "CAPC1005X06L"},
      {"../kicad-6-7/smartknob-view-base", {}, "C2", "0.1uF", "C_0603_1608Metric"},
      {"../kicad-6-7/ctf2023-badge", {}, "C15", "100nF", "C_0402_1005Metric"},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(w.project);
    auto s = LoadSchematic(testsupport::FixturesDir() + "/kicad/" + w.project);
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_EQ(s->Sheets, w.sheets);
    EXPECT_TRUE(s->Skipped.empty());
    EXPECT_FALSE(s->Symbols.empty());
    Strings r = refs(*s);
    // Looking at neighbours is enough to find every repeat, because the next line requires the
    // list to be sorted.
    EXPECT_TRUE(std::adjacent_find(r.begin(), r.end()) == r.end()) << "one symbol per designator";
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](const auto& a, const auto& b) { return refLess(a, b); }));
    // Tests for the empty string by its first character. Looking up an empty reference would find
    // nothing and fail the check below.
    if (*w.ref == 0) continue;
    const Symbol* sym = find(*s, w.ref);
    ASSERT_NE(sym, nullptr) << w.ref;
    EXPECT_EQ(sym->Value, w.value);
    EXPECT_EQ(sym->Footprint, w.footprint);
  }
}

TEST(LoadSchematic, ReusedSheetPlacesBothCopies) {
  REQUIRE_FIXTURES();
  auto s = LoadSchematic(testsupport::FixturesDir() + "/kicad/glasgow-revc3/glasgow.kicad_pro");
  ASSERT_TRUE(s) << s.error().Message();
  // io_buffer.kicad_sch is used as IO_Buffer_A and IO_Buffer_B; each symbol there has two references.
  for (const char* ref : {"C59", "C45", "U20", "U13"}) EXPECT_NE(find(*s, ref), nullptr) << ref;
  auto bommable = std::count_if(s->Symbols.begin(), s->Symbols.end(), [](const Symbol& x) { return x.Bommable(); });
  // An exact count over both copies of the reused sheet, so losing one copy or counting a symbol
  // twice shows up even for parts not named above.
  EXPECT_EQ(bommable, 234);

  auto tt = LoadSchematic(testsupport::FixturesDir() + "/kicad/tt-demoboard");
  ASSERT_TRUE(tt);
  EXPECT_TRUE(find(*tt, "C3")->DNP);
}

// The schematic reads not-fitted parts as the board does, so a comparison does not see a
// difference where both sides say the same thing two ways.
TEST(LoadSchematic, NotFittedByFieldOrValue) {
  testsupport::TempDir dir;
  // R1 counts "T" as yes, while R2's "no" and R5's blank field leave the part fitted. R3 and R4
  // say it through the value alone. R6 has the field saying yes and the symbol's own dnp saying
  // no, and the field wins.
  std::string body = symbol("R1", "10k", "  (property \"DNP\" \"T\")\n") +
                     symbol("R2", "10k", "  (property \"Do Not Populate\" \"no\")\n") + symbol("R3", "DNI") +
                     symbol("R4", "not fitted") + symbol("R5", "10k", "  (property \"DNP\" \"\")\n") +
                     symbol("R6", "10k", "  (property \"DNP\" \"yes\") (dnp no)\n");
  auto s = LoadSchematic(dir.write("x.kicad_sch", schematic(body)));
  ASSERT_TRUE(s) << s.error().Message();
  Strings dnp;
  for (const auto& sym : s->Symbols)
    if (sym.DNP) dnp.push_back(sym.Ref);
  // R2 and R5 are the ones missing: having such a field is not enough, its content decides.
  EXPECT_EQ(dnp, (Strings{"R1", "R3", "R4", "R6"}));
}
