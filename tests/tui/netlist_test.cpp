// The net list popup: the nets of real boards with their components (checked against the pads
// read straight from the board), narrowing, keys, mouse, and picking a net into the table filter.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "design_support.hpp"
#include "kicad/pcb.hpp"
#include "support/compare.hpp"
#include "support/printers.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/netlist.hpp"
#include "tui/components/table.hpp"

namespace tui {
namespace {

using tuitest::press;

// Net name → designators, from every pad of every footprint of the board file.
std::map<std::string, std::set<std::string>> padNets(const std::string& board) {
  std::map<std::string, std::set<std::string>> out;
  auto p = kicad::LoadProject(board);
  EXPECT_TRUE(p) << (p ? "" : p.error().Message());
  if (!p) return out;
  for (const kicad::Component& c : p->Components)
    for (const kicad::Land& l : c.Lands)
      if (!l.Net.empty()) out[l.Net].insert(c.Ref);
  return out;
}

Model netsOpen(const std::string& project, int w = 160, int h = 40) {
  Model m = tuitest::opened(tuitest::fixture(project), w, h);
  EXPECT_EQ(m.mode, modeTable) << m.err;
  press(m, "n");
  EXPECT_EQ(m.mode, modeNets);
  return m;
}

TEST(NetList, RealBoardsListEveryNetWithTheComponentsOnItsPads) {
  REQUIRE_FIXTURES();
  for (const std::string project : {"tt-demoboard", "glasgow-revc3"}) {
    Model m = netsOpen(project);
    auto want = padNets(m.pcbPath);
    ASSERT_FALSE(want.empty()) << project;
    std::map<std::string, std::set<std::string>> got;
    for (const kicad::Net& n : m.designNets) got[n.Name] = std::set<std::string>(n.Refs.begin(), n.Refs.end());
    std::function<std::string(const std::set<std::string>&)> refs = [](const std::set<std::string>& r) {
      return ::testing::PrintToString(r);
    };
    EXPECT_TRUE(testsupport::SameEntries(want, got, refs)) << project;
    EXPECT_EQ(netsMatching(m).size(), m.designNets.size());

    text::Block body = viewNets(m, 156, 36);
    ASSERT_EQ(body.size(), 36u);
    std::vector<std::string> rows = tuitest::rows(body);
    EXPECT_TRUE(rows[0].starts_with("▸ pick a net to filter the table  ")) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("  NET ")) << rows[1];
    EXPECT_NE(rows[1].find(" | PARTS    | COMPONENTS"), std::string::npos) << rows[1];
    EXPECT_TRUE(rows[3].starts_with("▶ " + m.designNets[0].Name.substr(0, 29))) << rows[3];
    EXPECT_EQ(rows[35], base::Sprintf("  %d nets · enter filter · tab leaves the query · esc back",
                                      static_cast<int>(m.designNets.size())));
    for (const text::Line& l : body) EXPECT_LE(l.Width(), 156);
  }
}

TEST(NetList, TypingNarrowsAndPickingFiltersTheTableToTheItemsOnTheNet) {
  REQUIRE_FIXTURES();
  Model m = netsOpen("tt-demoboard");
  auto nets = padNets(m.pcbPath);
  // A net whose name no other net's name contains, so the term picks exactly its items.
  std::string name;
  for (const auto& [n, refs] : nets) {
    int holders = 0;
    for (const auto& [other, _] : nets)
      if (base::ContainsFold(other, n)) ++holders;
    if (holders == 1 && refs.size() >= 3) {
      name = n;
      break;
    }
  }
  ASSERT_FALSE(name.empty());
  for (char c : name) press(m, std::string(1, c));
  std::vector<int> match = netsMatching(m);
  ASSERT_EQ(match.size(), 1u);
  EXPECT_EQ(m.nets.cursor, 0);
  m.filter.field.SetValue("st:todo -net:vcc ref:r");
  press(m, "enter");
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_FALSE(m.nets.open);
  EXPECT_FALSE(m.filter.open);
  EXPECT_TRUE(filterBarVisible(m));
  EXPECT_EQ(m.filter.field.Value(), "st:todo ref:r net:" + name);
  EXPECT_EQ(m.flash, "filtering on " + name);

  // Only the net word: the rows are exactly the line items with a designator on that net.
  m.filter.field.SetValue("");
  press(m, "n");
  for (char c : name) press(m, std::string(1, c));
  press(m, "enter");
  EXPECT_EQ(m.filter.field.Value(), "net:" + name);
  std::set<int> want;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    for (const std::string& d : m.items[i].Designators)
      if (nets[name].contains(d)) want.insert(i);
  EXPECT_EQ(std::set<int>(m.view.begin(), m.view.end()), want);
  EXPECT_FALSE(want.empty());
}

// Net names of hierarchical sheets hold blanks: the picked name goes into the filter in quotes,
// reads back as one term, and the value suggestions offer it the same way.
TEST(NetList, ANetNameWithBlanksIsQuotedAndReadBackWhole) {
  REQUIRE_FIXTURES();
  Model m = netsOpen("m17-mainboard");
  const std::string name = "/MCU & Power/VDD_MCU";
  auto nets = padNets(m.pcbPath);
  ASSERT_TRUE(nets.contains(name));
  m.filter.field.SetValue("net:\"/MCU & Power/VBAT\" ref:c");
  for (char c : name) press(m, std::string(1, c));
  press(m, "enter");
  EXPECT_EQ(m.filter.field.Value(), "ref:c net:\"" + name + "\"");
  m.filter.field.SetValue("net:\"" + name + "\"");
  applyFilterText(m);
  std::set<int> want;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    for (const std::string& d : m.items[i].Designators)
      if (nets[name].contains(d)) want.insert(i);
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(std::set<int>(m.view.begin(), m.view.end()), want);

  m.filter.field.SetValue("ref:c net:\"/mcu & power/vdd_m");
  std::vector<suggestion> offered = suggestions(m);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered[0].value, "net:\"" + name + "\"");
  m.filter.sug = 0;
  acceptSuggestion(m);
  EXPECT_EQ(m.filter.field.Value(), "ref:c net:\"" + name + "\" ");
}

