// Line items from footprints and BOM rows, and loading designs through the one entry point.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "kicad/bom.hpp"
#include "kicad/design.hpp"
#include "support/fixtures.hpp"
#include "support/kicadoracle.hpp"

using namespace kicad;
using Strings = std::vector<std::string>;

namespace {

// Puts the one designator into both Designators and Bases, as a row with a single part has it.
// Quantity and Members are not set, so the quantities the tests expect come out of the merging.
Item part(std::string ref, std::string value, std::string fp, std::string code = "", bool dnp = false,
          bool excluded = false) {
  Item it;
  it.Designators = {ref};
  it.Bases = {ref};
  it.Value = std::move(value);
  it.Footprint = std::move(fp);
  it.LCSC = std::move(code);
  it.DNP = dnp;
  it.ExcludeBOM = excluded;
  return it;
}

// Finds the line item that lists ref anywhere among its designators, not only first. The pointer
// leads into the vector passed in, so it holds only while that vector lives unchanged. Two lookups
// giving the same pointer mean both designators ended up in one line item, which the merge tests
// below use.
const Item* itemWith(const std::vector<Item>& items, const std::string& ref) {
  for (const Item& it : items)
    if (std::find(it.Designators.begin(), it.Designators.end(), ref) != it.Designators.end()) return &it;
  return nullptr;
}

}  // namespace

TEST(MergeItems, GroupsByValueFootprintFlagsPrefixAndCode) {
  // Fourteen parts go in and ten line items come out. Only three groups gain members: R1 with R2
  // and R11, C10 with C11, and RT1 with RT2. Each other part differs from its neighbours in one
  // respect: code, footprint, letter case of the value, or a flag.
  auto items = mergeItems({part("R1", "10k", "R_0603"), part("R2", "10k", "R_0603", "C25804"),
                           part("R10", "10k", "R_0603", "C99999"), part("R11", "10k", "R_0603", "C25804"),
                           part("R3", "10k", "R_0805"), part("R5", "10K", "R_0603"), part("C1", "1u", "C_0603", "", true),
                           part("C2", "1u", "C_0603"), part("D1", "red", "LED", "", false, true),
                           part("D2", "red", "LED", "", false, false), part("C10", "1n", "C_0402", "", false, true),
                           part("C11", "1n", "C_0402", "", false, true), part("RT1", "10k", "R_0603", "C406719"),
                           part("RT2", "10k", "R_0603")});
  // Natural order compares the numbers in designators as numbers, so C2 comes before C10, where
  // byte order would put C10 first. R10 still comes before RT1, because the prefix R sorts ahead
  // of RT.
  Strings ids;
  for (const Item& it : items) ids.push_back(it.ID());
  EXPECT_EQ(ids, (Strings{"C1", "C2", "C10", "D1", "D2", "R1", "R3", "R5", "R10", "RT1"}))
      << "natural order of first designators";

  const Item* r = itemWith(items, "R1");
  // R1 has no code, so it takes C25804, the first code met among its matches, from R2. R11 carries
  // the same code and joins; R10 brings C99999 and has to start an item of its own.
  EXPECT_EQ(r->Designators, (Strings{"R1", "R2", "R11"})) << "a part without a code joins the group's first code";
  EXPECT_EQ(r->Quantity, 3);
  EXPECT_EQ(r->LCSC, "C25804");
  EXPECT_EQ(itemWith(items, "R10")->Designators, (Strings{"R10"})) << "another code is another part";
  EXPECT_EQ(itemWith(items, "R10")->LCSC, "C99999");
  EXPECT_EQ(itemWith(items, "RT1")->Designators, (Strings{"RT1", "RT2"})) << "thermistors never join resistors";
  EXPECT_EQ(itemWith(items, "RT1")->LCSC, "C406719");
  // These compare addresses inside items, so unequal pointers mean separate line items, whatever
  // fields they have in common.
  EXPECT_NE(itemWith(items, "R3"), r) << "another footprint is another line item";
  EXPECT_NE(itemWith(items, "R5"), r) << "10K is not 10k";
  EXPECT_NE(itemWith(items, "C1"), itemWith(items, "C2")) << "dnp splits a group";
  EXPECT_TRUE(itemWith(items, "C1")->DNP);
  EXPECT_NE(itemWith(items, "D1"), itemWith(items, "D2")) << "parts off the BOM stay apart from ordered ones";
  EXPECT_TRUE(itemWith(items, "D1")->ExcludeBOM);
  EXPECT_FALSE(itemWith(items, "D2")->ExcludeBOM);
  EXPECT_EQ(itemWith(items, "C10")->Designators, (Strings{"C10", "C11"}));
  EXPECT_TRUE(itemWith(items, "C10")->ExcludeBOM);
}

