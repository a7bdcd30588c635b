// The comparison of pinned parts: its rows and best marks, the card layout, the drawing and the keys.
#include <gmock/gmock.h>

#include "support/printers.hpp"
#include "tui/parts/compare.hpp"
#include "tui/widgets/styles.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using tuitest::fresh;
using tuitest::key;

// `price` is what one piece costs at the 100 break, which is also MinBuy; a single piece costs
// twice that. A price of 0 leaves Prices empty, which is how the tests make a part nobody can
// price. Two parts built here share every compared field except stock and price, so a test changes
// only what it is about.
part::Part resistor(const std::string& code, int stock, double price) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = code;
  p.MPN = "RC0402FR-0710KL";
  p.Brand = "YAGEO";
  p.Package = "0402";
  p.Lib = part::Basic;
  p.Stock = stock;
  p.MinBuy = 100;
  if (price > 0) p.Prices = {{1, price * 2}, {100, price}};
  p.Params = {{"Resistance", "10kΩ"}, {"Tolerance", "±1%"}};
  p.Datasheet = "https://example.invalid/" + code + ".pdf";
  return p;
}

// Returns a model already on the Compare tab. The size goes in first because the tests read
// contentW() and contentH() from the model, and the pins are set directly rather than by key
// presses, so the Parts table needs no rows.
Model comparing(std::vector<part::Part> pinned, int w = 124, int h = 40) {
  Model m = fresh();
  Update(m, tuitest::size(w, h));
  m.parts.pinned = std::move(pinned);
  m.mode = modeParts;
  gotoTab(m, modeCompare);
  return m;
}

// The pointer leads into `rows` and lives only as long as that vector. A missing label gives
// nullptr, and most callers dereference at once, so renaming a row label crashes these tests
// instead of failing an expectation.
const cmpRow* row(const std::vector<cmpRow>& rows, const std::string& label) {
  for (const cmpRow& r : rows)
    if (r.label == label) return &r;
  return nullptr;
}

TEST(CompareRows, PartsThatDifferOnlyInStock) {
  // The codes and datasheet links differ too, but neither has a row, so stock is the only
  // difference listed.
  auto rows = compareRows({resistor("C1", 5000, 0.01), resistor("C2", 120000, 0.01)});
  std::vector<std::string> differ;
  for (const cmpRow& r : rows)
    if (r.differ) differ.push_back(r.label);
  EXPECT_THAT(differ, testing::ElementsAre("stock"));
  EXPECT_EQ(row(rows, "stock")->vals, (std::vector<std::string>{"5,000", "120,000"}));
  // `best` is the index of the part, not its value: 120,000 beats 5,000, so the second part is
  // marked.
  EXPECT_EQ(row(rows, "stock")->best, 1);
  EXPECT_EQ(row(rows, "unit price")->best, 0);  // a tie goes to the earlier part; no card shows an equal row
  EXPECT_EQ(row(rows, "library")->vals.front(), "Basic");
  EXPECT_EQ(row(rows, "moq")->vals.front(), "100");
  EXPECT_EQ(row(rows, "asm min"), nullptr);  // no part has an assembly minimum
  // Fixed fields, a separator, then the parameters, lower-cased.
  std::vector<std::string> labels;
  // The separator is told apart by its `rule` flag, so it is written out here as a dash pair to
  // pin its place between the fixed fields and the parameters.
  for (const cmpRow& r : rows) labels.push_back(r.rule ? "──" : r.label);
  EXPECT_THAT(labels, testing::ElementsAre("source", "mpn", "brand", "package", "library", "stock", "unit price", "moq",
                                           "──", "resistance", "tolerance"));
}

