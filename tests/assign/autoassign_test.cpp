// Automatic assignment: the strict filters and the preference on tables of candidates, the
// recorded "100nF 0402" reply, and whole runs against the generated catalog.
#include <gmock/gmock.h>

#include <set>

#include "assign_support.hpp"
#include "base/paths.hpp"
#include "fakevendor/catalog.hpp"
#include "jlcpcb/client.hpp"
#include "lcsc/provider.hpp"
#include "support/printers.hpp"
#include "tui/search/autoassign.hpp"
#include "tui/search/search.hpp"
#include "webjson/client.hpp"

namespace {

using namespace assigntest;

// The defaults describe a part that is easy to choose: 10000 in stock, a single price of 0.01 from
// one piece up, no library class and no minimum buy. A case therefore spells out only what should
// make its part win or lose.
part::Part cand(const std::string& code, const std::string& desc, const std::string& pkg, int stock = 10000,
                double price = 0.01, part::LibKind lib = part::Unknown, int minBuy = 0) {
  part::Part p;
  p.Code = code;
  p.Desc = desc;
  p.Package = pkg;
  p.Stock = stock;
  p.Lib = lib;
  p.MinBuy = minBuy;
  // A price of 0 leaves the list empty, which is how part U below comes to have no price at all.
  if (price > 0) p.Prices = {{1, price}};
  return p;
}

// Parts made by cand carry no part number, so the cases that match by its start need this; stock
// and price stay at cand's defaults.
part::Part named(const std::string& code, const std::string& mpn, const std::string& desc, const std::string& pkg) {
  part::Part p = cand(code, desc, pkg);
  p.MPN = mpn;
  return p;
}

// Plans and ranks without any search, so a case depends only on its own table. An empty result
// means that no candidate was accepted.
std::string pick(const kicad::Item& it, const std::vector<part::Part>& parts, int boards = 1) {
  auto best = tui::pickBest(tui::planAuto(it), parts, it, boards).part;
  return best ? best->Code : "";
}

TEST(PickBest, StrictFiltersAndPreference) {
  // This item states a voltage, a dielectric and a tolerance for the candidates to meet, while
  // plainCap states only a value, which leaves the default rules to decide.
  kicad::Item cap = item("C1", "100nF 50V X7R 10%", "Capacitor_SMD:C_0603_1608Metric");
  kicad::Item plainCap = item("C2", "100nF", "Capacitor_SMD:C_0603_1608Metric");
  struct Case {
    std::string name;
    kicad::Item it;
    std::vector<part::Part> parts;
    std::string want;
  };
  // A part that must be rejected is often made the cheaper one and listed first: C25 costs 0.001
  // against 0.01 for C100, so without the voltage filter price and order would both favour it. The
  // setup fee case works the same way: EXT saves only 0.0099 on its single resistor, so SHOP can
  // win only if the fee is counted.
  std::vector<Case> cases = {
      {"a 25V part is rejected, a 100V part passes", cap,
       {cand("C25", "100nF ±10% 25V X7R 0603", "0603", 10000, 0.001), cand("C100", "100nF ±10% 100V X7R 0603", "0603")},
       "C100"},
      {"another dielectric is rejected", cap,
       {cand("Y", "100nF ±10% 50V Y5V 0603", "0603", 10000, 0.001), cand("X", "100nF ±10% 50V X7R 0603", "0603")}, "X"},
      {"a part naming no dielectric passes", cap, {cand("N", "100nF ±10% 50V 0603", "0603")}, "N"},
      {"a looser tolerance is rejected", cap,
       {cand("T20", "100nF ±20% 50V X7R 0603", "0603", 10000, 0.001), cand("T5", "100nF ±5% 50V X7R 0603", "0603")}, "T5"},
      {"unstable dielectrics are rejected when the item names none", plainCap,
       {cand("Y", "100nF 50V Y5V 0603", "0603", 10000, 0.001), cand("Z", "100nF 50V Z5U 0603", "0603", 10000, 0.001),
        cand("X5", "100nF 10V X5R 0603", "0603")},
       "X5"},
      {"another size or value never wins", plainCap,
       {cand("S", "100nF X7R 0402", "0402", 10000, 0.0001), cand("V", "10nF X7R 0603", "0603", 10000, 0.0001),
        cand("OK", "100nF X7R 0603", "0603")},
       "OK"},
      {"out of stock never wins", plainCap, {cand("Z0", "100nF X7R 0603", "0603", 0, 0.0001), cand("OK", "100nF X7R 0603", "0603")}, "OK"},
      {"a resistor without a size in the footprint gets nothing", item("R1", "10k", "Resistor_THT:R_Axial_DIN0207"),
       {cand("R", "10kΩ ±1% 0207", "0207")}, ""},
      {"an op-amp matches by the start of its part number only", item("U1", "LM358", "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm"),
       {cand("A", "Dual op-amp", "SOIC-8", 10000, 0.001), cand("D", "Replaces LM358 dual op-amp", "SOIC-8", 10000, 0.001),
        named("X", "XLM358", "Dual op-amp", "SOIC-8"), named("B", "LM358DR", "Dual op-amp", "SOIC-8")},
       "B"},
      {"a resistor's bare number is ohms", item("R4", "27", "Resistor_SMD:R_0402_1005Metric"),
       {cand("K39", "39kΩ ±1% 62.5mW 0402", "0402", 10000, 0.0001), cand("R27", "27Ω ±1% 62.5mW 0402", "0402")}, "R27"},
      {"330 on a 2512 resistor is 330 Ω, not 3.3 Ω", item("R9", "330", "Resistor_SMD:R_2512_6332Metric"),
       {cand("R3", "3.3Ω ±1% 1W 2512", "2512", 10000, 0.0001), cand("R330", "330Ω ±1% 1W 2512", "2512")}, "R330"},
      {"a single 0402 resistor never stands in for an array", item("RN1", "10k", "Resistor_SMD:R_Array_Concave_4x0402"),
       {cand("R", "10kΩ ±1% 62.5mW 0402", "0402")}, ""},
      {"a test point named by its net gets nothing", item("TP1", "5V", "TestPoint:TestPoint_Pad_D1.0mm"),
       {cand("C", "5V 10uF Ceramic Capacitor 0603", "0603"), named("U", "TXS0108E", "5V level shifter", "TSSOP-20")}, ""},
      {"a connector named by a letter gets nothing", item("J3", "A", "Connector:Banana_Jack"),
       {cand("R", "A 1kΩ resistor 0603", "0603")}, ""},
      {"a bare number on a capacitor is no value", item("C9", "100", "Capacitor_SMD:C_0603_1608Metric"),
       {cand("C", "100pF ±5% 50V C0G 0603", "0603"), cand("U", "100uF 6.3V X5R 0603", "0603")}, ""},
      {"a part whose record states no value is no match", item("R5", "100", "Resistor_SMD:R_0603_1608Metric"),
       {named("U", "RC0603", "Thick film resistor 0603", "0603")}, ""},
      {"Basic with stock beats a cheaper Extended part short of stock", item("R6", "1k", "Resistor_SMD:R_0603_1608Metric", 2),
       {cand("EXT", "1kΩ ±1% 0603", "0603", 39, 0.0001, part::Extended, 100),
        cand("BASIC", "1kΩ ±1% 0603", "0603", 1000000, 0.001, part::Basic)},
       "BASIC"},
      {"Basic beats Preferred beats Extended, whatever the price", item("R7", "1k", "Resistor_SMD:R_0603_1608Metric"),
       {cand("EXT", "1kΩ ±1% 0603", "0603", 5000, 0.0001, part::Extended),
        cand("PREF", "1kΩ ±1% 0603", "0603", 5000, 0.001, part::Preferred)},
       "PREF"},
      {"the Extended setup fee is part of the cost per board", item("R8", "1k", "Resistor_SMD:R_0603_1608Metric"),
       {cand("EXT", "1kΩ ±1% 0603", "0603", 5000, 0.0001, part::Extended),
        cand("SHOP", "1kΩ ±1% 0603", "0603", 5000, 0.01, part::Unknown)},
       "SHOP"},
      {"stock that covers the quantity beats a cheaper part", item("C3", "100nF", "C_0603", 30),
       {cand("CHEAP", "100nF X7R 0603", "0603", 20, 0.001), cand("DEAR", "100nF X7R 0603", "0603", 5000, 0.01)},
       "DEAR"},
      {"at equal prices C0G beats X7R", plainCap,
       {cand("X", "100nF X7R 0603", "0603"), cand("C", "100nF C0G 0603", "0603")}, "C"},
      {"without a price on one side, dielectric then stock decide", plainCap,
       {cand("P", "100nF X5R 0603", "0603", 100, 0.001), cand("U", "100nF X7R 0603", "0603", 50, 0)}, "U"},
      {"ties keep the larger stock", plainCap,
       {cand("S", "100nF X7R 0603", "0603", 100), cand("L", "100nF X7R 0603", "0603", 900)}, "L"},
  };
  // With pick's default of one board the need is the item's quantity alone: C3 needs 30, so the 20
  // of CHEAP fall short and the 5000 of DEAR cover it. A failed case does not stop the ones after
  // it, and its name tells which one it was.
  for (const Case& c : cases) EXPECT_EQ(pick(c.it, c.parts), c.want) << c.name;
}

TEST(PickBest, StockCoversTheOrderForTheBoardCount) {
  kicad::Item r = item("R1", "10k", "Resistor_SMD:R_0603_1608Metric", 4);
  // SMALL is ahead in both class and price, so only its stock of 100 can cost it the win, which
  // happens once the need passes from 4 × 10 = 40 to 4 × 50 = 200.
  std::vector<part::Part> parts = {cand("SMALL", "10kΩ 0603", "0603", 100, 0.0001, part::Basic),
                                   cand("BIG", "10kΩ 0603", "0603", 100000, 0.001, part::Extended)};
  EXPECT_EQ(pick(r, parts, 10), "SMALL") << "40 parts: both cover it, Basic wins";
  EXPECT_EQ(pick(r, parts, 50), "BIG") << "200 parts: only the Extended part covers it";
}

// Stock covers a run only when it covers what the order buys, the minimum buy included; and a
// part whose package is not the one the footprint names never wins, however cheap.
TEST(PickBest, StockCoversWhatIsBoughtAndThePackageMustBeTheFootprints) {
  kicad::Item r = item("R1", "1k", "Resistor_SMD:R_0603_1608Metric");
  // One board needs a single resistor, so measured against the need alone MOQ would win as the
  // cheaper Basic part. It loses because the order has to buy 100.
  EXPECT_EQ(pick(r, {cand("MOQ", "1kΩ ±1% 0603", "0603", 39, 0.0001, part::Basic, 100),
                     cand("PLENTY", "1kΩ ±1% 0603", "0603", 1000000, 0.001, part::Extended)}),
            "PLENTY")
      << "39 in stock cannot fill a minimum buy of 100";
  // Only MOQ's stock changes from the check above, 39 to 100, which fixes the limit as "at least"
  // what is bought rather than "more than".
  EXPECT_EQ(pick(r, {cand("MOQ", "1kΩ ±1% 0603", "0603", 100, 0.0001, part::Basic, 100),
                     cand("PLENTY", "1kΩ ±1% 0603", "0603", 1000000, 0.001, part::Extended)}),
            "MOQ")
      << "exactly the minimum buy in stock covers it";
  kicad::Item u = item("U1", "LM358", "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm");
  // Both part numbers start with LM358 and both parts have the same stock and price, so the
  // package is what must decide; the wrong one is listed first.
  EXPECT_EQ(pick(u, {named("TSSOP", "LM358DR", "Dual op-amp", "TSSOP-8"), named("SOIC", "LM358DT", "Dual op-amp", "SOIC-8")}),
            "SOIC");
}

// The shop's records know no library class: the assembler's library gives the candidates theirs
// before they are ranked, so a Basic part beats a cheaper Extended one from the shop too.
TEST_F(AssignTest, TheAssemblersClassesRankTheShopsCandidates) {
  // The classes are looked up by code, so the two codes must be ones the fake vendor serves. The
  // pointers are read after the loop and need the catalog's container to outlive it.
  const fakevendor::CatalogPart* basic = nullptr;
  const fakevendor::CatalogPart* extended = nullptr;
  for (const fakevendor::CatalogPart& p : fakevendor::Catalog()) {
    // Preferred is a flag of its own beside LibType, so a part carrying it could match one of the
    // strings below and still belong to a third class.
    if (p.Stock <= 0 || p.Preferred) continue;
    if (!basic && p.LibType == "base") basic = &p;
    if (!extended && p.LibType == "expand") extended = &p;
  }
  ASSERT_TRUE(basic && extended);
  kicad::Item r = item("R1", "1k", "Resistor_SMD:R_0603_1608Metric");
  // Only the codes come from the catalog. Value, package and stock are made equal here, so that
  // price and, later, class are the only differences.
  std::vector<part::Part> shop = {cand(extended->Code, "1kΩ ±1% 0603", "0603", 5000, 0.0001),
                                  cand(basic->Code, "1kΩ ±1% 0603", "0603", 5000, 0.001)};
  // This check has to come before learnClasses: it shows that the Extended part wins on price, so
  // the change of winner at the end is due to the classes alone.
  ASSERT_EQ(pick(r, shop), extended->Code) << "without classes the cheaper part wins";
  auto library = jlcpcb::New(webjson::New("jlcpcb", ""), server.URL());
  // Fills in the class of the candidates in place; the two checks below go by position and rely on
  // the order of shop staying as it was.
  tui::learnClasses(shop, tui::planAuto(r), r, *library);
  EXPECT_EQ(shop[0].Lib, part::Extended);
  EXPECT_EQ(shop[1].Lib, part::Basic);
  EXPECT_EQ(pick(r, shop), basic->Code);
}

// Candidates of one value and package: the assembler's Basic class comes before Preferred whatever
// the price, and stock covers the run from exactly what it needs (3 a board × 10 boards = 30 here,
// no minimum buy) up. The cheaper candidate is listed second, so the catalog's order never decides.
TEST(PickBest, BasicBeatsACheaperPreferredAndStockCoversFromExactlyTheNeed) {
  const kicad::Item r = item("R3", "4k7", "Resistor_SMD:R_0603_1608Metric", 3);
  const int boards = 10;
  // Value, package and class are fixed here, so two parts made by it can differ only in code,
  // stock and price.
  auto basic = [](const std::string& code, int stock, double price) {
    return cand(code, "4.7kΩ ±1% 100mW 0603", "0603", stock, price, part::Basic);
  };
  // The rival in the first four cases: it covers any need here but costs 0.002, twice the price of
  // EXACT, OVER and UNDER. Those three would win on price, so when UNDER loses, its stock must be
  // the reason.
  const part::Part ample = basic("AMPLE", 100000, 0.002);
  struct Case {
    std::string name;
    std::vector<part::Part> parts;
    std::string want;
    std::string stockWords;  // what the review says of the winner's stock
  };
  const Case cases[] = {
      {"Basic beats a Preferred part at a quarter of its price",
       {cand("PREF", "4.7kΩ ±1% 100mW 0603", "0603", 100000, 0.0005, part::Preferred), ample}, "AMPLE",
       "stock covers 30"},
      {"stock equal to the need covers it, so the cheaper part wins", {ample, basic("EXACT", 30, 0.001)}, "EXACT",
       "stock covers 30"},
      {"stock one over the need covers it", {ample, basic("OVER", 31, 0.001)}, "OVER", "stock covers 30"},
      {"stock one under the need does not, so the dearer part that covers wins", {ample, basic("UNDER", 29, 0.001)},
       "AMPLE", "stock covers 30"},
      {"alone, a part one under the need is still taken, and said to be short", {basic("UNDER", 29, 0.001)}, "UNDER",
       "stock short of 30"},
  };
  for (const Case& c : cases) {
    // Calls pickBest itself because pick drops the reason, which is checked here too.
    tui::autoPick got = tui::pickBest(tui::planAuto(r), c.parts, r, boards);
    // The part is dereferenced next, so a missing winner has to end the test instead of just being
    // noted.
    ASSERT_TRUE(got.part) << c.name;
    EXPECT_EQ(got.part->Code, c.want) << c.name;
    // Only a piece of the reason is compared, since it also names the class and the cost per
    // board.
    EXPECT_THAT(got.why, testing::HasSubstr(c.stockWords)) << c.name;
  }
}

TEST(PickBest, SaysWhyAPartWonOrNoneDid) {
  kicad::Item r = item("R1", "27", "Resistor_SMD:R_0402_1005Metric", 2);
  tui::autoPick won = tui::pickBest(tui::planAuto(r), {cand("B", "27Ω ±1% 0402", "0402", 5000, 0.001, part::Basic)}, r, 1);
  ASSERT_TRUE(won.part);
  // Two resistors at 0.001 make $0.0020 a board, with no setup fee added for a Basic part.
  EXPECT_EQ(won.why, "Basic · stock covers 2 · $0.0020 a board");
  // This part has the right value and package and lacks only stock, so it is counted as a match.
  // The 39kΩ part below fails on its value and is counted only as a result.
  tui::autoPick none = tui::pickBest(tui::planAuto(r), {cand("O", "27Ω ±1% 0402", "0402", 0)}, r, 1);
  EXPECT_FALSE(none.part);
  EXPECT_EQ(none.why, "nothing in stock among 1 match");
  EXPECT_EQ(tui::pickBest(tui::planAuto(r), {cand("K", "39kΩ 0402", "0402")}, r, 1).why, "no 27Ω 0402 among 1 result");
  struct Skip {
    kicad::Item it;
    std::string why;
  };
  // These reasons come from planAuto alone, before there are candidates, so such items need no
  // search. For C2 the 10K reads as a resistance while the designator says capacitor, and the item
  // is skipped rather than guessed at.
  const Skip skips[] = {
      {item("TP2", "TX", "TestPoint:TestPoint_Pad_D1.0mm"), "no value or part number to match"},
      {item("R2", "10k", "Resistor_SMD:R_Array_Concave_4x0402"), "footprint names no single-chip package"},
      {item("C2", "10K", "Capacitor_SMD:C_0603_1608Metric"), "value reads as resistance, not the capacitance its designator says"},
      {item("JP1", "SolderJumper", "Jumper:SolderJumper-2_P1.3mm_Open_Pad1.0x1.5mm"), "no value or part number to match"},
  };
  for (const Skip& s : skips) EXPECT_EQ(tui::planAuto(s.it).skip, s.why) << s.it.ID();
}

TEST(PickBest, SpecsAndNames) {
  // The dielectric is in lower case and the voltage has a decimal point on purpose: the first must
  // come back as X7R and the second as 6.3.
  tui::specs s = tui::parseSpecs("100nF ±10% 6.3V Ceramic Capacitor x7r 0402");
  ASSERT_TRUE(s.volts && s.tolerance);
  EXPECT_DOUBLE_EQ(*s.volts, 6.3);
  EXPECT_DOUBLE_EQ(*s.tolerance, 10);
  EXPECT_EQ(s.dielectric, "X7R");
  // Spaces, the hyphen, the slash and the ohm sign are dropped and letters are raised to upper
  // case, so that spellings of one part number compare equal.
  EXPECT_EQ(tui::normMPN("lm358-dr/ Ω"), "LM358DR");
  // A higher rank is the better dielectric. NP0 is another name for C0G, the one that beats X7R at
  // equal prices in the table above.
  EXPECT_EQ(tui::dielRank("NP0"), 4);
  EXPECT_EQ(tui::dielRank("X6S"), 2);
  EXPECT_TRUE(tui::unstableDiel("Z5V"));
}

class RecordedReply : public AssignTest {};

// The real endpoint's answer to "100nF 0402" holds 0603 and 0805 capacitors and a 10k 0402
// resistor; only the 0402 capacitors may win.
TEST_F(RecordedReply, OnlyThe0402CapacitorsMayWin) {
  REQUIRE_FIXTURES();
  // An unreadable file becomes an empty string, which the next check catches before it could be
  // served as a reply.
  std::string body = base::ReadFile(testsupport::FixturesDir() + "/vendor/lcsc/query_list_100nF_0402.json").value_or("");
  ASSERT_FALSE(body.empty());
  // The recorded body replaces the generated catalog's answer for this path, so the parts below
  // come from the recording.
  server.AddFault(fakevendor::Fault::Reply(200, body, "application/json").On("/ftps/wm/product/query/list"));
  lcsc::Client client(webjson::New("lcsc", lcsc::DefaultReferer), server.URL());
  auto source = lcsc::NewProvider(client);
  auto r = source->Search(part::Query{"100nF 0402", 0, 100, false});
  ASSERT_TRUE(r) << r.error().Message();
  // The allowed winners are worked out from the parsed reply by package and description, so no
  // list of codes has to be kept in step with the recording.
  std::set<std::string> capacitors0402;
  for (const part::Part& p : r->Items)
    if (p.Package == "0402" && p.Desc.find("Capacitor") != std::string::npos) capacitors0402.insert(p.Code);
  ASSERT_FALSE(capacitors0402.empty());
  // Three spellings of one value, as 0.1 µF is 100 nF. Each must lead to a capacitor in the set,
  // but which one wins is left open.
  for (const char* value : {"100nF", "100n", "0.1uF"}) {
    kicad::Item it = item("C3", value, "Capacitor_SMD:C_0402_1005Metric");
    std::string won = pick(it, r->Items);
    EXPECT_TRUE(capacitors0402.count(won)) << value << " chose " << won;
  }
}

TEST_F(AssignTest, RunAssignsWhatNeedsAPartAndCountsIt) {
  tui::Model m = model();
  setItems(m, {item("C1", "100nF", "Capacitor_SMD:C_0402_1005Metric", 4),
               item("R1", "10k", "Resistor_SMD:R_0603_1608Metric", 2),
               item("R2", "4k7", "Resistor_THT:R_Axial_DIN0207"),  // no size: never guessed
               item("U1", "RP2040", "Package_DFN_QFN:QFN-56-1EP_7x7mm_P0.4mm_EP3.2x3.2mm"),
               item("J1", "Conn_01x02", "Connector_PinHeader_2.54mm:PinHeader_1x02_P2.54mm_Vertical")});
  tui::Cmd c = tui::route(m, key("a", "a"));
  EXPECT_EQ(tasksIn(c), 4) << "a resistor whose footprint names no size is skipped without a search";
  // The count is of the parts being searched for, so R2, which is passed over before any search,
  // is missing from it.
  EXPECT_EQ(m.status, "Auto-assigning 4 parts…");
  settle(m, c);
  EXPECT_FALSE(m.loading);
  // Of the four searches, the one for J1 ends without a part; together with R2, which had none,
  // that makes the two skipped.
  EXPECT_EQ(m.status, "Auto-assigned 3, skipped 2 — u undoes the run");
  ASSERT_TRUE(m.review.open);
  ASSERT_EQ(m.review.rows.size(), 5u);
  // Assigned rows come first and skipped ones after them, each group in the order of the items.
  // The numbers are indexes into m.items, so U1 at 3 stands ahead of R2 at 2.
  std::vector<std::pair<int, bool>> order;
  for (const tui::autoOutcome& o : m.review.rows) order.push_back({o.idx, o.assigned});
  EXPECT_EQ(order, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {3, true}, {2, false}, {4, false}}));
  ASSERT_TRUE(m.assigned[0]);
  EXPECT_EQ(m.assigned[0]->Package, "0402");
  // An assignment is held in two places, the chosen part in m.assigned and its code on the item,
  // and the two have to agree.
  EXPECT_EQ(m.items[0].LCSC, m.assigned[0]->Code);
  EXPECT_EQ(m.assigned[1]->Package, "0603");
  EXPECT_TRUE(m.items[2].LCSC.empty());
  EXPECT_NE(m.assigned[3]->MPN.find("RP2040"), std::string::npos);
  EXPECT_TRUE(m.items[4].LCSC.empty());
}