TEST(MergeItems, BoardLineItemsNameTheirFootprintsEvenWhereDesignatorsRepeat) {
  // Three footprints carry the designator REF**, so the designator alone cannot say which
  // footprint belongs to which line item. Members has to carry that through the merge.
  Item hole = part("REF**", "MountingHole", "MountingHole_3.2mm", "", false, true);
  Item logo = part("REF**", "LOGO", "Logo_10mm", "", false, true);
  std::vector<Item> in = {hole, logo, hole, part("R1", "1k", "R_0603")};
  // The number in the key tells footprints with the same designator apart: the holes get 0 and 2,
  // the logo gets 1. The merged items must give back exactly these, so the hole item ends with 0
  // and 2 although the logo stood between them.
  for (int i = 0; i < 3; ++i) in[i].Members = {FootprintKey("REF**", i)};
  in[3].Members = {FootprintKey("R1")};
  auto items = mergeItems(in);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Members, (std::vector<FootprintKey>{{"R1", 0}}));
  // Both REF** items have the same first designator, so their order relative to each other is not
  // something to rely on. The value decides which one is which.
  const Item* holes = items[1].Value == "MountingHole" ? &items[1] : &items[2];
  const Item* logos = holes == &items[1] ? &items[2] : &items[1];
  EXPECT_EQ(holes->Members, (std::vector<FootprintKey>{{"REF**", 0}, {"REF**", 2}}));
  EXPECT_EQ(logos->Members, (std::vector<FootprintKey>{{"REF**", 1}}));
}

TEST(MergeItems, RotationOverrideAndNets) {
  // The parts go in as U2, U1, U3, out of designator order, so the sorted result below cannot come
  // from merely keeping the input order.
  Item a = part("U2", "x", "SOIC"), b = part("U1", "x", "SOIC"), c = part("U3", "x", "SOIC");
  a.Nets = {"VCC", "GND"};
  b.Nets = {"GND", "SDA"};
  b.HasRotOverride = true;
  b.RotOverride = 90;
  c.HasRotOverride = true;
  c.RotOverride = 180;
  auto items = mergeItems({a, b, c});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].HasRotOverride);
  // U2 has no override and must not blank out the one U1 brings. Between the two that are set,
  // U1's 90 wins over U3's 180; U1 is ahead of U3 both in the input and by designator.
  EXPECT_EQ(items[0].RotOverride, 90);
  // The nets are the union of all members in sorted order: GND is on both U2 and U1 but is listed
  // once.
  EXPECT_EQ(items[0].Nets, (Strings{"GND", "SDA", "VCC"}));
  EXPECT_EQ(items[0].Designators, (Strings{"U1", "U2", "U3"}));
}

TEST(GroupItems, KeepsGroupedBOMsAndMergesFlatOnes) {
  Item grouped = part("R9", "10k", "0603");
  grouped.Designators = {"R9", "R10", "R2"};
  grouped.Bases = {"R10", "R2", "R9"};  // byte order, as the importer leaves them
  auto kept = GroupItems({grouped, part("C1", "1u", "0603"), part("C2", "1u", "0603")});
  ASSERT_EQ(kept.size(), 3u) << "nothing merged once a row lists several designators";
  // Keeping a grouped BOM still sorts it: the designators within the row become R2, R9, R10, and
  // the rows are ordered by first designator. The row given first therefore comes last, after C1
  // and C2, and its ID changes from R9 to R2.
  EXPECT_EQ(kept[2].Designators, (Strings{"R2", "R9", "R10"}));
  EXPECT_EQ(kept[2].ID(), "R2");

  // The same two capacitors that stayed apart above become one item here, since no row in this
  // list has more than one designator.
  auto merged = GroupItems({part("C2", "1u", "0603"), part("C1", "1u", "0603")});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].Quantity, 2);

  // Two designators on a row are enough to call a BOM grouped: its rows and their codes stay apart.
  Item pair = part("R1", "10k", "0603", "C25804");
  pair.Designators = pair.Bases = {"R1", "R2"};
  auto pairs = GroupItems({pair, part("R3", "10k", "0603", "C99999")});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].Designators, (Strings{"R1", "R2"}));
  EXPECT_EQ(pairs[1].LCSC, "C99999");

  // A row without designators has nothing to take its ID from, so ID() falls back to the value.
  // Grouping must cope with the empty list as well.
  Item noRefs;
  noRefs.Value = "glue";
  EXPECT_EQ(GroupItems({noRefs})[0].ID(), "glue");
  EXPECT_TRUE(uniqueSorted({}).empty());
}

