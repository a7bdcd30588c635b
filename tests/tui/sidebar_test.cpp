/*
 * Renders the sidebar's blocks at fixed cell sizes and checks their plain text, widths, styles and
 * colours. A test gets its Model from generated resistors through items(), or by opening a fixture
 * where real pads or csv placements matter. It then changes parts, exclusions, placements or the
 * view directly on the Model and renders again, so those changes have to be in place before the
 * block is drawn. Look-up failures go in through Update as detailDoneMsg, which lets the tests
 * follow one code from pending to failed to answered.
 */
#include <gtest/gtest.h>

#include "design_support.hpp"
#include "support/printers.hpp"
#include "tui/background/records.hpp"
#include "tui/components/sidebar.hpp"
#include "tui/components/table.hpp"
#include "tui/export/preview.hpp"
#include "tui/widgets/styles.hpp"
#include "webjson/client.hpp"

namespace tui {
namespace {

// Builds n resistors named R1, R2 and so on, of which the first `coded` carry the codes C25744,
// C25745 and upward. An item's index is therefore one less than its designator number: items(3, 2)
// leaves R3, at index 2, without a code. reindex comes last because it fills m.view from the
// loaded items.
Model items(int n, int coded) {
  Model m = tuitest::fresh();
  m.load.field.Blur();
  Update(m, tuitest::size(124, 34));
  tuitest::loadItems(m, n, coded);
  m.mode = modeTable;
  reindex(m);
  return m;
}

// Sets no library, minimum or price; a test that needs them sets them on the part itself.
part::Part catalogPart(const std::string& code, int stock, const std::string& desc) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = code;
  p.Desc = desc;
  p.Stock = stock;
  return p;
}

std::string joined(const text::Block& b) { return text::Plain(b); }

// A match in either the foreground or the background counts, so a drawing may paint a cell with
// either one.
bool hasColour(const text::Block& b, std::string_view hex) {
  auto want = text::ParseHex(hex);
  for (const text::Line& l : b)
    for (const text::Span& s : l.Spans())
      if (s.Style.Fg == want || s.Style.Bg == want) return true;
  return false;
}

// One line goes to the rule and the remainder is halved, the odd line falling to the footprint: 30
// lines give 14 + 1 + 15. With 18 lines the footprint heading lands at index 9.
TEST(Sidebar, HalvesRuleAndExactWidths) {
  Model m = items(4, 2);
  text::Block side = sidebarBlock(m, 48, 30);
  ASSERT_EQ(side.size(), 30u);
  for (const text::Line& l : side) EXPECT_EQ(l.Width(), 48);
  EXPECT_TRUE(side[0].Plain().starts_with("Overview"));
  std::string rule;
  for (int i = 0; i < 48; ++i) rule += "─";
  EXPECT_EQ(side[14].Plain(), rule);  // 14 overview lines, the rule, then 15 lines of footprints
  EXPECT_EQ(tuitest::styleAt(side[14], 0), ruleStyle);
  EXPECT_TRUE(side[15].Plain().starts_with("Footprint R_0402")) << side[15].Plain();

  text::Block low = sidebarBlock(m, 32, 18);  // 9 lines of footprint panes: the board's only
  ASSERT_EQ(low.size(), 18u);
  EXPECT_TRUE(low[9].Plain().starts_with("Footprint"));
  for (const text::Line& l : low) EXPECT_EQ(l.Width(), 32);
}

// Six items, four of them coded, with index 5 excluded: the excluded one leaves the total, so the
// tile reads 4/5 and only R5 is left unassigned.
TEST(Sidebar, OverviewCountsAndTotals) {
  Model m = items(6, 4);
  m.assigned[2] = catalogPart("C25746", 0, "10kΩ ±1% 0402");
  // The description says 4.7kΩ while the item's value is 10k, which is what makes stateOf report a
  // mismatch despite the stock of 100.
  m.assigned[3] = catalogPart("C25747", 100, "4.7kΩ ±1% 0402");
  m.assigned[3]->Lib = part::Extended;
  tuitest::assemblerAnswers(m);
  m.excluded[5] = true;
  // These preconditions stop the test early if the setup no longer produces the two problem states
  // that the overview is meant to count.
  ASSERT_EQ(stateOf(m, 2), stateOutOfStock);
  ASSERT_EQ(stateOf(m, 3), stateMismatch);
  text::Block o = compactOverview(m, 48, 12);
  std::string text = joined(o);
  EXPECT_NE(o[2].Plain().find("assigned"), std::string::npos) << text;
  EXPECT_NE(o[3].Plain().find("4/5"), std::string::npos) << text;
  EXPECT_NE(o[3].Plain().find(" 1 "), std::string::npos) << text;  // one unassigned
  EXPECT_NE(o[6].Plain().find("no stock"), std::string::npos) << text;
  EXPECT_EQ(o[9].Plain(), "excluded 1 · dnp 0 · rot 0 · ext 1");
  EXPECT_EQ(tuitest::styleAt(o[9], 0), faintStyle);
  EXPECT_EQ(tuitest::styleAt(o[3], tuitest::columnOf(o[3], "4/5")), okStyle.WithBold());
  // The search text begins with a blank, so the digit itself sits one cell further on.
  EXPECT_EQ(tuitest::styleAt(o[3], tuitest::columnOf(o[3], " 1 ") + 1), warnStyle.WithBold());

  // Every line item coded: the "unassigned" tile shows a faint 0.
  Model all = items(2, 2);
  text::Block a = compactOverview(all, 48, 12);
  // rfind gives a byte offset but styleAt wants a cell; measuring the width of the text before the
  // zero converts one to the other, which matters once the line holds multi-byte characters.
  int zero = static_cast<int>(a[3].Plain().rfind('0'));
  EXPECT_EQ(tuitest::styleAt(a[3], text::Width(a[3].Plain().substr(0, zero))), faintStyle.WithBold());
}

TEST(Sidebar, RotationCountFollowsOverridesAndExclusions) {
  // The two SOT-23 parts count as rotated, while R3 does not, although it is placed at 90: the
  // count is about corrections, not about the angle on the board. The "ext" figure is absent from
  // these lines because no part is extended.
  Model m = items(3, 0);
  m.placements = {{"R1", 0, 0, 0, "top", "10k", "SOT-23", "", 1, 1},
                  {"R2", 0, 0, 0, "top", "10k", "SOT-23", "", 1, 1},
                  {"R3", 0, 0, 90, "top", "10k", "R_0402", "", 1, 1}};
  EXPECT_EQ(compactOverview(m, 48, 12)[9].Plain(), "excluded 0 · dnp 0 · rot 2");
  m.items[2].HasRotOverride = true;  // a manual rotation is always a correction
  EXPECT_EQ(compactOverview(m, 48, 12)[9].Plain(), "excluded 0 · dnp 0 · rot 3");
  // R1 was one of the three corrections, so excluding it lowers the rotation count as well as
  // raising the excluded one.
  m.excluded[0] = true;
  EXPECT_EQ(compactOverview(m, 48, 12)[9].Plain(), "excluded 1 · dnp 0 · rot 2");
}

// A look-up that brought no record says why: the catalog has no such part, it refused, its reply
// could not be read (and what was wrong with it), or no answer came.
TEST(Sidebar, AnUncheckedCodeSaysWhyTheLookUpBroughtNoRecord) {
  // An HTTP 404 is worded as a refusal, distinct from NotFoundError, which is the catalog's own
  // answer that it has no such part.
  struct Case {
    const char* name;
    base::Error err;
    std::string want;
  };
  const Case cases[] = {
      {"no connection", base::Error("connect: connection refused"), "catalog unreachable"},
      {"no such part", base::NotFoundError("lcsc: no part with code C25745"), "not in the catalog"},
      {"a reply cut short",
       webjson::CatalogFailure(webjson::UnreadableReply(base::Error("it breaks off after 36 bytes")), "LCSC",
                               "the look-up of C25745"),
       "catalog reply could not be read: it breaks off after 36 bytes"},
      {"a refusal", webjson::CatalogFailure(webjson::HTTPError(404, 18), "LCSC", "the look-up of C25745"),
       "catalog refused the look-up (HTTP 404)"},
  };
  for (const Case& c : cases) {
    // A new Model for each case, so that no earlier failure recorded for C25745 can supply the
    // wording. The 1 in the message is the index of the item with that code.
    Model m = items(3, 2);
    Update(m, detailDoneMsg{1, {}, c.err});
    EXPECT_EQ(uncheckedReason(m, "C25745"), c.want) << c.name;
  }
}

// Follows R2 through three stages of its look-up: no answer yet, a failed one, and a full record.
// The status and lcsc rows have to change together at each.
TEST(Sidebar, InspectorCardForTheSelectedItem) {
  Model m = items(3, 2);
  m.cursor = 1;
  text::Block card = selectedInspector(m, 48, 12);
  std::string text = joined(card);
  EXPECT_TRUE(card[0].Plain().starts_with("╭ ◆ R2 ─")) << text;
  // A code no catalog has answered for yet is neither ready nor loading for ever.
  EXPECT_NE(text.find("│lcsc      C25745 checking…"), std::string::npos) << text;
  EXPECT_NE(text.find("│status    ◌ checking…"), std::string::npos) << text;
  Update(m, detailDoneMsg{1, {}, base::Error("connect: connection refused")});
  text = joined(selectedInspector(m, 48, 12));
  EXPECT_NE(text.find("│lcsc      C25745 catalog unreachable"), std::string::npos) << text;
  EXPECT_NE(text.find("│status    ◌ catalog unreachable"), std::string::npos) << text;
  EXPECT_NE(text.find("│rotation  0°"), std::string::npos) << text;
  // This is still the card drawn before the failure arrived; only the text was rendered again.
  for (const text::Line& l : card) EXPECT_EQ(l.Width(), 48);

  part::Part p = catalogPart("C25745", 1234, "10kΩ ±1% 0402");
  p.Brand = "YAGEO";
  p.Lib = part::Basic;
  p.MinBuy = 10;
  p.AsmMin = 5;
  p.Prices = {{1, 0.0042}};
  p.Params = {{"Tolerance", "±1%"}};
  // The record replaces the failure noted above: the same code now shows as ready, with its brand
  // in place of the reason.
  m.assigned[1] = p;
  tuitest::assemblerAnswers(m);
  text = joined(selectedInspector(m, 48, 20));
  for (const char* want : {"│status    ready", "│lcsc      C25745 · YAGEO", "│desc      10kΩ ±1% 0402", "│stock     1,234", "│library   Basic",
                           "│moq       10", "│assembly  min 5 · loss 0", "│specs     ±1%", "│footprint R_0402"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  EXPECT_EQ(selectedInspector(m, 48, 5).size(), 5u);  // three lines fit between the borders
  EXPECT_TRUE(selectedInspector(m, 48, 2).empty());
  // An empty view means no item is selected, so the card vanishes, but the footprint header keeps
  // its two lines with a bare title.
  m.view.clear();
  EXPECT_TRUE(selectedInspector(m, 48, 12).empty());
  EXPECT_EQ(tuitest::rows(footprintHeader(m, 48)), (std::vector<std::string>{"Footprint", ""}));
}

// Uses a real board because the generated items have no pads. Pin 1 has a colour of its own, so
// finding both colours shows that the two pads were told apart.
TEST(Sidebar, LandPatternOfARealFootprintShowsPinOne) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-hmi"));
  ASSERT_EQ(m.err, "");
  ASSERT_EQ(m.items[0].Footprint, "C_0805_2012Metric");
  text::Block head = footprintHeader(m, 48);
  EXPECT_EQ(head[0].Plain(), "Footprint C_0805_2012Metric");
  EXPECT_TRUE(head[1].Plain().starts_with("2 pads · ")) << head[1].Plain();
  EXPECT_TRUE(head[1].Plain().ends_with(" 0°"));
  EXPECT_EQ(head[1].Width(), 48);
  text::Block drawing = miniFootprint(m, 48, 12);
  ASSERT_EQ(drawing.size(), 12u);
  EXPECT_TRUE(hasColour(drawing, "#ff477e"));  // pin 1
  EXPECT_TRUE(hasColour(drawing, "#4cc9f0"));  // the other pad
  // Two rows are too few for a drawing, and the result is empty rather than cropped.
  EXPECT_EQ(miniFootprint(m, 48, 2).size(), 0u);

  std::string screen = text::Plain(View(m));
  EXPECT_NE(screen.find("◆ C1 ×2"), std::string::npos) << screen;
  EXPECT_NE(screen.find("needs LCSC part"), std::string::npos);
}

// A csv design has positions but no pad shapes, so the footprint pane explains itself in one line
// while the board pane still draws from the placements.
TEST(Sidebar, CsvDesignsHaveNoPadsButAPlacementFrame) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-hmi/production/bom.csv"));
  ASSERT_EQ(m.err, "");
  EXPECT_EQ(tuitest::rows(miniFootprint(m, 48, 10)),
            std::vector<std::string>{"no pad geometry — bom csv has none"});
  EXPECT_EQ(boardHeader(m).Plain(), "Placements  from cpl csv");
  text::Block board = miniBoard(m, 60, 16);
  EXPECT_EQ(board.size(), 16u);
  EXPECT_TRUE(hasColour(board, "#ff477e"));  // the selected line item's parts

  // With both sources gone, the pane falls back to one line of advice instead of filling its 16
  // rows.
  m.placements.clear();
  m.board.reset();
  EXPECT_EQ(tuitest::rows(miniBoard(m, 60, 16)), std::vector<std::string>{"no placements — pass a cpl csv"});

  Model b = items(2, 0);
  text::Line head = boardHeader(b);
  EXPECT_EQ(head.Plain(), "Board [t]op [b]ot [i]so ");
  // Cell 6 is the bracket of "[t]op" and cell 12 that of "[b]ot": the side being shown takes the
  // caret style and the other stays faint.
  EXPECT_EQ(tuitest::styleAt(head, 6), caretStyle);
  EXPECT_EQ(tuitest::styleAt(head, 12), faintStyle);
  EXPECT_EQ(tuitest::rows(miniBoard(b, 60, 16)), std::vector<std::string>{"no board outline"});
}

}  // namespace
}  // namespace tui