TEST(NetList, KeysMouseAndTheEmptyQuery) {
  REQUIRE_FIXTURES();
  Model m = netsOpen("glasgow-revc3", 160, 20);
  int n = static_cast<int>(m.designNets.size());
  int R = netRows(m);
  EXPECT_EQ(R, 12);
  press(m, "tab");
  EXPECT_FALSE(m.nets.field.Focused());
  press(m, "G");
  EXPECT_EQ(m.nets.cursor, n - 1);
  EXPECT_EQ(m.nets.top, n - R);
  press(m, "pgup");
  EXPECT_EQ(m.nets.cursor, n - 1 - R);
  press(m, "g");
  EXPECT_EQ(m.nets.cursor, 0);
  EXPECT_EQ(m.nets.top, 0);
  press(m, "down");
  press(m, "up");
  press(m, "up");
  EXPECT_EQ(m.nets.cursor, 0);

  // The wheel moves by one; a press on another row highlights it, a second press picks it.
  tuitest::runTasks(m, Update(m, term::MouseMsg{10, 8, term::MouseButton::WheelDown, term::MouseAction::Press}));
  EXPECT_EQ(m.nets.cursor, 1);
  tuitest::runTasks(m, Update(m, tuitest::click(10, 5 + 3)));
  EXPECT_EQ(m.nets.cursor, 3);
  EXPECT_EQ(m.mode, modeNets);
  tuitest::runTasks(m, Update(m, tuitest::click(10, 5 + 3)));
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_EQ(m.filter.f.raw, "net:" + m.designNets[3].Name);

  // A query that matches nothing: the line says so and enter does nothing.
  press(m, "n");
  for (char c : std::string("zzzz-no-such-net")) press(m, std::string(1, c));
  EXPECT_TRUE(netsMatching(m).empty());
  std::vector<std::string> rows = tuitest::rows(viewNets(m, 120, 16));
  EXPECT_EQ(rows[3], "  no net matches that");
  press(m, "enter");
  EXPECT_EQ(m.mode, modeNets);
  press(m, "esc");  // one press leaves the popup, from the query too; the filter unchanged
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_EQ(m.filter.f.raw, "net:" + m.designNets[3].Name);
}

TEST(NetList, ACsvDesignNeverOpensIt) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-hmi/production/bom.csv"));
  if (m.items.empty()) GTEST_SKIP() << "bom csv fixture not readable: " << m.err;
  press(m, "n");
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_EQ(m.flash, "no nets — a bom csv carries no connectivity");
}

}  // namespace
}  // namespace tui