TEST(Load, BOMDesignFindsItsPlacementFile) {
  REQUIRE_FIXTURES();
  // The trailing slash matters, because file names are appended directly and the resulting paths
  // are compared as exact strings.
  std::string hmi = testsupport::FixturesDir() + "/kicad/m17-hmi/production/";
  auto d = Load(hmi + "bom.csv");
  ASSERT_TRUE(d) << d.error().Message();
  EXPECT_EQ(d->Name, "bom");
  EXPECT_EQ(d->BOMPath, hmi + "bom.csv");
  EXPECT_TRUE(d->PCBPath.empty());
  EXPECT_EQ(d->CPLPath, hmi + "positions.csv");
  EXPECT_EQ(d->Items.size(), 31u);
  EXPECT_EQ(d->Placements.size(), 49u);
  // Board is set but empty when the placements come from a file that describes no board. That
  // differs from the next test, where no placement file could be used and Board is not set at all.
  ASSERT_TRUE(d->Board.has_value());
  EXPECT_TRUE(d->Board->Empty());
  EXPECT_TRUE(d->Nets.empty());
  // C10 is looked up although it is not the first designator, which shows that the whole row is
  // one item. Its ID is C3 because the designators are in natural order; byte order would have put
  // C10 first.
  const Item* caps = itemWith(d->Items, "C10");
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(caps->Designators, (Strings{"C3", "C4", "C5", "C10", "C11", "C13", "C15"}));
  EXPECT_EQ(caps->ID(), "C3");
  EXPECT_EQ(caps->Quantity, 7);

  std::string main = testsupport::FixturesDir() + "/kicad/m17-mainboard/production/";
  auto digipot = Load(main + "bom-digipot.csv");
  ASSERT_TRUE(digipot) << digipot.error().Message();
  // The folder holds placement files for two variants. The part of the name after "bom" picks the
  // matching one, so bom-digipot.csv goes with positions-digipot.csv. U501 being present and RV501
  // absent confirms that the right parts list was read.
  EXPECT_EQ(digipot->CPLPath, main + "positions-digipot.csv");
  EXPECT_EQ(digipot->Items.size(), 77u);
  EXPECT_NE(itemWith(digipot->Items, "U501"), nullptr);
  EXPECT_EQ(itemWith(digipot->Items, "RV501"), nullptr);

  auto multiturn = Load(main + "bom-multiturn.csv");
  ASSERT_TRUE(multiturn);
  EXPECT_EQ(multiturn->CPLPath, main + "positions-multiturn.csv");
  EXPECT_NE(itemWith(multiturn->Items, "RV501"), nullptr);

  // Given explicitly, the other variant's placements are used instead.
  auto explicitCPL = Load(main + "bom-multiturn.csv", " " + main + "positions-digipot.csv ");
  ASSERT_TRUE(explicitCPL) << explicitCPL.error().Message();
  // The path was passed with a blank on either side and has to come back without them.
  EXPECT_EQ(explicitCPL->CPLPath, main + "positions-digipot.csv");
}

