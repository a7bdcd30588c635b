// The search screen over the generated catalog: opening on a line item, filters, debouncing,
// keys and clicks, assignment, the results table, and a search that does not queue behind
// background look-ups.
#include <gmock/gmock.h>

#include <future>
#include <thread>

#include "assign_support.hpp"
#include "support/printers.hpp"
#include "text/width.hpp"
#include "tui/search/search.hpp"
#include "tui/widgets/parttable.hpp"
#include "tui/widgets/styles.hpp"

namespace {

using namespace assigntest;
using namespace std::chrono_literals;

class Search : public AssignTest {
 protected:
  tui::Model opened(const kicad::Item& it, const std::string& source = "lcsc") {
    tui::Model m = model(source);
    setItems(m, {it});
    settle(m, tui::route(m, key("enter")));
    return m;
  }
  static std::vector<std::string> plain(const text::Block& b) {
    std::vector<std::string> out;
    for (const auto& l : b) out.push_back(l.Plain());
    return out;
  }
};

TEST_F(Search, OpensWithTheItemsQueryPackageAndKind) {
  tui::Model m = opened(item("C3", "100n", "Capacitor_SMD:C_0402_1005Metric"));
  EXPECT_EQ(m.mode, tui::modeSearch);
  EXPECT_EQ(m.search.field.Value(), "100nF");  // the unit a capacitor implies
  EXPECT_EQ(m.search.pkg, "0402");
  EXPECT_TRUE(m.search.pkgOnly);
  EXPECT_EQ(m.search.kind, value::Capacitance);
  EXPECT_TRUE(m.search.typeOnly);
  EXPECT_FALSE(m.search.loading);
  ASSERT_FALSE(m.search.results.empty());
  // The fuzzy catalog answers with other sizes and kinds too; the filters leave 0402 capacitors.
  auto shown = m.search.filtered();
  ASSERT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), m.search.results.size());
  for (const part::Part* p : shown) EXPECT_EQ(p->Package, "0402") << p->Desc;

  tui::Model j = opened(item("J1", "Conn_01x02", "Connector_JST:JST_PH_B2B"));
  EXPECT_EQ(j.search.kind, value::None);
  EXPECT_FALSE(j.search.typeOnly);
  EXPECT_FALSE(j.search.pkgOnly);
}

TEST_F(Search, TypingDebouncesAndErasingEmptiesWithoutASearch) {
  tui::Model m = opened(item("R1", "10k", "R_0603"));
  int before = server.Count("/ftps/wm/product/query/list");
  std::vector<tui::Cmd> ticks;
  for (const char* k : {" ", "1", "%"}) {
    tui::Cmd c = tui::route(m, typed(k));
    ASSERT_EQ(c.Kind(), term::CmdKind::Tick);
    EXPECT_EQ(c.Delay(), 300ms);
    ticks.push_back(c);
  }
  for (const tui::Cmd& t : ticks) settle(m, tui::route(m, *t.TickMsg()));
  EXPECT_EQ(server.Count("/ftps/wm/product/query/list"), before + 1);
  EXPECT_EQ(server.Requests().back().Subject, "10kΩ 1%");

  m.search.field.SetValue("");
  m.search.field.Focus();
  tui::Cmd c = tui::route(m, key("backspace"));  // nothing to erase: no change, no timer
  EXPECT_FALSE(c);
  m.search.field.SetValue("x");
  c = tui::route(m, key("backspace"));
  settle(m, tui::route(m, *c.TickMsg()));
  EXPECT_TRUE(m.search.results.empty());
  EXPECT_EQ(server.Count("/ftps/wm/product/query/list"), before + 1);
}

