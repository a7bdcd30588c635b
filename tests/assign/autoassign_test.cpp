// Automatic assignment: the strict filters and the preference on tables of candidates, the
// recorded "100nF 0402" reply, and whole runs against the generated catalog.
#include <gmock/gmock.h>

#include <set>

#include "assign_support.hpp"
#include "base/paths.hpp"
#include "lcsc/provider.hpp"
#include "support/printers.hpp"
#include "tui/search/autoassign.hpp"
#include "tui/search/search.hpp"
#include "webjson/client.hpp"

namespace {

using namespace assigntest;

part::Part cand(const std::string& code, const std::string& desc, const std::string& pkg, int stock = 10000,
                double price = 0.01) {
  part::Part p;
  p.Code = code;
  p.Desc = desc;
  p.Package = pkg;
  p.Stock = stock;
  if (price > 0) p.Prices = {{1, price}};
  return p;
}

std::string pick(const kicad::Item& it, const std::vector<part::Part>& parts) {
  auto best = tui::pickBest(tui::deriveKind(it.Value, tui::refPrefix(it)), tui::packageOf(it.Footprint), parts, it);
  return best ? best->Code : "";
}

TEST(PickBest, StrictFiltersAndPreference) {
  kicad::Item cap = item("C1", "100nF 50V X7R 10%", "Capacitor_SMD:C_0603_1608Metric");
  kicad::Item plainCap = item("C2", "100nF", "Capacitor_SMD:C_0603_1608Metric");
  struct Case {
    std::string name;
    kicad::Item it;
    std::vector<part::Part> parts;
    std::string want;
  };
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
      {"an op-amp matches by part number only", item("U1", "LM358", "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm"),
       {cand("A", "Dual op-amp", "SOIC-8", 10000, 0.001), cand("B", "LM358DR dual op-amp", "SOIC-8"),
        cand("C", "Op amp", "SOIC-8")},
       "B"},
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
  for (const Case& c : cases) EXPECT_EQ(pick(c.it, c.parts), c.want) << c.name;
}

TEST(PickBest, SpecsAndNames) {
  tui::specs s = tui::parseSpecs("100nF ±10% 6.3V Ceramic Capacitor x7r 0402");
  ASSERT_TRUE(s.volts && s.tolerance);
  EXPECT_DOUBLE_EQ(*s.volts, 6.3);
  EXPECT_DOUBLE_EQ(*s.tolerance, 10);
  EXPECT_EQ(s.dielectric, "X7R");
  EXPECT_EQ(tui::normMPN("lm358-dr/ Ω"), "LM358DR");
  EXPECT_EQ(tui::dielRank("NP0"), 4);
  EXPECT_EQ(tui::dielRank("X6S"), 2);
  EXPECT_TRUE(tui::unstableDiel("Z5V"));
}

class RecordedReply : public AssignTest {};

// The real endpoint's answer to "100nF 0402" holds 0603 and 0805 capacitors and a 10k 0402
// resistor; only the 0402 capacitors may win.
TEST_F(RecordedReply, OnlyThe0402CapacitorsMayWin) {
  REQUIRE_FIXTURES();
  std::string body = base::ReadFile(testsupport::FixturesDir() + "/vendor/lcsc/query_list_100nF_0402.json").value_or("");
  ASSERT_FALSE(body.empty());
  server.AddFault(fakevendor::Fault::Reply(200, body, "application/json").On("/ftps/wm/product/query/list"));
  lcsc::Client client(webjson::New("lcsc", lcsc::DefaultReferer), server.URL());
  auto source = lcsc::NewProvider(client);
  auto r = source->Search(part::Query{"100nF 0402", 0, 100, false});
  ASSERT_TRUE(r) << r.error().Message();
  std::set<std::string> capacitors0402;
  for (const part::Part& p : r->Items)
    if (p.Package == "0402" && p.Desc.find("Capacitor") != std::string::npos) capacitors0402.insert(p.Code);
  ASSERT_FALSE(capacitors0402.empty());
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
  EXPECT_EQ(tasksIn(c), 5);
  EXPECT_EQ(m.status, "Auto-assigning 5 parts…");
  settle(m, c);
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.status, "Auto-assigned 3 parts — review the warnings");
  ASSERT_TRUE(m.assigned[0]);
  EXPECT_EQ(m.assigned[0]->Package, "0402");
  EXPECT_EQ(m.items[0].LCSC, m.assigned[0]->Code);
  EXPECT_EQ(m.assigned[1]->Package, "0603");
  EXPECT_TRUE(m.items[2].LCSC.empty());
  EXPECT_NE(m.assigned[3]->MPN.find("RP2040"), std::string::npos);
  EXPECT_TRUE(m.items[4].LCSC.empty());
}

TEST_F(AssignTest, AFailedSearchIsSilentAndTheCountStaysHonest) {
  tui::Model m = model();
  setItems(m, {item("C1", "100nF", "C_0402"), item("C2", "1uF", "C_0603"), item("C3", "10uF", "C_0805")});
  server.AddFault(fakevendor::Fault::Reply(500, "").On("1uF"));
  settle(m, tui::route(m, key("a", "a")));
  EXPECT_EQ(m.status, "Auto-assigned 2 parts — review the warnings");
  EXPECT_TRUE(m.items[1].LCSC.empty());
  // Nothing left to do: a second run says so.
  m.items[1].LCSC = "C1";
  m.assigned[1] = m.assigned[0];
  tui::route(m, key("a", "a"));
  EXPECT_EQ(m.status, "nothing to auto-assign");
}

}  // namespace