TEST(Load, PlacementFileProblems) {
  testsupport::TempDir dir;
  // The shared start of the names, board_bom.csv and board_cpl.csv, makes the second file a
  // neighbour that Load may pick up without being told.
  std::string bom = dir.write("board_bom.csv", "Designator,Value\nR1,10k\n");
  dir.write("board_cpl.csv", "not,a,placement\n1,2,3\n");

  auto found = Load(bom);
  ASSERT_TRUE(found) << "a bad neighbouring placement file is ignored";
  EXPECT_TRUE(found->Placements.empty());
  EXPECT_FALSE(found->Board.has_value());
  // A neighbour that could not be read must not be named as the source of the placements, so the
  // path stays empty along with them.
  EXPECT_EQ(found->CPLPath, "");

  // The same file that was passed over above is an error once the caller names it. The message
  // carries only the file name, not its folder, and the reader's own error stays reachable as the
  // cause.
  auto given = Load(bom, dir.file("board_cpl.csv"));
  ASSERT_FALSE(given);
  EXPECT_EQ(given.error().Message(), "placement file board_cpl.csv: could not detect CPL columns (need Designator/X/Y)");
  ASSERT_NE(given.error().Cause(), nullptr);

  auto missing = Load(bom, dir.file("nope.csv"));
  ASSERT_FALSE(missing);
  // Only the start of the message is compared, which leaves the wording of the reason open.
  EXPECT_TRUE(missing.error().Message().starts_with("placement file nope.csv: ")) << missing.error().Message();

  // The upper-case extension must still be accepted as a BOM, so the failure is about the columns
  // and not about the kind of file.
  auto badBOM = Load(dir.write("x.TSV", "Footprint\n0603\n"));
  ASSERT_FALSE(badBOM);
  EXPECT_EQ(badBOM.error().Message(), "could not detect BOM columns (need Designator/Value)");
}

// Each fixture board loads the same from its folder, project file and board file, with a
// placement for every footprint and line items checked by hand against the board file.
TEST(Load, FixtureBoards) {
  REQUIRE_FIXTURES();
  struct Check {
    const char* project;
    // Footprints on the whole board, not in the line item. It is compared both with the number of
    // placements and with the designators summed over all items.
    size_t footprints;
    const char* ref;
    Strings designators;
    const char* value;
    const char* footprint;
    // Compared exactly as the field was written: L201 expects " C506573" with its leading blank,
    // so Load does not trim the codes of a board.
    const char* code;
    bool dnp, excluded;
  };
  const Check checks[] = {
      {"m17-hmi", 59, "R13", {"R13", "R14", "R15", "R17"}, "10k", "R_0603_1608Metric", "", false, false},
      {"m17-hmi", 59, "D2", {"D2"}, "Blue", "LED_LiteOn_LTST-C230", "C125109", false, false},
      {"m17-hmi", 59, "SW2", {"SW2", "SW3", "SW4", "SW5", "SW6", "SW7", "SW8"}, "~", "Capacitive_Touch_Round_12mm", "", false, true},
      {"m17-mainboard", 209, "L201", {"L201"}, "10u", "L_Vishay_IHLP-2525", " C506573", false, false},
      {"m17-mainboard", 209, "RV501", {"RV501", "RV502"}, "10k", "Potentiometer_Bourns_3224J_Horizontal", "C465012", true, false},
      {"m17-mainboard", 209, "J408", {"J408"}, "STLink", "PinHeader_1x04_P2.54mm_Vertical", "", true, true},
      {"tt-demoboard", 321, "C44", {"C44", "C45", "C46", "C47"}, "C_33p_0402_50V", "C_0402_1005Metric", "C107005", true, false},
      {"tt-demoboard", 321, "C3", {"C3"}, "6800pF", "C_0603_1608Metric", "", true, false},
      {"tt-demoboard", 321, "FID1", {"FID1", "FID2", "FID3"}, "Fiducial", "Fiducial_1mm_Mask2mm", "", false, true},
      {"glasgow-revc3", 272, "C11", {"C11", "C12"}, "9p", "C_0402_1005Metric", "", false, false},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(std::string(c.project) + " " + c.ref);
    std::string dir = testsupport::FixturesDir() + "/kicad/" + c.project;
    std::string board = testsupport::BoardOf(dir);
    // Swaps the last three letters, "pcb" for "pro", which turns x.kicad_pcb into x.kicad_pro.
    std::string pro = board.substr(0, board.size() - 3) + "pro";
    for (const std::string& path : {dir, pro, board}) {
      auto d = Load(path);
      ASSERT_TRUE(d) << path << ": " << d.error().Message();
      // Whichever of the three paths was opened, the design names the board file it was read from.
      EXPECT_EQ(d->PCBPath, board);
      EXPECT_TRUE(d->BOMPath.empty());
      EXPECT_EQ(d->Placements.size(), c.footprints) << "do-not-populate parts are placed too";
      ASSERT_TRUE(d->Board.has_value());
      EXPECT_GT(d->Layers, 0);
      const Item* it = itemWith(d->Items, c.ref);
      ASSERT_NE(it, nullptr);
      EXPECT_EQ(it->Designators, c.designators);
      EXPECT_EQ(it->Bases, c.designators);
      EXPECT_EQ(it->Quantity, static_cast<int>(c.designators.size()));
      EXPECT_EQ(it->Value, c.value);
      EXPECT_EQ(it->Footprint, c.footprint);
      EXPECT_EQ(it->LCSC, c.code);
      EXPECT_EQ(it->DNP, c.dnp);
      EXPECT_EQ(it->ExcludeBOM, c.excluded);
      // Adding up the designators of all items must give the footprint count again, so the
      // grouping has neither lost a footprint nor listed one twice.
      size_t listed = 0;
      for (const Item& i : d->Items) listed += i.Designators.size();
      EXPECT_EQ(listed, c.footprints);
      EXPECT_TRUE(std::is_sorted(d->Items.begin(), d->Items.end(),
                                 [](const Item& a, const Item& b) { return refLess(a.ID(), b.ID()); }));
    }
  }
}