TEST_F(Search, KeysFiltersSourcesAndAssignment) {
  tui::Model m = opened(item("C3", "100nF", "Capacitor_SMD:C_0402_1005Metric"));
  // esc right after opening leaves; after "down" it only puts the focus back.
  tui::route(m, key("esc"));
  EXPECT_EQ(m.mode, tui::modeTable);
  settle(m, tui::route(m, key("enter")));
  tui::route(m, key("down"));
  EXPECT_FALSE(m.search.field.Focused());
  EXPECT_EQ(m.search.cursor, 1);
  tui::route(m, key("tab"));  // back to the field (esc would leave the search)
  EXPECT_EQ(m.mode, tui::modeSearch);
  EXPECT_TRUE(m.search.field.Focused());

  // "b" on LCSC explains and changes nothing.
  tui::route(m, key("tab"));
  tui::route(m, typed("b"));
  EXPECT_FALSE(m.search.basicOnly);
  EXPECT_EQ(m.flash, "LCSC has no basic library — switch source with o");
  // "o" switches to JLCPCB and searches again; there "b" asks for Basic parts only.
  settle(m, tui::route(m, typed("o")));
  EXPECT_EQ(m.srcLabel(), "JLCPCB");
  EXPECT_EQ(m.flash, "source → JLCPCB");
  ASSERT_FALSE(m.search.results.empty());
  settle(m, tui::route(m, typed("b")));
  EXPECT_TRUE(m.search.basicOnly);
  for (const part::Part& p : m.search.results) EXPECT_EQ(p.Lib, part::Basic);
  // Filters narrow without searching.
  int sent = server.Count();
  tui::route(m, typed("f"));
  EXPECT_FALSE(m.search.pkgOnly);
  tui::route(m, typed("s"));
  EXPECT_TRUE(m.search.inStockOnly);
  EXPECT_EQ(server.Count(), sent);
  for (const part::Part* p : m.search.filtered()) EXPECT_GT(p->Stock, 0);

  // The library column shows on JLCPCB, with the class's colour.
  text::Block screen = tui::viewSearch(m, m.contentW(), m.contentH());
  EXPECT_THAT(screen[3].Plain(), testing::HasSubstr("LIBRARY"));
  EXPECT_THAT(screen[5].Plain(), testing::StartsWith("▶ "));

  // enter assigns the result under the cursor.
  tui::route(m, typed("G"));
  const part::Part* last = m.search.filtered().back();
  std::string code = last->Code;
  tui::route(m, key("enter"));
  EXPECT_EQ(m.mode, tui::modeTable);
  EXPECT_EQ(m.items[0].LCSC, code);
  ASSERT_TRUE(m.assigned[0]);
  EXPECT_EQ(m.assigned[0]->Code, code);
  EXPECT_EQ(m.status, "C3 ← " + code + "  " + m.assigned[0]->MPN);
}

// A Basic-only list the server filled with other classes too shows only the Basic parts, and
// says how many it left out.
TEST_F(Search, ABasicOnlyListLeavesOutWhatIsNotBasicAndSaysSo) {
  server.AddFault(fakevendor::Fault::Reply(200, R"({"code":200,"data":{"componentPageInfo":{"total":3,"list":[
      {"componentCode":"C25804","componentLibraryType":"base","componentSpecificationEn":"0603","describe":"10kΩ ±1% 100mW Thick Film Resistor"},
      {"componentCode":"C98220","componentLibraryType":"expand","componentSpecificationEn":"0603","describe":"10kΩ ±1% 100mW Thick Film Resistor"},
      {"componentCode":"C22775","componentLibraryType":"expand","preferredComponentFlag":true,"componentSpecificationEn":"0603","describe":"10kΩ ±5% 100mW Thick Film Resistor"}]}}})",
                                           "application/json")
                        .On("/api/overseas-pcb-order/v1/shoppingCart"));
  tui::Model m = opened(item("R1", "10k", "R_0603"), "jlcpcb");
  tui::route(m, key("tab"));
  settle(m, tui::route(m, typed("b")));
  ASSERT_TRUE(m.search.basicOnly);
  ASSERT_EQ(m.search.results.size(), 1u);
  EXPECT_EQ(m.search.results[0].Code, "C25804");
  text::Block screen = tui::viewSearch(m, m.contentW(), m.contentH());
  EXPECT_THAT(screen[2].Plain(), testing::StartsWith("1 of 3 · 2 not Basic, left out")) << screen[2].Plain();

  settle(m, tui::route(m, typed("b")));  // all classes again: nothing is left out
  EXPECT_EQ(m.search.results.size(), 3u);
  EXPECT_THAT(tui::viewSearch(m, m.contentW(), m.contentH())[2].Plain(), testing::StartsWith("3 of 3   "));
}

