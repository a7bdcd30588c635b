// The table filter language, its bar, and the suggestion box: parsing, matching line items
// (a small hand-made design where a case needs a particular item, a real board otherwise),
// the keys typed into the bar, mouse clicks on suggestions, and the filter across a reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/strings.hpp"
#include "design_support.hpp"
#include "support/printers.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/netlist.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {
namespace {

using tuitest::press;

kicad::Item item(std::vector<std::string> refs, std::string value, std::string fp, std::string code = "",
                 std::vector<std::string> nets = {}) {
  kicad::Item it;
  it.Designators = refs;
  it.Bases = refs;
  it.Value = std::move(value);
  it.Footprint = std::move(fp);
  it.Quantity = static_cast<int>(refs.size());
  it.LCSC = std::move(code);
  it.Nets = std::move(nets);
  return it;
}

part::Part catalogPart(const std::string& code, part::LibKind lib, int stock, const std::string& desc) {
  part::Part p;
  p.Source = "jlcpcb";
  p.Code = code;
  p.Lib = lib;
  p.Stock = stock;
  p.Desc = desc;
  return p;
}

// Nine line items with every state and flag the language can ask about.
Model small(int w = 160, int h = 40) {
  Model m = tuitest::fresh();
  m.load.field.Blur();
  Update(m, tuitest::size(w, h));
  m.items = {
      item({"R1"}, "10k", "R_0603_1608Metric", "C25804", {"GND", "SDA"}),      // 0 ok, basic
      item({"R12"}, "4k7", "R_0603_1608Metric", "", {"VCC"}),                    // 1 unassigned
      item({"BR1"}, "KBP206", "Diode_Bridge_KBP", "", {"AGND", "VCC"}),          // 2 unassigned
      item({"C1"}, "100nF 50V", "C_0402_1005Metric", "C1525", {"GND", "VCC"}),   // 3 mismatch, basic
      item({"U1"}, "RP2040", "QFN-56-1EP_7x7mm", "C2040", {"GND", "SDA"}),       // 4 out of stock, extended
      item({"R10", "R11"}, "10:20", "R_0402_1005Metric", "C11702", {"SCL"}),     // 5 ok, preferred, rotated
      item({"C9"}, "10uF", "C_0805_2012Metric", "C15850"),                       // 6 excluded
      item({"D1"}, "LED", "LED_0603_1608Metric"),                                // 7 dnp
      item({"J1"}, "Conn", "PinHeader_1x04", "C99999"),                          // 8 code, no record yet
  };
  m.items[5].HasRotOverride = true;
  m.items[5].RotOverride = 90;
  m.items[7].DNP = true;
  m.assigned.assign(m.items.size(), std::nullopt);
  m.assigned[0] = catalogPart("C25804", part::Basic, 5000, "10kΩ ±1% 100mW 0603");
  m.assigned[3] = catalogPart("C1525", part::Basic, 5000, "1uF 50V X5R 0402");
  m.assigned[4] = catalogPart("C2040", part::Extended, 0, "RP2040");
  m.assigned[5] = catalogPart("C11702", part::Preferred, 900, "10:20");
  m.assigned[6] = catalogPart("C15850", part::Basic, 10, "10uF 25V 0805");
  tuitest::assemblerAnswers(m);
  m.excluded.assign(m.items.size(), false);
  m.excluded[6] = true;
  m.name = "small";
  m.pcbPath = "/boards/small.kicad_pcb";
  m.mode = modeTable;
  reindex(m);
  return m;
}

std::vector<std::string> shownIDs(const Model& m) {
  std::vector<std::string> out;
  for (int i : m.view) out.push_back(m.items[i].ID());
  return out;
}

void setFilter(Model& m, const std::string& text) {
  m.filter.field.SetValue(text);
  applyFilterText(m);
}

void typeInto(Model& m, const std::string& text) {
  for (char c : text) press(m, std::string(1, c));
}

using ids = std::vector<std::string>;

TEST(FilterParse, WordsKeysNegationUnknownKeysAndEmptyTerms) {
  struct Case {
    std::string text;
    std::string terms;  // key=want, "!" in front when negated; bare words have no "="
    std::vector<std::string> unknown;
  };
  auto render = [](const filter& f) {
    std::string out;
    for (const filterTerm& t : f.terms) {
      if (!out.empty()) out += " ";
      out += (t.negate ? "!" : "") + (t.key.empty() ? "" : t.key + "=") + t.want;
    }
    return out;
  };
  for (const Case& c : std::vector<Case>{
           {"", "", {}},
           {"  R1   ", "r1", {}},
           {"-", "", {}},
           {"ref:", "", {}},
           {"-ref:", "", {}},
           {"REF:R1 Val:10K", "ref=r1 val=10k", {}},
           {"-st:ok", "!st=ok", {}},
           {"Foo:bar", "", {"foo"}},
           {"-foo:bar x", "x", {"foo"}},
           {"10:20", "10:20", {}},
           {":x", ":x", {}},
           {"a1:b", "a1:b", {}},
           {"net:/Bus:SDA", "net=/bus:sda", {}},
           {"st:dnp\t-st:excluded", "st=dnp !st=excluded", {}},
           // Values with blanks (net names of hierarchical sheets) are typed in double quotes.
           {"net:\"/Power Part/DSG_G\" r1", "net=/power part/dsg_g r1", {}},
           {"-net:\"a b\"\tx", "!net=a b x", {}},
           {"net:\"a b", "net=a b", {}},
       }) {
    filter f = parseFilter(c.text);
    EXPECT_EQ(render(f), c.terms) << c.text;
    EXPECT_EQ(f.unknown, c.unknown) << c.text;
    EXPECT_EQ(f.active(), !c.terms.empty()) << c.text;
    EXPECT_EQ(f.raw, std::string(base::TrimSpace(c.text))) << c.text;
  }
}

TEST(FilterMatch, EveryKeyAgainstAHandMadeDesign) {
  struct Case {
    std::string text;
    ids want;
  };
  Model m = small();
  for (const Case& c : std::vector<Case>{
           {"", {"R1", "R12", "BR1", "C1", "U1", "R10", "C9", "D1", "J1"}},
           {"ref:r1", {"R1", "R12", "R10"}},  // token prefix: not BR1
           {"ref:r11", {"R10"}},              // any designator of the item
           {"r1", {"R1", "R12", "R10"}},
           {"val:50", {"C1"}},                // the token "50v" of "100nF 50V"
           {"val:nf", {}},                    // no token begins with nf
           {"val:10k", {"R1"}},
           {"fp:0603", {"R1", "R12", "D1"}},  // substring
           {"0603", {"R1", "R12", "D1"}},     // a bare word looks into the footprint too
           {"10:20", {"R10"}},                // bare word, matched against the value
           {"lcsc:c1", {"C1", "R10", "C9"}},  // token prefix of the code
           {"net:gnd", {"R1", "BR1", "C1", "U1"}},  // substring: AGND too
           {"net:sda -ref:u", {"R1"}},
           {"lib:basic", {"R1", "C1", "C9"}},
           {"lib:e", {"U1", "R10"}},          // Preferred and Extended
           {"lib:pref", {"R10"}},
           {"lib:none", {"R12", "BR1", "D1", "J1"}},
           {"st:todo", {"R12", "BR1", "D1"}},
           {"st:ok", {"R1", "R10"}},
           {"-st:ok", {"R12", "BR1", "C1", "U1", "C9", "D1", "J1"}},
           {"st:unchecked", {"J1"}},
           {"st:oos", {"U1"}},
           {"st:mismatch", {"C1"}},
           {"st:excluded", {"C9"}},
           {"st:dnp -st:excluded", {"D1"}},
           {"st:rot", {"R10"}},
           {"st:short", {}},
           {"st:bogus", {}},
           {"foo:bar", {"R1", "R12", "BR1", "C1", "U1", "R10", "C9", "D1", "J1"}},  // unknown keys take no part
           {"-", {"R1", "R12", "BR1", "C1", "U1", "R10", "C9", "D1", "J1"}},
       }) {
    setFilter(m, c.text);
    EXPECT_EQ(shownIDs(m), c.want) << c.text;
  }
}

TEST(FilterMatch, StateWordsReadTheOneItemState) {
  Model m = small();
  // The assembler's library says it has no such part: the state changes and the filter follows.
  m.asmRecords["C25804"] = AsmRecord{false, 0, part::Unknown, ""};
  setFilter(m, "st:noasm");
  EXPECT_EQ(shownIDs(m), ids{"R1"});
  m.asmRecords["C25804"] = AsmRecord{true, 0, part::Basic, ""};
  setFilter(m, "st:unplaceable");
  EXPECT_TRUE(m.view.empty());
  setFilter(m, "st:oos");
  EXPECT_EQ(shownIDs(m), (ids{"R1", "U1"}));  // the assembler's stock is the one that counts
}

TEST(FilterBar, ShowsCountsUnknownKeysAndNothingMatches) {
  Model m = small();
  EXPECT_FALSE(filterBarVisible(m));
  press(m, "/");
  EXPECT_TRUE(filterBarVisible(m));
  EXPECT_EQ(visibleRows(m), m.contentH() - 4);
  std::string bar = filterBar(m, 100).Plain();
  EXPECT_TRUE(bar.starts_with("▸ / ")) << bar;
  EXPECT_TRUE(bar.ends_with("9 of 9")) << bar;
  EXPECT_EQ(filterBar(m, 100).Width(), 100);

  typeInto(m, "Foo:bar");
  bar = filterBar(m, 140).Plain();
  EXPECT_TRUE(bar.ends_with("unknown: foo  try net ref val fp lcsc lib st")) << bar;
  EXPECT_EQ(tuitest::styleAt(filterBar(m, 140), 139), faintStyle);
  EXPECT_FALSE(m.filter.f.active());
  press(m, "enter");  // an inactive filter: closing the bar hides it
  EXPECT_FALSE(filterBarVisible(m));

  press(m, "tab");
  EXPECT_EQ(m.filter.field.Value(), "Foo:bar");  // opening keeps the text
  for (int i = 0; i < 7; ++i) press(m, "backspace");
  typeInto(m, "ref:zz");
  bar = filterBar(m, 100).Plain();
  EXPECT_TRUE(bar.ends_with("nothing matches")) << bar;
  EXPECT_TRUE(m.view.empty());
  press(m, "enter");
  bar = filterBar(m, 100).Plain();
  EXPECT_TRUE(bar.starts_with("  / ref:zz   tab edit · esc clear")) << bar;
  EXPECT_TRUE(filterBarVisible(m));
  press(m, "esc");  // on the table: clears
  EXPECT_FALSE(filterBarVisible(m));
  EXPECT_EQ(m.view.size(), 9u);
  EXPECT_EQ(m.filter.field.Value(), "");
}

TEST(FilterKeys, TypingRefiltersFromTheTopEnterHandsBackEscClears) {
  Model m = small(160, 12);
  m.cursor = 5;
  clampScroll(m);
  press(m, "/");
  typeInto(m, "ref:r");
  EXPECT_EQ(shownIDs(m), (ids{"R1", "R12", "R10"}));
  EXPECT_EQ(m.cursor, 0);
  press(m, "down");  // moves the highlighted suggestion, not the rows
  EXPECT_EQ(m.filter.sug, 1);
  typeInto(m, "1");
  EXPECT_EQ(m.filter.sug, 0);
  press(m, "enter");
  EXPECT_FALSE(m.filter.open);
  EXPECT_TRUE(m.filter.f.active());
  press(m, "down");
  EXPECT_EQ(m.cursor, 1);  // back on the rows
  press(m, "/");
  press(m, "esc");
  EXPECT_FALSE(m.filter.open);
  EXPECT_FALSE(m.filter.f.active());
  EXPECT_EQ(m.view.size(), 9u);
}

TEST(Suggest, KeysFirstThenValuesWithCountsUnderTheOtherWords) {
  Model m = small();
  press(m, "/");
  std::vector<suggestion> s = suggestions(m);
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[0].value, "net:");
  EXPECT_EQ(s[0].label, "net:  what a part connects to");
  EXPECT_EQ(s[0].count, -1);
  EXPECT_EQ(s[6].value, "lcsc:");