TEST_F(AssignTest, TheReviewTakesOneAssignmentBackOrOpensItsSearchAndTheRunIsOneUndoStep) {
  tui::Model m = model();
  setItems(m, {item("C1", "100nF", "Capacitor_SMD:C_0402_1005Metric"), item("R1", "10k", "Resistor_SMD:R_0603_1608Metric"),
               item("TP1", "5V", "TestPoint:TestPoint_Pad_D1.0mm")});
  settle(m, tui::route(m, key("a", "a")));
  ASSERT_TRUE(m.review.open);
  ASSERT_EQ(m.autoOK, 2);
  std::string r1 = m.items[1].LCSC;
  ASSERT_FALSE(r1.empty());
  ASSERT_EQ(m.undo.done.size(), 1u) << "one run, one step";

  // The same key means two things: with the review open it takes back the highlighted row, and
  // with the table showing it undoes the latest step.
  tui::route(m, key("u", "u"));  // the first row: C1
  EXPECT_TRUE(m.items[0].LCSC.empty());
  EXPECT_FALSE(m.assigned[0]);
  EXPECT_FALSE(m.review.rows[0].assigned);
  EXPECT_EQ(m.items[1].LCSC, r1) << "only the highlighted assignment goes back";
  // Taking a row back is recorded as a step of its own on top of the run, which is why two undos
  // are needed further down.
  EXPECT_EQ(m.undo.done.size(), 2u);

  // Two moves down lead from C1 past R1 to TP1, which got no part and so is listed last.
  tui::route(m, key("down"));
  tui::route(m, key("down"));
  EXPECT_EQ(m.review.rows[2].why, "no value or part number to match");
  tui::Cmd c = tui::route(m, key("enter"));
  EXPECT_FALSE(m.review.open);
  EXPECT_EQ(m.mode, tui::modeSearch);
  // The search opens for the item the row stands for, found by its index in m.items.
  EXPECT_EQ(m.sel(), 2);
  EXPECT_EQ(tasksIn(c), 1);
  // The search task is never run here; leaving for the table is what lets the next keys reach the
  // undo history.
  tui::route(m, key("esc"));
  EXPECT_EQ(m.mode, tui::modeTable);

  // Steps are undone latest first: this one gives C1 its part back, and the next removes both
  // parts of the run together.
  tui::route(m, key("u", "u"));  // the review's own undo, itself undone
  EXPECT_FALSE(m.items[0].LCSC.empty());
  tui::route(m, key("u", "u"));  // the whole run
  EXPECT_TRUE(m.items[0].LCSC.empty());
  EXPECT_TRUE(m.items[1].LCSC.empty());
  // Redoing the run must bring back the whole part, not just the code on the item, so both are
  // checked.
  tui::route(m, key("U", "U"));
  EXPECT_EQ(m.items[1].LCSC, r1);
  ASSERT_TRUE(m.assigned[1]);
  EXPECT_EQ(m.assigned[1]->Code, r1);
}