// -1 means that no part is marked. In the first case the stocks are 0 and 10 and still nothing is
// marked: a lone part in stock has no other to beat. In the second the unpriced part is skipped
// but keeps its place, so the winner is index 2, not 1.
TEST(CompareRows, BestStockAndPrice) {
  struct Case {
    const char* name;
    std::vector<part::Part> parts;
    int bestStock, bestPrice;
  };
  part::Part none = resistor("C3", 0, 0);
  for (const Case& c : std::vector<Case>{
           {"zero stock is never best", {resistor("C1", 0, 0.02), resistor("C2", 10, 0.01)}, -1, 1},
           {"one part without prices", {resistor("C1", 10, 0.02), none, resistor("C2", 20, 0.01)}, 2, 2},
           {"a price tie marks the earlier", {resistor("C1", 10, 0.01), resistor("C2", 10, 0.01)}, 0, 0},
           {"nothing to measure", {none, none}, -1, -1}}) {
    auto rows = compareRows(c.parts);
    EXPECT_EQ(row(rows, "stock")->best, c.bestStock) << c.name;
    EXPECT_EQ(row(rows, "unit price")->best, c.bestPrice) << c.name;
  }
}

TEST(CompareRows, EmptyFieldsAssemblyMinimumAndParameterOrder) {
  part::Part a = resistor("C1", 10, 0.01), b = resistor("C2", 10, 0.01);
  a.Brand = "  ";
  a.Lib = part::Unknown;
  // A library value forced in by a cast must still print a word, while part::Unknown counts as an
  // empty field and prints a dash.
  b.Lib = static_cast<part::LibKind>(9);
  b.AsmMin = 20;
  b.Loss = 3;
  // Names are trimmed and lower-cased before they are matched, so the second Resistance is a
  // duplicate and the first value stays. The nameless entry is dropped, which leaves two rows.
  a.Params = {{"Power", "62.5mW"}, {"Resistance", "10kΩ"}, {" Resistance ", "ignored"}, {"", "x"}};
  // A blank value counts as absent. Power is therefore missing from this part and sorts after
  // resistance, which both parts have.
  b.Params = {{"Resistance", "10kΩ"}, {"Power", " "}};
  auto rows = compareRows({a, b});
  EXPECT_EQ(row(rows, "brand")->vals, (std::vector<std::string>{"—", "YAGEO"}));
  EXPECT_EQ(row(rows, "library")->vals, (std::vector<std::string>{"—", "unknown"}));
  EXPECT_EQ(row(rows, "asm min")->vals, (std::vector<std::string>{"—", "20 +3 loss"}));
  auto params = paramRows({a, b});
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].label, "resistance");  // every part has it, though it appeared second
  EXPECT_EQ(params[1].label, "power");
  EXPECT_EQ(params[1].vals, (std::vector<std::string>{"62.5mW", "—"}));
  EXPECT_TRUE(row(rows, "power")->differ);
  EXPECT_FALSE(row(rows, "resistance")->differ);
}

TEST(CompareLayout, FivePartsOnAHundredColumns) {
  std::vector<part::Part> five;
  for (int i = 1; i <= 5; ++i) five.push_back(resistor("C" + std::to_string(i), i * 10, 0.01));
  Model m = comparing(five, 100);
  cardLayout lay = compareLayout(m, m.contentW());
  EXPECT_EQ(lay.shown, 4);
  EXPECT_EQ(lay.width, 24);
  EXPECT_EQ(compareTitle(m), "Compare 5 parts · showing 1-4");
  // Four presses reach the last card and the other two change nothing, as the selection stops at
  // the end instead of wrapping. Showing card index 4 in a window of four makes the first shown
  // card 4 - 3 = 1.
  for (int i = 0; i < 6; ++i) Update(m, key("tab"));
  EXPECT_EQ(m.compare.sel, 4);
  EXPECT_EQ(m.compare.first, 1);
  EXPECT_EQ(compareTitle(m), "Compare 5 parts · showing 2-5");
  // Three steps back move the selection from 4 to 1, the left edge of the window, so it does not
  // scroll until the next step.
  Update(m, key("left"));
  Update(m, key("left"));
  Update(m, key("h"));
  EXPECT_EQ(m.compare.first, 1);  // card 2 is still shown
  Update(m, key("shift+tab"));
  EXPECT_EQ(m.compare.first, 0);
  // A click selects the card under it.
  Update(m, tuitest::click(2 + 24 * 2 + 5, 20));
  // The click is at column 55. Less the margin of 2 that is 53, and 53 / 24 gives card 2, with the
  // window back at the first part.
  EXPECT_EQ(m.compare.sel, 2);
}