TEST_F(Search, ClicksSelectThenAssignAndNothingToAssignStays) {
  tui::Model m = opened(item("R7", "4k7", "Resistor_SMD:R_0805_2012Metric"));
  ASSERT_GE(m.search.filtered().size(), 2u);  // the 1 % and the 5 % part
  tui::route(m, term::MouseMsg{40, 8, term::MouseButton::Left, term::MouseAction::Press});
  EXPECT_EQ(m.search.cursor, 1);
  EXPECT_EQ(m.mode, tui::modeSearch);
  std::string code = m.search.filtered()[1]->Code;
  tui::route(m, term::MouseMsg{40, 8, term::MouseButton::Left, term::MouseAction::Press});
  EXPECT_EQ(m.mode, tui::modeTable);
  EXPECT_EQ(m.items[0].LCSC, code);

  tui::Model none = opened(item("R8", "4k7", "Resistor_SMD:R_0805_2012Metric"));
  none.search.results.clear();
  tui::route(none, key("enter"));
  EXPECT_EQ(none.mode, tui::modeSearch);
  EXPECT_TRUE(none.items[0].LCSC.empty());
}

// Results of the query before are no answer to this one: a failed search leaves nothing on the
// screen to assign, and says that it failed rather than that nothing matched.
TEST_F(Search, AFailedSearchClearsTheOldResultsAndSaysSo) {
  tui::Model m = opened(item("R1", "10k", "R_0603"));
  ASSERT_FALSE(m.search.results.empty());
  server.AddFault(fakevendor::Fault::Reply(400, "").On("/ftps"));
  settle(m, tui::research(m));
  EXPECT_THAT(m.err, testing::StartsWith("search: "));
  EXPECT_TRUE(m.search.results.empty());
  EXPECT_TRUE(m.search.filtered().empty());
  EXPECT_FALSE(m.search.loading);
  std::vector<std::string> screen = plain(tui::viewSearch(m, 100, 30));
  EXPECT_THAT(screen[2], testing::StartsWith("✗ search failed: "));
  EXPECT_THAT(screen, testing::Not(testing::Contains(testing::StartsWith("▶ "))));
  tui::route(m, key("down"));
  tui::route(m, key("enter"));
  EXPECT_EQ(m.mode, tui::modeSearch) << "nothing to assign";
  EXPECT_TRUE(m.items[0].LCSC.empty());

  // The next search that answers puts its parts on screen and the failure away.
  server.ClearFaults();
  settle(m, tui::research(m));
  EXPECT_TRUE(m.search.failed.empty());
  EXPECT_FALSE(m.search.results.empty());
  EXPECT_THAT(plain(tui::viewSearch(m, 100, 30))[2], testing::Not(testing::HasSubstr("failed")));
}

// Each candidate is priced as the line item's order would buy it: boards × quantity, raised to the
// minimum buy, at the break that quantity reaches; never at the catalog's largest break.
TEST_F(Search, CandidatesShowTheUnitPriceTheOrderPays) {
  tui::Model m = opened(item("R1", "10k", "R_0603", 2));
  part::Part reel;
  reel.Code = "C9000001";
  reel.Desc = "10kΩ ±1% 100mW 0603";
  reel.Package = "0603";
  reel.Stock = 1000000;
  reel.MinBuy = 100;
  reel.Prices = {{100, 0.08}, {1000, 0.02}, {10000, 0.0005}};
  m.search.results = {reel};
  struct Case {
    int target;
    const char* price;
  } cases[] = {{0, "$0.08"}, {500, "$0.02"}, {5000, "$0.0005"}};
  for (const Case& c : cases) {
    m.check.target = c.target;
    std::vector<std::string> screen = plain(tui::viewSearch(m, 120, 30));
    EXPECT_THAT(screen[3], testing::HasSubstr("EACH @BUY")) << c.target;
    ASSERT_GE(screen.size(), 6u);
    EXPECT_THAT(screen[5], testing::HasSubstr("   " + tui::pad(c.price, 10) + "   ")) << c.target << ": " << screen[5];
  }
}

TEST(ResultsTable, ColumnsFitTheWidth) {
  // At 80 cells DATASHEET, MPN and LIBRARY give way so the description keeps 24 cells or more.
  tui::resultCols narrow = tui::resultColsFor(80, true);
  EXPECT_EQ(narrow.sheet, 0);
  EXPECT_EQ(narrow.mpn, 0);
  EXPECT_EQ(narrow.lib, 0);
  EXPECT_EQ(narrow.desc, 80 - 37 - 12 - 2);
  tui::resultCols c = tui::resultColsFor(120, true);  // only DATASHEET gives way
  c.sheet = 9;  // drawn as the wider layout has it, for the click test below
  c.desc = 8;
  tui::resultCols wide = tui::resultColsFor(200, false);
  EXPECT_EQ(wide.desc, 200 - 64 - 18 - 2);
  part::Part p;
  p.Code = "C1525";
  p.Lib = part::Extended;
  p.Package = "0402";
  p.Stock = 0;
  p.Datasheet = "https://example.com/a.pdf";
  text::Line row = tui::partRow(c, 80, p, "  ", false);
  EXPECT_EQ(row.Width(), 80);
  EXPECT_THAT(row.Plain(), testing::HasSubstr("Extended"));
  EXPECT_THAT(row.Plain(), testing::HasSubstr("out"));
  // The datasheet column where clicks open the sheet: after CODE, LIBRARY, PKG, STOCK and PRICE.
  int at = static_cast<int>(row.Plain().find("datasheet"));
  EXPECT_TRUE(tui::inSheetColumn(c, 2 + text::Width(row.Plain().substr(0, at)), 2));
  EXPECT_FALSE(tui::inSheetColumn(c, 2 + text::Width(row.Plain().substr(0, at)) - 2, 2));
}

