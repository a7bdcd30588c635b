// The csv reader and the BOM and placement importers, on small derived files and the real
// production files of the M17 boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "kicad/bom.hpp"
#include "kicad/cpl.hpp"
#include "kicad/kicad.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

using namespace kicad;
using Rows = std::vector<CSVRow>;

TEST(ParseCSV, FollowsTheLenientDialect) {
  struct Case {
    const char* name;
    std::string text;
    Rows want;
  };
  // A quote opens a quoted field only as the first character after leading white space, so in 5"x
  // it is plain text. Inside a quoted field a doubled quote gives one, and a CRLF becomes a single
  // line feed. Lines with nothing on them yield no record, but ",,," is a record of four empty
  // cells. Records may differ in length as long as no quoted field runs over a line end.
  const Case cases[] = {
      {"quoted comma", "a,\"C1, C2\",b\n", {{"a", "C1, C2", "b"}}},
      {"crlf and blank lines", "\r\na,b\r\n\r\n\nc\r\n", {{"a", "b"}, {"c"}}},
      {"carriage return at the very end dropped", "a,b\r", {{"a", "b"}}},
      {"leading white space dropped, trailing kept", "  a , \t b\n", {{"a ", "b"}}},
      {"leading no-break space dropped", "\xC2\xA0x,y\n", {{"x", "y"}}},
      {"space before an opening quote", "a, \"b,c\"\n", {{"a", "b,c"}}},
      {"quote inside an unquoted field", "5\"x,y\n", {{"5\"x", "y"}}},
      {"stray quote inside a quoted field", "\"a\"b\",c\n", {{"a\"b", "c"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
      {"quoted field across lines", "\"a\r\nb\",c\nd,e\n", {{"a\nb", "c"}, {"d", "e"}}},
      {"field across lines with a doubled quote", "h,i\n\"5\"\"\n6\",x\n", {{"h", "i"}, {"5\"\n6", "x"}}},
      {"blank rows need not match the header", "a,\"b\nc\"\n\n,,,\nd,e\n", {{"a", "b\nc"}, {"", "", "", ""}, {"d", "e"}}},
      {"ragged records", "a,b,c\nd\ne,f,g,h\n", {{"a", "b", "c"}, {"d"}, {"e", "f", "g", "h"}}},
      {"empty fields", ",,\n", {{"", "", ""}}},
      {"tabs are not separators", "a\tb,c\n", {{"a\tb", "c"}}},
      {"byte-order mark stays in the first field", "\xEF\xBB\xBFRef,X\n", {{"\xEF\xBB\xBFRef", "X"}}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    auto got = parseCSV(c.text);
    // Stops the test here because the next line dereferences the result.
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(ParseCSV, AQuoteLeftOpenIsAnErrorAtItsLineAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // The position is that of the opening quote, counted from 1 in lines of the file, blank ones
  // included. In the designator case the field opened before R3 would run on to the quote after
  // R4, giving 1k, one long cell, a footprint and a code. That is four cells, as many as the
  // header has, so the width alone cannot expose the mistake. The quote before R4 can: it is
  // neither doubled nor followed by a comma.
  const Case cases[] = {
      {"runs to the end", "x,\"abc\ndef", "line 1, column 3: unclosed quote"},
      {"after a quoted record over two lines", "\"a\nb\",c\n\nd,e,\"R3, R4\nR5,10k\n",
       "line 4, column 5: unclosed quote"},
      {"crlf lines count once", "h\r\nv\r\n\"x\r\n", "line 3, column 1: unclosed quote"},
      // A designator cell missing its closing quote: the next row's quoted cell would close it,
      // and the two rows would read as one line item with the cells of both as designators.
      {"closed by a quote on a later row",
       "Comment,Designator,Footprint,LCSC Part #\n"
       "1k,\"R3,R_0603_1608Metric,\n"
       "4.7k,\"R4\",R_0603_1608Metric,C23162\n",
       "line 2, column 4: unclosed quote"},
      {"closed on a later row, leaving a record too long", "a,b,c\n1,\"2,3\n4\",5,6\n7,8,9\n",
       "line 2, column 3: unclosed quote"},
      {"closed on a later row, leaving a later record short", "a,b\n\"1\n2\",3\n4\n",
       "line 2, column 1: unclosed quote"},
      {"a well-formed field over lines before the one left open", "a,b\n\"1\n2\",3\n4,\"5,6\n",
       "line 4, column 3: unclosed quote"},
  };
  for (const auto& c : cases) {
    auto got = parseCSV(c.text);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().Message(), c.want) << c.name;
  }
}

TEST(ParseCSV, BinaryGarbageComesBackAsRecords) {
  std::string junk;
  // 7919 is odd, so each run of 256 steps yields every byte value once, and the junk is the same
  // on every run. Successive bytes fall by 17 modulo 256, so a quote (34) always follows a "3"
  // (51). It therefore never opens a field, and the parse succeeds. Other constants could produce
  // an unclosed quote and fail the test.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
  junk[100] = '\0';
  auto rows = parseCSV(junk);
  ASSERT_TRUE(rows.has_value()) << rows.error().Message();
  EXPECT_FALSE(rows->empty());
}

TEST(CSVCells, HeaderNormalisationAndColumnMatching) {
  // Only ASCII letters, digits and "#" survive, in lower case, which removes spaces, brackets, a
  // byte-order mark and the Ü. Lower-casing has to come before that filter, or the Kelvin sign
  // would be dropped instead of becoming "k".
  EXPECT_EQ(normHeader("LCSC Part #"), "lcscpart#");
  EXPECT_EQ(normHeader("Mid X"), "midx");
  EXPECT_EQ(normHeader("Center-X(mm)"), "centerxmm");
  EXPECT_EQ(normHeader("\xEF\xBB\xBF" "Designator"), "designator");
  EXPECT_EQ(normHeader("Wert \xC3\x9C"), "wert");
  EXPECT_EQ(normHeader("\xE2\x84\xAA" "ey"), "key");  // Kelvin sign lowers to k

  const std::vector<std::string_view> des = {"designator", "ref"};
  EXPECT_EQ(matchCol({"Ref", "Designator"}, des), 1) << "synonym order beats column order";
  EXPECT_EQ(matchCol({"Qty", "Part Value"}, {"value"}), 1) << "substring pass";
  // Whole names are tried before substrings, so the exact "Reference" wins over the earlier column
  // that merely contains it. In the next line only the substring is left to match, giving column
  // 0.
  EXPECT_EQ(matchCol({"Manufacturer Reference", "Reference"}, {"reference"}), 1);
  EXPECT_EQ(matchCol({"Manufacturer Reference", "Value"}, {"reference"}), 0);
  // An empty heading matches nothing, and -1 says that no column was found.
  EXPECT_EQ(matchCol({"", "Value"}, {"footprint"}), -1);
}

TEST(CSVCells, NumbersLayersAndDesignators) {
  // Qualified, because a plain atoi could select the C library's function, which returns -2 for
  // "-2". This one reads the leading digits after trimming and gives 0 for a sign, for a word and
  // for a number too large to hold.
  EXPECT_EQ(kicad::atoi("4 pcs"), 4);
  EXPECT_EQ(kicad::atoi(" 12 "), 12);
  EXPECT_EQ(kicad::atoi("-2"), 0);
  EXPECT_EQ(kicad::atoi("x3"), 0);
  EXPECT_EQ(kicad::atoi("99999999999999999999"), 0);
  EXPECT_DOUBLE_EQ(parseFloat(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(parseFloat("-3e1"), -30);
  // The whole cell must be a finite number, otherwise the result is 0. A caller that has to tell a
  // bad cell from a real zero cannot rely on this function alone.
  EXPECT_DOUBLE_EQ(parseFloat("12.5mm"), 0);
  EXPECT_DOUBLE_EQ(parseFloat("nan"), 0);
  EXPECT_DOUBLE_EQ(parseFloat("1e999"), 0);
  for (const char* b : {"Bottom", "B", "back", " bot "}) EXPECT_EQ(normLayer(b), "bottom") << b;
  // An empty cell counts as top.
  for (const char* t : {"T", "Top", "", "front"}) EXPECT_EQ(normLayer(t), "top") << t;

  // Commas, semicolons and white space all separate, and a run of them counts once, so no empty
  // designators appear.
  EXPECT_EQ(splitDesignators("R1, R2;R3  R4\t,"), (std::vector<std::string>{"R1", "R2", "R3", "R4"}));
  // Panel copies carry an underscore and a number. Dropping that suffix turns R1_1 and R1_2 into a
  // single R1.
  EXPECT_EQ(collapsePanel({"R1_1", "R1_2", "R2_1"}), (std::vector<std::string>{"R1", "R2"}));
  // The result is sorted, not kept in input order: C comes before R10. "X_" has no number after
  // its underscore and "_3" has nothing before it, so both stay whole.
  EXPECT_EQ(collapsePanel({"R10", "C_1", "X_", "_3"}), (std::vector<std::string>{"C", "R10", "X_", "_3"}));

  EXPECT_TRUE(IsBOMFile("dir/bom.CSV"));
  EXPECT_TRUE(IsBOMFile("x.tsv"));
  EXPECT_FALSE(IsBOMFile("board.kicad_pcb"));
  // The dot belongs to the folder, so the file itself has no extension.
  EXPECT_FALSE(IsBOMFile("my.csv/board"));
}

TEST(ImportBOM, FindsColumnsByHeader) {
  testsupport::TempDir dir;
  auto jlc = ImportBOM(dir.write("a.csv",
                                 "Comment,Designator,Footprint,LCSC Part #\n"
                                 "10k,\"R1, R2\",0603,C25804\n"));
  ASSERT_TRUE(jlc) << jlc.error().Message();
  ASSERT_EQ(jlc->size(), 1u);
  EXPECT_EQ((*jlc)[0].Value, "10k");
  EXPECT_EQ((*jlc)[0].Designators, (std::vector<std::string>{"R1", "R2"}));
  EXPECT_EQ((*jlc)[0].Footprint, "0603");
  EXPECT_EQ((*jlc)[0].LCSC, "C25804");
  // Without a quantity column the designators are counted.
  EXPECT_EQ((*jlc)[0].Quantity, 2);

  auto kicadExport = ImportBOM(dir.write("b.csv",
                                         "\n,,\nReference,Value,Datasheet,Footprint,Qty,DNP\n"
                                         "C1,100n,~,C_0402,2 pcs,DNP\n"
                                         ",,,,,\n"
                                         "  ,  ,x\n"  // neither designator nor value: dropped
                                         "R1_1 R1_2,1k\n"));  // a short row: missing cells are empty
  ASSERT_TRUE(kicadExport) << kicadExport.error().Message();
  ASSERT_EQ(kicadExport->size(), 2u);
  const Item& c1 = (*kicadExport)[0];
  // The cell "2 pcs" decides, although the row names one designator.
  EXPECT_EQ(c1.Quantity, 2);
  EXPECT_EQ(c1.Footprint, "C_0402");
  EXPECT_EQ(c1.DNPReason, "field DNP=DNP") << "KiCad's BOM export writes DNP in its DNP column";
  const Item& r1 = (*kicadExport)[1];
  EXPECT_EQ(r1.Bases, (std::vector<std::string>{"R1"}));
  // This short row has no quantity cell, so the count falls back to the designators R1_1 and R1_2.
  // The bases would give 1, which is too few for a panel of two.
  EXPECT_EQ(r1.Quantity, 2);
  EXPECT_EQ(r1.Footprint, "");

  // The separator is the comma even in a .tsv file. "Part Value" is found by its substring, and
  // with no designators the item is identified by its value.
  auto byValue = ImportBOM(dir.write("c.tsv", "Part Value,Count\n4k7,3\n"));
  ASSERT_TRUE(byValue) << byValue.error().Message();
  EXPECT_EQ((*byValue)[0].Value, "4k7");
  EXPECT_EQ((*byValue)[0].Quantity, 3);
  EXPECT_EQ((*byValue)[0].ID(), "4k7");
}

TEST(ImportBOM, BadFilesGiveTheirError) {
  testsupport::TempDir dir;
  // The length is passed because the text holds zero bytes; without it the string would end at the
  // first one.
  const std::string garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\n\xff\xd8\xff,\xe0\x01\n", 28);
  // Two messages tell apart how far a file got. "empty BOM" means no record with content follows
  // the header or there is no header at all, while "no rows in BOM" means records followed but
  // none had a designator or a value. Quote errors are prefixed with the file name, without its
  // folder.
  struct Case {
    const char* name;
    std::string text;
    const char* want;
  } cases[] = {
      {"empty", "", "empty BOM"},
      {"only blank lines", "\n\n , \n", "empty BOM"},
      {"header only", "Designator,Value\n", "empty BOM"},
      {"header and blank cells", "Designator,Value\n,\n", "no rows in BOM"},
      {"no designator or value column", "Footprint,Qty\n0603,1\n", "could not detect BOM columns (need Designator/Value)"},
      {"rows without content", "Designator,Value\n,,x\n", "no rows in BOM"},
      {"binary garbage", garbage, "could not detect BOM columns (need Designator/Value)"},
      {"mismatched quote", "Designator,Value\nR1,1k\n\"R3, R4,4k7\nR5,10k\n", "bad.csv: line 3, column 1: unclosed quote"},
      {"quote left open in a designator cell",
       "Comment,Designator,Footprint,LCSC Part #\n1k,\"R3,R_0603_1608Metric,\n4.7k,\"R4\",R_0603_1608Metric,C23162\n",
       "bad.csv: line 2, column 4: unclosed quote"},
  };
  for (const auto& c : cases) {
    auto r = ImportBOM(dir.write("bad.csv", c.text));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().Message(), c.want) << c.name;
  }
  EXPECT_FALSE(ImportBOM(dir.file("absent.csv")));
}

TEST(ImportCPL, ReadsPositionFiles) {
  testsupport::TempDir dir;
  auto kicadPos = ImportCPL(dir.write("pos.csv",
                                      "Ref,Val,Package,PosX,PosY,Rot,Side\n"
                                      "R1,10k,R_0603,12.5,-3,90,bottom\n"
                                      ",1k,R_0603,1,1,0,top\n"
                                      "C1,100n,C_0402,12.5mm,4\n"));
  ASSERT_TRUE(kicadPos) << kicadPos.error().Message();
  // Three rows went in; the one without a designator is dropped.
  ASSERT_EQ(kicadPos->size(), 2u);
  const Placement& r1 = (*kicadPos)[0];
  EXPECT_EQ(r1.Designator, "R1");
  EXPECT_DOUBLE_EQ(r1.X, 12.5);
  EXPECT_DOUBLE_EQ(r1.Y, -3);
  EXPECT_DOUBLE_EQ(r1.Rotation, 90);
  EXPECT_EQ(r1.Layer, "bottom");
  EXPECT_EQ(r1.Value, "10k");
  EXPECT_EQ(r1.Package, "R_0603");
  const Placement& c1 = (*kicadPos)[1];
  EXPECT_DOUBLE_EQ(c1.X, 12.5) << "the assembler's template writes millimetres with their unit";
  EXPECT_DOUBLE_EQ(c1.Rotation, 0) << "no rotation cell: not rotated";
  // The row ends before its Side cell, and an empty layer cell reads as top.
  EXPECT_EQ(c1.Layer, "top");

  auto noLayer = ImportCPL(dir.write("b.csv", "Designator,X,Y\nU1,1,2\n"));
  ASSERT_TRUE(noLayer);
  EXPECT_EQ((*noLayer)[0].Layer, "") << "no layer column, no layer";
}

TEST(ImportCPL, BadFilesGiveTheirError) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    const char* want;
  } cases[] = {
      {"empty", "", "empty CPL"},
      {"header only", "Designator,Mid X,Mid Y\n\n", "empty CPL"},
      {"no Y column", "Designator,Mid X,Rotation\nR1,1,2\n", "could not detect CPL columns (need Designator/X/Y)"},
      {"no designators", "Designator,X,Y\n,1,2\n", "no placements in CPL"},
      {"binary garbage", std::string("\0\1\2\"\xff\n\xfe,\x80", 9), "could not detect CPL columns (need Designator/X/Y)"},
      {"word for a coordinate", "Designator,Mid X,Mid Y\nR1,1,2\nR2,abc,2\n",
       "line 3, column 2 \"Mid X\": \"abc\" is not a number"},
      {"not a number", "Designator,X,Y\n\nR1,1,NaN\n", "line 3, column 3 \"Y\": \"NaN\" is not a number"},
      {"beyond any double", "Ref,PosX,PosY\nR1,1e999,0\n", "line 2, column 2 \"PosX\": \"1e999\" is not a number"},
      {"empty coordinate", "Ref,PosX,PosY\nR1,,0\n", "line 2, column 2 \"PosX\": \"\" is not a number"},
      {"another unit", "Ref,PosX,PosY\nR1,12in,0\n", "line 2, column 2 \"PosX\": \"12in\" is not a number"},
      {"rotation with a word", "Ref,PosX,PosY,Rot\nR1,1,2,left\n", "line 2, column 4 \"Rot\": \"left\" is not a number"},
      {"infinite rotation", "Ref,PosX,PosY,Rot\nR1,1,2,-inf\n", "line 2, column 4 \"Rot\": \"-inf\" is not a number"},
      {"line counted across a quoted line break", "Ref,Val,PosX,PosY\nR1,\"a\nb\",1,2\nR2,x,1,y\n",
       "line 4, column 4 \"PosY\": \"y\" is not a number"},
      {"unclosed quote", "Ref,PosX,PosY\n\"R1,1,2\n", "line 2, column 1: unclosed quote"},
  };
  for (const auto& c : cases) {
    auto r = ImportCPL(dir.write("bad.csv", c.text));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().Message(), c.want) << c.name;
  }
}

TEST(FindCPL, TriesNamesInOrder) {
  testsupport::TempDir dir;
  std::string bom = dir.write("board_bom.csv", "x");
  // Names made by replacing "bom" come first, then those that append to the full name, then the
  // fixed ones. The order is the contract: when several files exist, the earliest name is taken.
  const std::vector<std::string> order = {
      "board_cpl.csv",     "board_pos.csv",     "board_positions.csv", "board_placement.csv",
      "board_bom-cpl.csv", "board_bom_cpl.csv", "board_bom-pos.csv",   "board_bom_pos.csv",
      "cpl.csv",           "positions.csv",     "pos.csv"};
  EXPECT_EQ(findCPL(bom), "");
  // All candidates exist at the start, and the loop deletes each winner, so every name must win
  // while all later ones are still there.
  for (const auto& name : order) dir.write(name, "x");
  for (const auto& name : order) {
    EXPECT_EQ(findCPL(bom), dir.file(name));
    std::filesystem::remove(dir.file(name));
  }
  EXPECT_EQ(findCPL(bom), "");

  // The inserted word is lower case, the rest keeps its case; a folder is not a file.
  std::string mine = dir.write("MyBOM_v2.csv", "x");
  // This folder has the name that would be tried first, so the search must pass over it to reach
  // the pos file.
  std::filesystem::create_directory(dir.file("Mycpl_v2.csv"));
  dir.write("Mypos_v2.csv", "x");
  EXPECT_EQ(findCPL(mine), dir.file("Mypos_v2.csv"));

  // A BOM named like a placement file is never its own placement file.
  std::string pos = dir.write("sub/POS.csv", "x");
  // The sub folder holds nothing else, so the search could only find the BOM itself, for instance
  // where the file system ignores case and "pos.csv" opens "POS.csv".
  EXPECT_EQ(findCPL(pos), "");
}

TEST(PlacementFrame, WidensTheBoxByTwoMillimetres) {
  // No placements give no frame, not a box around the origin.
  EXPECT_FALSE(placementFrame({}).has_value());
  auto at = [](double x, double y) {
    Placement p;
    p.X = x;
    p.Y = y;
    return p;
  };
  auto one = placementFrame({at(10, 20)});
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->Min, (Point{8, 18}));
  EXPECT_EQ(one->Max, (Point{12, 22}));
  // Empty() is true although the box spans 4 by 4, so it must not be used to test whether the box
  // has a size.
  EXPECT_TRUE(one->Empty());
  auto two = placementFrame({at(-5, 3), at(7, -1)});
  // The smallest x and y come from different placements: -5 - 2 = -7 and -1 - 2 = -3.
  EXPECT_EQ(two->Min, (Point{-7, -3}));
  EXPECT_EQ(two->Max, (Point{9, 5}));
}

TEST(ImportFixtures, ProductionFilesOfTheM17Boards) {
  REQUIRE_FIXTURES();
  std::string prod = testsupport::FixturesDir() + "/kicad/m17-mainboard/production/";
  auto bom = ImportBOM(prod + "bom-digipot.csv");
  ASSERT_TRUE(bom) << bom.error().Message();
  // The counts and first rows are those of the stored production files, so replacing a fixture
  // means updating them here.
  EXPECT_EQ(bom->size(), 77u);
  const Item& first = bom->front();
  EXPECT_EQ(first.Designators, (std::vector<std::string>{"C201", "C214", "C219", "C221", "C227"}));
  EXPECT_EQ(first.Footprint, "0603");
  EXPECT_EQ(first.Quantity, 5);
  EXPECT_EQ(first.Value, "10n");
  EXPECT_EQ(first.LCSC, "Generic C/10nF/X7R/25V/0603") << "free text in the code column is kept";

  auto cpl = ImportCPL(prod + "positions-digipot.csv");
  ASSERT_TRUE(cpl) << cpl.error().Message();
  EXPECT_EQ(cpl->size(), 183u);
  EXPECT_EQ(cpl->front().Designator, "C201");
  EXPECT_DOUBLE_EQ(cpl->front().X, 67.45);
  EXPECT_DOUBLE_EQ(cpl->front().Y, 65.85);
  EXPECT_DOUBLE_EQ(cpl->front().Rotation, 270);
  EXPECT_EQ(cpl->front().Layer, "top");

  std::string hmi = testsupport::FixturesDir() + "/kicad/m17-hmi/production/";
  auto hmiCpl = ImportCPL(hmi + "positions.csv");
  ASSERT_TRUE(hmiCpl);
  // Checked as well as the layers, because all_of is true for an empty list.
  EXPECT_EQ(hmiCpl->size(), 49u);
  EXPECT_TRUE(std::all_of(hmiCpl->begin(), hmiCpl->end(), [](const Placement& p) { return p.Layer == "bottom"; }));
}

TEST(ImportBOM, NotFittedRowsByColumnOrValue) {
  testsupport::TempDir dir;
  auto bom = ImportBOM(dir.write("a.csv",
                                 "Designator,Value,Footprint,DNP\n"
                                 "R1,10k,R_0603,T\n"
                                 "R2,10k,R_0603,\n"
                                 "R3,DNP,R_0603,\n"
                                 "R4,10k,R_0603,no\n"
                                 "R5,NF,R_0603,1\n"));
  ASSERT_TRUE(bom) << bom.error().Message();
  std::vector<std::string> reasons;
  for (const Item& it : *bom) reasons.push_back(it.DNPReason);
  // T and 1 in the DNP column mark a part as not fitted, while "no" and an empty cell do not. R3
  // has an empty cell, so its value DNP decides. For R5 the column gives the reason, even though
  // its value is NF.
  EXPECT_EQ(reasons, (std::vector<std::string>{"field DNP=T", "", "value DNP", "", "field DNP=1"}));
  // The flag and its reason must agree in every row, so code may test either one.
  for (const Item& it : *bom) EXPECT_EQ(it.DNP, !it.DNPReason.empty()) << it.ID();
}