TEST(CompareView, SharedFieldsCardsAndMarks) {
  Model m = comparing({resistor("C1", 5000, 0.01), resistor("C2", 120000, 0.02)}, 124, 40);
  text::Block body = viewCompare(m, m.contentW(), m.contentH());
  auto rows = tuitest::rows(body);
  ASSERT_EQ(rows.size(), static_cast<size_t>(m.contentH()));
  EXPECT_EQ(rows[0], "In common  all 2 parts");
  EXPECT_THAT(rows[1], testing::HasSubstr("source        lcsc"));
  EXPECT_THAT(rows[1], testing::HasSubstr("mpn           RC0402FR-0710KL"));
  // The shared fields take the top four tenths of the height, rounded down, and the card titles
  // sit on the row right after. This repeats the layout's own arithmetic and has to change with
  // it.
  int s = m.contentH() * 4 / 10;
  EXPECT_THAT(rows[s], testing::StartsWith("╭ C1 ─"));
  EXPECT_THAT(rows[s], testing::HasSubstr("╭ C2 ─"));
  std::string fields = text::Plain(body);
  EXPECT_THAT(fields, testing::HasSubstr("stock      5,000"));
  EXPECT_THAT(fields, testing::HasSubstr("stock      120,000 ▴"));
  EXPECT_THAT(fields, testing::HasSubstr("unit price $0.01 ▴"));
  EXPECT_THAT(fields, testing::HasSubstr("0402"));               // the package stands in for the footprint
  EXPECT_THAT(fields, testing::HasSubstr("fetching footprint…"));
  EXPECT_THAT(rows.back(), testing::StartsWith("▴ best of these   tab or ←→ card"));
  // The selected card's title is in the caret style; the best value in the good style.
  EXPECT_EQ(tuitest::styleAt(body[s], 2), caretStyle);
  int at = 0;
  for (; at < static_cast<int>(body.size()); ++at)
    if (tuitest::columnOf(body[at], "120,000") >= 0) break;
  // Without a match `at` equals the body's size, so this must stop the test before body[at] is
  // read.
  ASSERT_LT(at, static_cast<int>(body.size()));
  EXPECT_EQ(tuitest::styleAt(body[at], tuitest::columnOf(body[at], "120,000")), okStyle);
}

TEST(CompareView, FetchedLandsAreDrawnAndShortScreensDropTheCards) {
  Model m = comparing({resistor("C1", 1, 0.01), resistor("C2", 2, 0.02)}, 124, 40);
  easyeda::Footprint fp;
  fp.Code = "C1";
  kicad::Land pad;
  pad.W = 0.6;
  pad.H = 0.5;
  pad.X = -0.5;
  fp.Lands = {pad};
  // `pad` was copied into the list, so moving it now makes a second land and leaves the first at
  // -0.5.
  pad.X = 0.5;
  fp.Lands.push_back(pad);
  m.edaLands["C1"] = fp;
  text::Block card = compareFootprint(m, 0, 40, 6);
  EXPECT_EQ(card.size(), 6u);
  EXPECT_THAT(text::Plain(card), testing::Not(testing::HasSubstr("fetching")));
  // Lands are looked up by part code; only C1 has an entry, so C2 is still waiting.
  EXPECT_THAT(text::Plain(compareFootprint(m, 1, 40, 6)), testing::HasSubstr("fetching footprint…"));
  // Seven rows are the least a card can be drawn in; with six there are no cards at all rather
  // than cut ones.
  EXPECT_TRUE(compareColumns(m, 120, 6).empty());
  EXPECT_EQ(compareColumns(m, 120, 7).size(), 7u);
}