  typeInto(m, "l");
  s = suggestions(m);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].value, "lib:");
  EXPECT_EQ(s[1].value, "lcsc:");

  // tab on a key leaves the key and its colon without a blank; the box turns to its values.
  press(m, "down");
  press(m, "tab");
  EXPECT_EQ(m.filter.field.Value(), "lcsc:");
  EXPECT_TRUE(m.filter.open);
  s = suggestions(m);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].label, "C11702");  // counts tie at 1: lower-cased labels in byte order
  EXPECT_EQ(s[0].count, 1);

  setFilter(m, "net:");
  s = suggestions(m);
  ASSERT_GE(s.size(), 5u);
  EXPECT_EQ(s[0].label, "GND");  // on four items
  EXPECT_EQ(s[0].count, 3);
  EXPECT_EQ(s[1].label, "VCC");
  EXPECT_EQ(s[1].count, 3);

  // The other words decide which items are counted.
  setFilter(m, "ref:r net:");
  s = suggestions(m);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].label, "GND");
  EXPECT_EQ(s[0].count, 1);

  // A value suggestion accepted appends a blank, and the box is back at the keys.
  setFilter(m, "-fp:0603");
  s = suggestions(m);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].value, "-fp:R_0603_1608Metric");
  EXPECT_EQ(s[0].count, 2);
  press(m, "tab");
  EXPECT_EQ(m.filter.field.Value(), "-fp:R_0603_1608Metric ");
  EXPECT_EQ(shownIDs(m), (ids{"BR1", "C1", "U1", "R10", "C9", "D1", "J1"}));
  EXPECT_EQ(suggestions(m).size(), 7u);
}