// With every shared request slot busy with background look-ups, the user's search still starts.
TEST_F(Search, SearchDoesNotWaitBehindBackgroundLookUps) {
  tui::Model m = model();
  std::vector<kicad::Item> items;
  for (int i = 0; i < 8; ++i) items.push_back(item("R" + std::to_string(i + 1), "10k", "R_0402", 1, "C" + std::to_string(8100000 + 7 * i)));
  items.push_back(item("C1", "100nF", "C_0402"));
  setItems(m, items);
  server.AddFault(fakevendor::Fault::Held().On("/ftps/wm/product/detail"));
  std::vector<std::future<void>> background;
  for (const tui::Cmd& c : flat(tui::prefillCmd(m)))
    background.push_back(std::async(std::launch::async, [c] { (void)c.Run(); }));
  // Look-ups the fault does not hold (other vendors) pass through on their way out: wait until only
  // the six held ones are left.
  for (int i = 0; i < 200 && server.InFlight() != 6; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.InFlight(), 6);
  m.cursor = 8;
  tui::Cmd open = tui::route(m, key("enter"));
  auto search = std::async(std::launch::async, [open] { return open.Run(); });
  EXPECT_EQ(search.wait_for(10s), std::future_status::ready);
  server.ClearFaults();
  server.Release();
  for (auto& f : background) f.wait();
  if (search.valid()) tui::route(m, search.get());
  EXPECT_FALSE(m.search.results.empty());
}

// "330" on a 2512 resistor is 330 Ω. The cursor starts on the first row, where enter assigns: parts
// of exactly that value in stock come first, then those of that value out of stock, then the rest,
// each group in the catalog's order.
TEST(SearchOrder, ExactValueMatchesInStockComeFirst) {
  auto res = [](const std::string& code, const std::string& desc, int stock) {
    part::Part p;
    p.Code = code;
    p.Desc = desc;
    p.Package = "2512";
    p.Stock = stock;
    return p;
  };
  const part::Part tenth = res("A", "3.3Ω ±1% 1W 2512", 100), exactIn = res("B", "330Ω ±1% 1W 2512", 100),
                   tenfold = res("C", "3.3kΩ ±1% 1W 2512", 0), exactOut = res("D", "330Ω ±5% 1W 2512", 0),
                   exactIn2 = res("E", "330Ω ±5% 2W 2512", 7), otherOut = res("F", "33Ω ±1% 1W 2512", 0);
  struct Case {
    const char* name;
    std::vector<part::Part> results;
    std::vector<std::string> order;
  } cases[] = {
      {"all in stock: exact matches first", {tenth, exactIn, res("C", "33Ω ±1% 1W 2512", 100), exactIn2},
       {"B", "E", "A", "C"}},
      {"an exact match out of stock does not lead", {exactOut, tenth, exactIn}, {"B", "D", "A"}},
      {"out of stock exact matches before other values", {otherOut, tenfold, exactOut, tenth}, {"D", "F", "C", "A"}},
      {"in stock exact matches keep the catalog's order", {exactOut, exactIn2, otherOut, exactIn}, {"E", "B", "D", "F"}},
      {"no exact match: the catalog's order", {otherOut, tenth, tenfold}, {"F", "A", "C"}},
  };
  for (const Case& c : cases) {
    tui::searchState s;
    s.begin("330Ω", "Resistor_SMD:R_2512_6332Metric", "330", "R");
    s.results = c.results;
    std::vector<std::string> order;
    for (const part::Part* p : s.filtered()) order.push_back(p->Code);
    EXPECT_EQ(order, c.order) << c.name;
  }
}

}  // namespace
