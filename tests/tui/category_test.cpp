// The category picker: its geometry by terminal width, the grouped and counted grid, narrowing,
// moving, choosing, loading the list and drawing the boxes.
#include <gmock/gmock.h>

#include "support/printers.hpp"
#include "tui/parts/browser.hpp"
#include "tui/parts/category.hpp"
#include "tui/widgets/styles.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using taxonomy::Cat;
using tuitest::fresh;
using tuitest::key;
using tuitest::typed;

part::Part inCat(const std::string& code, const std::string& leaf, const std::string& parent, int stock = 10) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = code;
  p.Category = leaf;
  p.ParentCat = parent;
  p.Stock = stock;
  return p;
}

// A browser with results in three leaves under two parents, and the picker open on them.
Model picker(int w = 124, int h = 40) {
  Model m = fresh();
  Update(m, tuitest::size(w, h));
  m.mode = modeParts;
  m.parts.results = {inCat("C1", "Chip Resistor - Surface Mount", "Resistors"),
                     inCat("C2", "Chip Resistor - Surface Mount", "Resistors", 0),
                     inCat("C3", "Current Sense Resistors", "Resistors"),
                     inCat("C4", "Ceramic Capacitors", "Capacitors"),
                     inCat("C5", "Ceramic Capacitors", "Capacitors"),
                     inCat("C6", "Ceramic Capacitors", "Capacitors")};
  m.cat.cats = {{"Capacitors", "Tantalum Capacitors"}, {"Resistors", "Thermistors"}};
  m.cat.loaded = m.srcID();  // nothing to load
  openCategories(m);
  return m;
}

std::vector<std::string> labels(const std::vector<catCell>& cells) {
  std::vector<std::string> out;
  for (const catCell& c : cells) out.push_back((c.heading ? "# " : "") + c.label + " " + std::to_string(c.count));
  return out;
}

TEST(CategoryGeometry, PopupAndBoxesFollowTheWidth) {
  struct Case {
    int termW;
    int width, columns, box, gap;
  };
  for (const Case& c : std::vector<Case>{{84, 72, 2, 33, 1},     // content 80
                                         {134, 108, 3, 33, 2},   // content 130
                                         {80, 68, 2, 31, 1},     // an 80-column terminal
                                         {120, 108, 3, 33, 2},   //
                                         {200, 108, 3, 33, 2},   // capped at 108
                                         {30, 18, 1, 13, 1}}) {  // one column
    Model m = picker(c.termW);
    catGeometry g = catGeom(m);
    EXPECT_EQ(g.width, c.width) << c.termW;
    EXPECT_EQ(g.columns, c.columns) << c.termW;
    EXPECT_EQ(g.box, c.box) << c.termW;
    EXPECT_EQ(g.gap, c.gap) << c.termW;
    EXPECT_EQ(g.x, std::max((m.contentW() - g.width) / 2, 0)) << c.termW;
  }
}

TEST(CategoryGeometry, HeightFollowsTheGridAndTheScreen) {
  Model m = picker(124, 60);
  catGeometry g = catGeom(m);
  // all | RESISTORS | 3 leaves in 1 row (3 columns) | CAPACITORS | 2 leaves: 5 grid rows.
  EXPECT_EQ(g.rows, 5);
  EXPECT_EQ(g.height, 5 * 3 + 8);
  EXPECT_EQ(g.visible, 5);
  EXPECT_EQ(g.y, (56 - g.height) / 2 - 1);
  Model small = picker(124, 14);  // content height 10: the popup takes H - 3
  EXPECT_EQ(catGeom(small).height, 7);
  EXPECT_EQ(catGeom(small).visible, 1);
  Model tiny = picker(124, 10);
  EXPECT_EQ(catGeom(tiny).height, 6);
}

TEST(CategoryGrid, GroupsCountsAndOrders) {
  Model m = picker();
  EXPECT_THAT(labels(catCells(m)),
              testing::ElementsAre("all categories 6", "# Capacitors 3", "Ceramic Capacitors 3", "Tantalum Capacitors 0",
                                   "# Resistors 3", "Chip Resistor - Surface Mount 2", "Current Sense Resistors 1",
                                   "Thermistors 0"));
  // With the stock filter on only parts in stock count, and "all categories" is their sum.
  m.parts.inStockOnly = true;
  EXPECT_THAT(labels(catCells(m)),
              testing::ElementsAre("all categories 5", "# Capacitors 3", "Ceramic Capacitors 3", "Tantalum Capacitors 0",
                                   "# Resistors 2", "Chip Resistor - Surface Mount 1", "Current Sense Resistors 1",
                                   "Thermistors 0"));
  // Equal counts under one parent, and equal parent totals, go by name.
  std::map<std::string, int> counts{{"b", 1}, {"a", 1}, {"z", 2}};
  EXPECT_THAT(labels(catGroups({{"P", "b"}, {"P", "a"}, {"O", "z"}}, counts, "")),
              testing::ElementsAre("all categories 4", "# O 2", "z 2", "# P 2", "a 1", "b 1"));
  EXPECT_TRUE(catGroups({}, counts, "").empty());
}