TEST(Suggest, StateAndLibraryValuesKeepTheirFixedOrderWithZeros) {
  Model m = small();
  press(m, "/");
  setFilter(m, "st:");
  std::vector<suggestion> s = suggestions(m);
  std::vector<std::pair<std::string, int>> got;
  for (const suggestion& x : s) got.emplace_back(x.label, x.count);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                     {"unassigned", 3}, {"oos", 1}, {"mismatch", 1}, {"placement", 0}, {"package", 0}, {"ok", 2}, {"excluded", 1}, {"dnp", 1}, {"nothing", 0}, {"rot", 1}}));
  setFilter(m, "ref:c lib:");
  got.clear();
  for (const suggestion& x : suggestions(m)) got.emplace_back(x.label, x.count);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"basic", 2}, {"preferred", 0}, {"extended", 0}, {"none", 0}}));
  setFilter(m, "lib:e");
  got.clear();
  for (const suggestion& x : suggestions(m)) got.emplace_back(x.label, x.count);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"preferred", 1}, {"extended", 1}, {"none", 4}}));
}

TEST(SuggestBox, EightRowsAMoreLineWrapAndStyles) {
  Model m = small(160, 40);
  for (int i = 0; i < 3; ++i) m.items[8].Nets.push_back("N" + std::to_string(i));
  m.items[7].Nets = {"LED_K", "LED_A", "X1", "X2"};  // twelve nets in all
  press(m, "/");
  typeInto(m, "net:");
  ASSERT_EQ(suggestions(m).size(), 12u);
  text::Block box = suggestBox(m, 100);
  ASSERT_EQ(box.size(), 11u);  // top, 8 rows, more, bottom
  std::vector<std::string> rows = tuitest::rows(box);
  EXPECT_TRUE(rows[0].starts_with("╭ net  parts ─")) << rows[0];
  EXPECT_TRUE(rows[9].starts_with("│  +4 more — keep typing")) << rows[9];
  EXPECT_TRUE(rows[10].starts_with("╰──")) << rows[10];
  EXPECT_EQ(text::Width(rows[1]), 100);
  int W = 26;
  EXPECT_EQ(tuitest::columnOf(box[0], "╮"), W - 1);
  EXPECT_TRUE(rows[1].starts_with("│ GND" + std::string(W - 9 - 3, ' ') + "    3 │")) << rows[1];
  EXPECT_EQ(tuitest::styleAt(box[1], 2), selectedRowStyle);
  EXPECT_EQ(tuitest::styleAt(box[2], 2), dimStyle);
  // Eight rows: "up" from the first wraps to the eighth, "down" from the eighth to the first.
  press(m, "up");
  EXPECT_EQ(m.filter.sug, 7);
  press(m, "down");
  EXPECT_EQ(m.filter.sug, 0);
  clickBand band = suggestClickRows(m);
  EXPECT_EQ(band.first, 4);
  EXPECT_EQ(band.rows, 8);

  // A long label is cut with "…" to the box's widest inner width.
  m.items[8].Nets.push_back("/a/very/long/hierarchical/net/name/of/a/bus");
  typeInto(m, "/a/");
  box = suggestBox(m, 100);
  ASSERT_EQ(box.size(), 3u);
  EXPECT_EQ(text::Width(tuitest::rows(box)[0]), 100);
  EXPECT_NE(tuitest::rows(box)[1].find("/a/very/long/hierarchical/net/name/o…"), std::string::npos)
      << tuitest::rows(box)[1];
}

