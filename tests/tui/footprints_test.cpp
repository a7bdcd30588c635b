// Fetching vendor footprints: which codes, how many at once, the retries, the pause after rate
// limiting, fetches that never answer, and what the sidebar's vendor pane says meanwhile.
#include <gtest/gtest.h>

#include "base/paths.hpp"
#include "fakevendor/harness.hpp"
#include "support/printers.hpp"
#include "tui/app/app.hpp"
#include "tui/app/views.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

using namespace std::chrono_literals;

// The clock the model reads, turned by the tests.
TimePoint fakeNow = TimePoint{} + 1000h;
TimePoint readFakeNow() { return fakeNow; }

void collect(const Cmd& c, term::CmdKind kind, std::vector<Cmd>& out) {
  if (c.Kind() == kind) out.push_back(c);
  for (const Cmd& child : c.Children()) collect(child, kind, out);
}
std::vector<Cmd> tasksOf(const Cmd& c) {
  std::vector<Cmd> out;
  collect(c, term::CmdKind::Task, out);
  return out;
}
std::vector<Cmd> ticksOf(const Cmd& c) {
  std::vector<Cmd> out;
  collect(c, term::CmdKind::Tick, out);
  return out;
}

std::string secondLine(const Model& m) {
  text::Block head = partFootprintHeader(m, 40);
  return head.size() > 1 ? head[1].Plain() : "";
}

kicad::Land pad(std::string name, double x, double y) {
  kicad::Land l;
  l.Name = name;
  l.X = x;
  l.Y = y;
  l.W = 0.6;
  l.H = 0.5;
  l.First = name == "1";
  return l;
}

class Footprints : public fakevendor::VendorTest {
 protected:
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    fakeNow = TimePoint{} + 1000h;
    config::Config cfg = tuitest::offlineConfig();
    cfg.EasyEDAURL = server.URL();
    m = tuitest::fresh("", "", cfg);
    m.clock = &readFakeNow;
    m.mode = modeTable;
  }

  // n line items on an 0402 land, the first `coded` with the recorded 0402 resistor's code.
  void items(int n, int coded, const std::string& code = "C25744") {
    tuitest::loadItems(m, n, coded);
    for (int i = 0; i < coded; ++i) m.items[i].LCSC = code + (i ? "-" + std::to_string(i) : "");
    m.designLands["R_0402"] = {pad("1", -0.5, 0), pad("2", 0.5, 0)};
  }

  // Runs every task of `c` on this thread and hands its message to Update; the next commands.
  Cmd runTasks(const Cmd& c) {
    std::vector<Cmd> next;
    for (const Cmd& t : tasksOf(c)) next.push_back(Update(m, t.Run()));
    return term::Batch<Msg>(next);
  }

  Model m;
};

TEST_F(Footprints, TheSelectedItemIsFetchedEvenBeforeTheExportTabAndNothingElse) {
  REQUIRE_FIXTURES();
  items(3, 3);
  Cmd c = Update(m, term::SpinnerTickMsg{});
  ASSERT_EQ(tasksOf(c).size(), 1u) << "one fetch for the selected line item";
  EXPECT_EQ(secondLine(m), "fetching pads…");
  Cmd after = runTasks(c);
  EXPECT_TRUE(tasksOf(after).empty()) << "no background filling before the Export tab was opened";
  ASSERT_TRUE(m.edaLands.contains("C25744"));
  EXPECT_EQ(server.Count("/api/products/"), 1);
  EXPECT_EQ(secondLine(m), "2 pads · 1.4×0.5mm");
  // Fetched once: selecting it again asks nothing.
  EXPECT_TRUE(tasksOf(Update(m, term::SpinnerTickMsg{})).empty());
}

TEST_F(Footprints, BackgroundFillingKeepsThreeInFlight) {
  items(6, 6);
  m.pads.Begin("C25744");  // the selected item's fetch is already running
  Cmd first = gotoTab(m, modeCheck);
  EXPECT_TRUE(m.padFill);
  // Two more fetches make three in flight with the selected one; the assembler's library is asked
  // about three codes beside them. Each counted look-up has its time bound.
  EXPECT_EQ(tasksOf(first).size(), 2u + 3u);
  EXPECT_EQ(ticksOf(first).size(), 2u + 3u);
  EXPECT_TRUE(tasksOf(fitCmds(m)).empty()) << "three in flight: nothing more";
  // One completes: the next batch starts one more.
  Cmd next = Update(m, footprintDoneMsg{"C25744-1", {}, base::Error("easyeda: no data for C25744-1"), 2});
  EXPECT_EQ(tasksOf(next).size(), 1u);
  EXPECT_EQ(m.pads.InFlight(), 3);
}

// The vendor's word that it has no footprint is an answer: said as such, and not asked again.
TEST_F(Footprints, AVendorWithNoFootprintIsAnsweredNotUnreachable) {
  REQUIRE_FIXTURES();
  items(1, 1, "C404");  // the fake vendor has no footprint for it
  runTasks(Update(m, term::SpinnerTickMsg{}));
  EXPECT_EQ(secondLine(m), "no footprint published for this part");
  EXPECT_TRUE(tasksOf(Update(m, term::SpinnerTickMsg{})).empty()) << "answered: nothing to ask again";
  EXPECT_EQ(server.Count("/api/products/"), 1);
  EXPECT_EQ(m.err, "") << "fetch failures stay off the error line";
}