TEST(Load, EveryFixtureProjectLoadsThreeWays) {
  REQUIRE_FIXTURES();
  for (const std::string& dir : testsupport::KicadProjects()) {
    std::string board = testsupport::BoardOf(dir);
    std::string pro = board.substr(0, board.size() - 3) + "pro";
    // Filled in the order folder, project file, board file. A failed ASSERT in the loop leaves the
    // whole test, so all three entries exist when they are compared below.
    std::vector<size_t> counts;
    for (const std::string& path : {dir, pro, board}) {
      auto d = Load(path);
      ASSERT_TRUE(d) << path << ": " << d.error().Message();
      size_t listed = 0;
      for (const Item& i : d->Items) listed += static_cast<size_t>(i.Quantity);
      EXPECT_EQ(listed, d->Placements.size()) << path;
      counts.push_back(d->Items.size());
    }
    EXPECT_EQ(counts[0], counts[1]) << dir;
    EXPECT_EQ(counts[0], counts[2]) << dir;
  }
}

TEST(Load, BoardDesignDetails) {
  REQUIRE_FIXTURES();
  auto d = Load(testsupport::FixturesDir() + "/kicad/m17-hmi");
  ASSERT_TRUE(d) << d.error().Message();
  // The name comes from the board, not from the folder m17-hmi that was opened.
  EXPECT_EQ(d->Name, "Module17-HMI");
  auto p = std::find_if(d->Placements.begin(), d->Placements.end(), [](const Placement& p) { return p.Designator == "C1"; });
  ASSERT_TRUE(p != d->Placements.end()) << "no placement C1";
  EXPECT_EQ(p->Layer, "bottom");
  EXPECT_EQ(p->Package, "C_0805_2012Metric");
  EXPECT_EQ(p->Value, "4u7");
  EXPECT_GT(p->BodyW, 0);
  // Lands is keyed by the same footprint name that a placement carries as its Package, so a
  // placement leads to its pads. A two-terminal capacitor has two.
  ASSERT_TRUE(d->Lands.contains("C_0805_2012Metric"));
  EXPECT_EQ(d->Lands.at("C_0805_2012Metric").size(), 2u);
  EXPECT_FALSE(d->Nets.empty());
  EXPECT_GT(d->BoardW, 0);
  const Item* r = itemWith(d->Items, "R13");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(std::is_sorted(r->Nets.begin(), r->Nets.end()));

  // A path that does not exist has to give an error, not an empty design.
  auto none = Load(testsupport::FixturesDir() + "/kicad/nonexistent");
  EXPECT_FALSE(none);
}