TEST(SuggestBox, ClicksOnRowsAcceptAndTheBandFollowsTheDrawnBox) {
  Model m = small(160, 40);
  press(m, "/");
  // Row 4 is the first suggestion ("net:"), row 6 the third ("fp:").
  tuitest::runTasks(m, Update(m, tuitest::click(10, 6)));
  EXPECT_EQ(m.filter.field.Value(), "fp:");
  tuitest::runTasks(m, Update(m, tuitest::click(10, 4)));
  EXPECT_EQ(m.filter.field.Value(), "fp:R_0603_1608Metric ");
  EXPECT_EQ(shownIDs(m), (ids{"R1", "R12"}));
  // A click below the box goes to the table.
  int band = suggestClickRows(m).rows;
  EXPECT_EQ(band, 7);
  tuitest::runTasks(m, Update(m, tuitest::click(10, 4 + band + 2)));
  EXPECT_EQ(m.filter.field.Value(), "fp:R_0603_1608Metric ");

  // In a short panel the box is cut, and so is the band of rows that take clicks.
  Model s = small(160, 10);
  press(s, "/");
  EXPECT_EQ(suggestClickRows(s).rows, s.contentH() - 3);
  press(s, "esc");
  EXPECT_EQ(suggestClickRows(s).rows, 0);
}

TEST(FilterReal, AFixtureBoardFilteredAndKeptAcrossAReload) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("tt-demoboard"));
  ASSERT_FALSE(m.items.empty()) << m.err;
  int all = static_cast<int>(m.items.size());
  press(m, "/");
  typeInto(m, "st:dnp");
  int dnp = static_cast<int>(std::count_if(m.items.begin(), m.items.end(), [](const kicad::Item& it) { return it.DNP; }));
  EXPECT_GT(dnp, 0);
  EXPECT_EQ(static_cast<int>(m.view.size()), dnp);
  press(m, "enter");

  // Another design: the filter in force stays and applies to the new items.
  tuitest::open(m, tuitest::fixture("glasgow-revc3"));
  ASSERT_NE(static_cast<int>(m.items.size()), all);
  EXPECT_EQ(m.filter.f.raw, "st:dnp");
  int glasgowDNP =
      static_cast<int>(std::count_if(m.items.begin(), m.items.end(), [](const kicad::Item& it) { return it.DNP; }));
  EXPECT_EQ(static_cast<int>(m.view.size()), glasgowDNP);
  EXPECT_TRUE(filterBarVisible(m));
}

}  // namespace
}  // namespace tui