TEST_F(AssignTest, AFailedSearchIsListedWithItsErrorAndTheCountStaysHonest) {
  tui::Model m = model();
  setItems(m, {item("C1", "100nF", "C_0402"), item("C2", "1uF", "C_0603"), item("C3", "10uF", "C_0805")});
  // The text 1uF occurs in C2's value only, since 10uF does not contain it, so the other two
  // searches still get their answers.
  server.AddFault(fakevendor::Fault::Reply(500, "").On("1uF"));
  settle(m, tui::route(m, key("a", "a")));
  // A failed search counts as skipped, so the two numbers still add up to the three items.
  EXPECT_EQ(m.status, "Auto-assigned 2, skipped 1 — u undoes the run");
  EXPECT_TRUE(m.items[1].LCSC.empty());
  ASSERT_EQ(m.review.rows.size(), 3u);
  // C2 is the second item, yet its row comes last because the assigned ones are listed first.
  EXPECT_EQ(m.review.rows.back().idx, 1);
  EXPECT_THAT(m.review.rows.back().why, testing::StartsWith("search failed: "));
  tui::route(m, key("esc"));
  EXPECT_FALSE(m.review.open);
  // Nothing left to do: a second run says so.
  m.items[1].LCSC = "C1";
  // C2 now has a code and a part like the other two, so nothing is left for the second run. That
  // the part is borrowed from C1 makes no difference to this check.
  m.assigned[1] = m.assigned[0];
  tui::route(m, key("a", "a"));
  EXPECT_EQ(m.status, "nothing to auto-assign");
}

}  // namespace