TEST_F(Footprints, RateLimitingPausesEveryFetchOnceAndResumes) {
  items(3, 3);
  m.padFill = true;
  base::Error limited = base::Error::Wrapping("easyeda: blocked", webjson::HTTPError(429, 120));
  int a = m.pads.Begin("C25744"), b = m.pads.Begin("C25744-1");
  Cmd pause = updateFootprintDone(m, footprintDoneMsg{"C25744", {}, limited, a});
  auto ticks = ticksOf(pause);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].Delay(), std::chrono::nanoseconds(20s));
  ASSERT_NE(ticks[0].TickMsg(), nullptr);
  EXPECT_TRUE(std::holds_alternative<padResumeMsg>(*ticks[0].TickMsg()));
  EXPECT_EQ(m.pads.Tried("C25744"), 0) << "a refused attempt does not count";
  EXPECT_EQ(secondLine(m), "vendor is turning us away — waiting it out");
  // A second refusal starts no second timer; nothing is fetched while waiting.
  EXPECT_FALSE(updateFootprintDone(m, footprintDoneMsg{"C25744-1", {}, limited, b}));
  EXPECT_TRUE(tasksOf(Update(m, term::SpinnerTickMsg{})).empty());
  EXPECT_TRUE(tasksOf(fitCmds(m)).empty());
  // The timer ends the wait and the filling goes on.
  Cmd resumed = Update(m, *ticks[0].TickMsg());
  EXPECT_EQ(tasksOf(resumed).size(), 3u);
}

TEST_F(Footprints, AFetchThatNeverAnswersIsGivenUpAtItsBound) {
  REQUIRE_FIXTURES();
  items(1, 1);
  Cmd c = Update(m, term::SpinnerTickMsg{});
  auto ticks = ticksOf(c);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].Delay(), std::chrono::nanoseconds(m.pads.Limits().Bound));
  // The task never returns; its bound does, and the selection asks a second time.
  Cmd second = Update(m, *ticks[0].TickMsg());
  EXPECT_EQ(m.pads.Tried("C25744"), 2);
  EXPECT_EQ(fitTally(m).Pending, 1) << "the second attempt is under way";
  ASSERT_EQ(ticksOf(second).size(), 1u);
  Update(m, *ticksOf(second)[0].TickMsg());
  EXPECT_FALSE(m.pads.Fetching("C25744"));
  FitCounts t = fitTally(m);
  EXPECT_EQ(t.Pending, 0);
  EXPECT_EQ(t.Unchecked, 1);
  EXPECT_EQ(secondLine(m), "could not reach the vendor for its pads");
  EXPECT_TRUE(tasksOf(Update(m, term::SpinnerTickMsg{})).empty());
  // The first attempt's answer arriving late still brings its footprint.
  Update(m, tasksOf(c)[0].Run());
  EXPECT_TRUE(m.edaLands.contains("C25744"));
  EXPECT_EQ(fitTally(m).Checked, 1);
}

TEST_F(Footprints, AGoodFootprintIsNeverReplacedByAnEmptyOne) {
  items(1, 1);
  easyeda::Footprint empty{"C25744", "R0402", {}};
  easyeda::Footprint good{"C25744", "R0402", {pad("1", -0.5, 0), pad("2", 0.5, 0)}};
  updateFootprintDone(m, footprintDoneMsg{"C25744", empty, std::nullopt, 0});
  EXPECT_EQ(secondLine(m), "no footprint published for this part");
  updateFootprintDone(m, footprintDoneMsg{"C25744", good, std::nullopt, 0});
  updateFootprintDone(m, footprintDoneMsg{"C25744", empty, std::nullopt, 0});
  EXPECT_EQ(m.edaLands["C25744"].Lands.size(), 2u);
}

TEST_F(Footprints, WithoutAClientEveryFetchFails) {
  items(1, 1);
  m.eda = nullptr;
  Cmd c = Update(m, term::SpinnerTickMsg{});
  ASSERT_EQ(tasksOf(c).size(), 1u);
  Msg done = tasksOf(c)[0].Run();
  ASSERT_TRUE(std::holds_alternative<footprintDoneMsg>(done));
  EXPECT_EQ(std::get<footprintDoneMsg>(done).err->Message(), "no parts source configured");
}

TEST_F(Footprints, ComparisonFetchesCountNothingAndSkipWhatTheBoardHas) {
  items(1, 1);
  EXPECT_FALSE(landsCmd(m, "C25744")) << "the board's own land serves";
  Cmd c = landsCmd(m, "C6186");
  ASSERT_EQ(tasksOf(c).size(), 1u);
  EXPECT_TRUE(ticksOf(c).empty());
  EXPECT_EQ(m.pads.Tried("C6186"), 0);
  EXPECT_FALSE(m.pads.Fetching("C6186"));
}

}  // namespace
}  // namespace tui