// A footprint the assembler places nothing on is left out unless the designer gave it a code.
TEST(Item, NothingToPlaceIsLeftOutUnlessItCarriesACode) {
  struct Case {
    std::string nothing, code;
    bool dnp, excludeBOM, leftOut;
  };
  // A part is left out when it is marked dnp or off the BOM, or when there is nothing to place and
  // it has no code. "no pads" with C2286 therefore stays in, while "holes only" with the same code
  // goes out because of dnp alone.
  const Case cases[] = {
      {"", "", false, false, false},          {"fiducial", "", false, false, true},
      {"no pads", "C2286", false, false, false}, {"holes only", "C2286", true, false, true},
      {"", "C2286", false, true, true},       {"", "", true, false, true},
  };
  for (const Case& c : cases) {
    Item it;
    it.NothingToPlace = c.nothing;
    it.LCSC = c.code;
    it.DNP = c.dnp;
    it.ExcludeBOM = c.excludeBOM;
    EXPECT_EQ(it.ExcludedByDesign(), c.leftOut) << c.nothing << " " << c.code;
  }
}

// Fiducials, logos and bare holes never share a line item with a part of the same value that is placed.
TEST(MergeItems, NothingToPlaceStaysApart) {
  Item pad, mark;
  pad.Designators = pad.Bases = {"TP1"};
  mark.Designators = mark.Bases = {"TP2"};
  // Value, footprint, prefix and flags agree on both parts, so NothingToPlace is the only
  // difference left that can keep them apart.
  pad.Value = mark.Value = pad.Footprint = mark.Footprint = "TestPoint";
  mark.NothingToPlace = "no pads";
  EXPECT_EQ(mergeItems({pad, mark}).size(), 2u);
}

// KiCad reads the older fixture boards: the nets it puts each footprint's pads on are the oracle
// for the nets of every line item and for the board's net list.
TEST(BoardNets, AreTheNetsKicadPutsThePadsOn) {
  REQUIRE_FIXTURES();
  for (const char* name : {"bitaxe-max-v2", "smartknob-view-base"}) {
    std::string board = testsupport::BoardOf(testsupport::FixturesDir() + "/kicad-6-7/" + name);
    auto dump = testsupport::KicadDump("nets", board);
    REQUIRE_KICAD(dump);
    std::map<std::string, std::set<std::string>> netsOf;  // by designator
    std::map<std::string, int> footprints;
    // A multiset, because a designator shared by several footprints may be on one net more than
    // once, and those repeats have to match too.
    std::map<std::string, std::multiset<std::string>> refsOn;  // by net
    std::istringstream in(*dump);
    // Each line holds a designator and then its nets, parted by tabs: R1, GND, VCC adds both nets
    // to R1 and adds R1 to each net. The footprint is counted before the nets are read, so one
    // without any net still counts.
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string ref, net;
      std::getline(fields, ref, '\t');
      ++footprints[ref];
      while (std::getline(fields, net, '\t')) {
        netsOf[ref].insert(net);
        refsOn[net].insert(ref);
      }
    }
    auto d = Load(board);
    ASSERT_TRUE(d) << d.error().Message();
    int compared = 0;
    for (const Item& it : d->Items) {
      std::set<std::string> want;
      bool shared = false;  // a designator on several footprints: KiCad's list cannot tell them apart
      for (const std::string& ref : it.Designators) {
        // Once true it stays true for the whole item. A designator that KiCad's list lacks counts
        // as 0 here, so its item is passed over as well.
        shared = shared || footprints[ref] != 1;
        want.insert(netsOf[ref].begin(), netsOf[ref].end());
      }
      if (shared) continue;
      // The set hands out its nets in byte order and without repeats, so this also requires the
      // item's own list to be sorted and unique.
      EXPECT_EQ(it.Nets, Strings(want.begin(), want.end())) << name << " " << it.ID();
      ++compared;
    }
    // Keeps the test from passing with nearly every item passed over.
    EXPECT_GT(compared, 20) << name;
    std::map<std::string, std::multiset<std::string>> ours;
    for (const Net& n : d->Nets) {
      // The order has to be checked on the net itself, since the multiset filled next sorts the
      // designators its own way.
      EXPECT_TRUE(std::is_sorted(n.Refs.begin(), n.Refs.end(), refLess)) << name << " " << n.Name;
      ours[n.Name].insert(n.Refs.begin(), n.Refs.end());
    }
    // Compares names and members in both directions. A net of ours without any designator would
    // still make an entry and fail here.
    EXPECT_EQ(ours, refsOn) << name;
  }
}