TEST(CompareView, AFootprintThatCannotComeSaysWhyInsteadOfWaiting) {
  Model m = comparing({resistor("C1", 1, 0.01), resistor("C2", 2, 0.02)}, 124, 40);
  // Captures the model by reference, so each call draws the card as it stands after the latest
  // message.
  auto footprint = [&](int i) { return text::Plain(compareFootprint(m, i, 40, 6)); };
  Update(m, footprintDoneMsg{"C1", {}, base::Error("easyeda: unreachable"), 0});
  // The vendor's answer that it has no footprint is an answer, not a failure to reach it.
  Update(m, footprintDoneMsg{"C2", {}, base::NotFoundError("easyeda: no footprint for C2"), 0});
  EXPECT_THAT(footprint(0), testing::HasSubstr("could not reach the vendor for its pads"));
  EXPECT_THAT(footprint(1), testing::HasSubstr("no footprint published for this part"));
  // Opening the comparison again asks again, and the card waits for that answer.
  gotoTab(m, modeParts);
  gotoTab(m, modeCompare);
  EXPECT_THAT(footprint(0), testing::HasSubstr("fetching footprint…"));
}

TEST(CompareView, NothingInCommonAndTooFewPinned) {
  // `b` starts from an empty part and gets a different value for each field. It has no parameters,
  // so those of `a` cannot be shared either.
  part::Part a = resistor("C1", 1, 0.01), b;
  b.Code = "C2";
  b.Source = "jlcpcb";
  b.Stock = 5;
  b.MinBuy = 1;
  b.Lib = part::Extended;
  b.MPN = "X";
  b.Brand = "Y";
  b.Package = "0603";
  b.Prices = {{1, 3}};
  Model m = comparing({a, b});
  EXPECT_THAT(tuitest::rows(compareShared(m, 120, 10)),
              testing::ElementsAre("In common  all 2 parts", "  nothing — these parts differ on every field"));
  m.parts.pinned.pop_back();
  EXPECT_THAT(tuitest::rows(viewCompare(m, 120, 30)),
              testing::ElementsAre("pin at least two parts in the Parts tab to compare them"));
}

TEST(CompareKeys, ScrollUnpinAndBack) {
  part::Part a = resistor("C1", 1, 0.01), b = resistor("C2", 2, 0.02), c = resistor("C3", 3, 0.03);
  for (int i = 0; i < 30; ++i) a.Params.push_back({"P" + std::to_string(i), std::to_string(i)});
  Model m = comparing({a, b, c}, 124, 30);
  int diffs = compareDiffCount(m);
  EXPECT_EQ(diffs, 2 + 30);  // stock, unit price, and every parameter only C1 has
  // `p` is the number of field rows a card shows: the height below the shared part, less 3,
  // halved. If T were 25, that is (25 - 10 - 3) / 2 = 6, so the last scroll position would be 32 -
  // 6 = 26 and a page up would lead to 20.
  int T = m.contentH(), p = (T - T * 4 / 10 - 3) / 2;
  Update(m, key("G"));
  EXPECT_EQ(m.compare.top, diffs - p);
  Update(m, key("j"));
  EXPECT_EQ(m.compare.top, diffs - p);
  Update(m, key("pgup"));
  EXPECT_EQ(m.compare.top, diffs - 2 * p);
  Update(m, key("g"));
  Update(m, key("k"));
  EXPECT_EQ(m.compare.top, 0);

  Update(m, key("right"));
  Update(m, key("x"));
  EXPECT_EQ(m.flash, "unpinned C2");
  EXPECT_EQ(m.mode, modeCompare);
  EXPECT_EQ(m.parts.pinned.size(), 2u);
  // Two cards are left, so one step right ends on C3 whether the selection was on the first or
  // already on the last.
  Update(m, key("l"));
  Update(m, key("x"));
  EXPECT_EQ(m.flash, "unpinned C3");
  EXPECT_EQ(m.mode, modeParts);  // one part left: nothing to compare
  EXPECT_EQ(m.compare.sel, 0);

  Model back = comparing({a, b});
  Update(back, key("esc"));
  EXPECT_EQ(back.mode, modeParts);
}

}  // namespace
}  // namespace tui