TEST(CategoryGrid, LayoutPutsHeadingsAndAllOnRowsOfTheirOwn) {
  Model m = picker();
  auto cells = catCells(m);
  EXPECT_THAT(catLayout(cells, 2), testing::ElementsAre(std::vector<int>{0}, std::vector<int>{1}, std::vector<int>{2, 3},
                                                        std::vector<int>{4}, std::vector<int>{5, 6},
                                                        std::vector<int>{7}));
}

TEST(CategoryKeys, TypingNarrowsAndPutsTheCursorOnTheFirstLeaf) {
  Model m = picker();
  for (const char* c : {"r", "e", "s"}) Update(m, typed(c));
  auto cells = catCells(m);
  EXPECT_THAT(labels(cells), testing::ElementsAre("all categories 6", "# Resistors 3", "Chip Resistor - Surface Mount 2",
                                                  "Current Sense Resistors 1", "Thermistors 0"));
  EXPECT_EQ(m.cat.cursor, 2);
  for (const char* c : {"x", "y"}) Update(m, typed(c));
  EXPECT_TRUE(catCells(m).empty());
  EXPECT_EQ(m.cat.cursor, 0);
  EXPECT_THAT(tuitest::rows(catContent(m, 100, 12))[2], testing::HasSubstr("nothing here matches"));
  Cmd c = Update(m, key("enter"));  // an empty grid: enter closes
  EXPECT_FALSE(c);
  EXPECT_FALSE(m.cat.open);
  EXPECT_TRUE(m.parts.field.Focused());
}

TEST(CategoryKeys, ArrowsMoveOverTheGrid) {
  Model m = picker(84);  // two columns
  Update(m, key("tab"));  // keys to the grid
  Update(m, key("down"));  // from "all categories" over the heading to the first leaf row, column 0
  EXPECT_EQ(catCells(m)[m.cat.cursor].label, "Ceramic Capacitors");
  Update(m, key("right"));
  EXPECT_EQ(catCells(m)[m.cat.cursor].label, "Tantalum Capacitors");
  Update(m, key("down"));  // over "RESISTORS"; same column
  EXPECT_EQ(catCells(m)[m.cat.cursor].label, "Current Sense Resistors");
  Update(m, key("down"));  // the last row is shorter: its last cell
  EXPECT_EQ(catCells(m)[m.cat.cursor].label, "Thermistors");
  Update(m, key("j"));  // past the grid: nothing moves
  EXPECT_EQ(catCells(m)[m.cat.cursor].label, "Thermistors");
  Update(m, key("left"));  // in list order, across rows
  EXPECT_EQ(catCells(m)[m.cat.cursor].label, "Current Sense Resistors");
  for (int i = 0; i < 9; ++i) Update(m, key("h"));
  EXPECT_TRUE(catCells(m)[m.cat.cursor].all);
  Update(m, key("k"));
  EXPECT_TRUE(catCells(m)[m.cat.cursor].all);
}

TEST(CategoryKeys, CursorRowStaysOnScreen) {
  Model m = picker(84, 18);  // content 14: popup 11 lines, one grid row visible
  ASSERT_EQ(catGeom(m).visible, 1);
  Update(m, key("tab"));
  Update(m, key("down"));
  EXPECT_EQ(m.cat.top, 2);
  Update(m, key("up"));
  EXPECT_EQ(m.cat.top, 0);
  EXPECT_EQ(catFooter(6, 0, 1, 200), "↑↓←→ pick · enter search inside it · type to narrow · esc back   5↓ more");
}

TEST(CategoryChoice, ALeafSearchesInsideItAndAllClearsIt) {
  Model m = picker();
  Update(m, key("tab"));
  Update(m, key("down"));
  Cmd c = Update(m, key("enter"));
  EXPECT_EQ(m.parts.cat, "Ceramic Capacitors");
  EXPECT_EQ(m.flash, "Ceramic Capacitors · 3 of the results so far");
  EXPECT_FALSE(m.cat.open);
  EXPECT_TRUE(m.parts.field.Focused());
  EXPECT_TRUE(m.parts.loading);  // the empty query searches the category's keyword
  EXPECT_TRUE(c);

  openCategories(m);
  c = applyCategory(m, catCells(m).front());
  EXPECT_EQ(m.parts.cat, "");
  EXPECT_EQ(m.flash, "searching every category");
  EXPECT_FALSE(c);  // no query and no category: nothing to search

  catCell empty{"Thermistors", 0, "Resistors", false, false};
  applyCategory(m, empty);
  EXPECT_EQ(m.flash, "Thermistors · now search inside it");
}

TEST(CategoryChoice, AClickOnABoxChoosesIt) {
  Model m = picker(124, 60);
  catGeometry g = catGeom(m);
  // Grid row 4 (the resistor leaves), second box.
  int x = g.x + 4 + (g.box + g.gap) + 3, y = g.y + 7 + 4 * 3 + 1;
  Update(m, tuitest::click(x, y));
  EXPECT_EQ(m.parts.cat, "Current Sense Resistors");
  // A heading row is not a choice.
  Model h = picker(124, 60);
  Update(h, tuitest::click(g.x + 6, g.y + 7 + 3 + 1));
  EXPECT_TRUE(h.cat.open);
}

TEST(CategoryLoad, OnceASourceAndOnlyForTheActiveOne) {
  Model m = fresh();
  m.mode = modeParts;
  Cmd first = openCategories(m);
  EXPECT_TRUE(first);
  EXPECT_TRUE(m.cat.loading);
  EXPECT_FALSE(openCategories(m));  // one load out at a time

  updateCatsLoaded(m, catsLoadedMsg{"jlcpcb", {{"P", "L"}}, std::nullopt});
  EXPECT_TRUE(m.cat.cats.empty());
  EXPECT_FALSE(m.cat.loading);  // dropped, so the active source's list can be asked for again

  m.parts.results = {inCat("C9", "Zener", "Diodes")};
  updateCatsLoaded(m, catsLoadedMsg{"lcsc", {{"P", "L"}}, std::nullopt});
  EXPECT_EQ(m.cat.loaded, "lcsc");
  EXPECT_THAT(m.cat.cats, testing::ElementsAre(Cat{"Diodes", "Zener"}, Cat{"P", "L"}));
  EXPECT_FALSE(openCategories(m));  // loaded for this source

  Model failed = fresh();
  updateCatsLoaded(failed, catsLoadedMsg{"lcsc", {}, base::Error("lcsc: too many requests (code 429)")});
  EXPECT_EQ(failed.flash, "could not load the category list: lcsc: too many requests (code 429)");
}

TEST(CategoryView, DrawsTheGridOverTheBrowser) {
  for (int w : {80, 120, 200}) {
    Model m = picker(w, 40);
    text::Block body = viewCategories(m, m.contentW(), m.contentH());
    catGeometry g = catGeom(m);
    auto rows = tuitest::rows(body);
    ASSERT_GT(rows.size(), static_cast<size_t>(g.y + 8)) << w;
    for (const text::Line& l : body) EXPECT_LE(l.Width(), m.contentW()) << w;
    EXPECT_THAT(rows[g.y], testing::HasSubstr("What kind of part? · 6 results to narrow")) << w;
    EXPECT_THAT(rows[g.y + 2], testing::HasSubstr("▸ ")) << w;  // the field has the focus
    EXPECT_THAT(rows[g.y + 3], testing::HasSubstr("5 categories")) << w;
    EXPECT_THAT(rows[g.y + 6], testing::HasSubstr("all categories")) << w;
    EXPECT_THAT(rows[g.y + 9], testing::HasSubstr("CAPACITORS  3")) << w;
    // The first leaf row: the two capacitor boxes side by side (one column would stack them).
    std::string leafTop = rows[g.y + 11];
    int tops = 0;
    for (size_t at = leafTop.find("╭"); at != std::string::npos; at = leafTop.find("╭", at + 1)) ++tops;
    EXPECT_EQ(tops, std::min(g.columns, 2)) << w;
    EXPECT_THAT(rows[g.y + 12], testing::HasSubstr("Ceramic Capacitors")) << w;
  }
}

TEST(CategoryView, BoxesCutLabelsAndStyleTheSelection) {
  catCell c{"Multilayer Ceramic Capacitors MLCC - SMD/SMT", 12345, "Capacitors", false, false};
  auto b = catBox(c, 33, false);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].Plain(), "╭" + [] { std::string s; for (int i = 0; i < 31; ++i) s += "─"; return s; }() + "╮");
  EXPECT_EQ(b[1].Plain(), "│ Multilayer Ceramic Ca… 12,345 │");
  EXPECT_EQ(b[1].Width(), 33);
  EXPECT_EQ(tuitest::styleAt(b[1], 2), dimStyle);
  EXPECT_EQ(tuitest::styleAt(b[0], 0), ruleStyle);
  auto sel = catBox(c, 33, true);
  EXPECT_EQ(tuitest::styleAt(sel[1], 2), caretStyle);
  EXPECT_EQ(tuitest::styleAt(sel[1], 0), boldStyle);
  catCell all{"all categories", 0, "", false, true};
  auto a = catBox(all, 20, false);
  EXPECT_EQ(a[1].Plain(), "│ all categories   │");  // no count when 0
  EXPECT_EQ(tuitest::styleAt(a[1], 2), okStyle);
  EXPECT_THAT(catBox(c, 6, false)[1].Plain(), testing::StartsWith("│ M 1"));  // a label of one character
}

TEST(CategoryView, FooterHintsShrinkToFit) {
  EXPECT_EQ(catFooter(3, 0, 3, 100), "↑↓←→ pick · enter search inside it · type to narrow · esc back");
  EXPECT_EQ(catFooter(9, 2, 3, 60), "↑↓←→ pick · enter pick it · esc back   2↑ 4↓ more");
  EXPECT_EQ(catFooter(9, 2, 3, 31), "↑↓←→ · enter · esc   2↑ 4↓ more");
  EXPECT_EQ(catFooter(9, 2, 3, 30), "2↑ 4↓ more");
  EXPECT_EQ(catFooter(9, 2, 3, 12), "2↑ 4↓ more");
}

}  // namespace
}  // namespace tui
