// The assembler's library look-ups, prefill and refresh against the fake vendor: three in flight,
// a pause on rate limiting measured by an injected clock, verdicts only from real answers, and
// the catalog clients' handling of dropped parts, JSON-bodied refusals and stray bytes.
#include <gmock/gmock.h>

#include <set>

#include "assign_support.hpp"
#include "base/format.hpp"
#include "jlcpcb/client.hpp"
#include "lcsc/provider.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"
#include "tui/app/lines.hpp"
#include "tui/background/records.hpp"
#include "webjson/client.hpp"

namespace {

using namespace assigntest;
using namespace std::chrono_literals;

// A clock the test turns by hand.
tui::TimePoint fakeNow = tui::TimePoint{} + 1000h;
tui::TimePoint fakeClock() { return fakeNow; }

class Assembly : public AssignTest {
 protected:
  tui::Model withCodes(const std::vector<std::string>& codes) {
    tui::Model m = model();
    m.clock = &fakeClock;
    std::vector<kicad::Item> items;
    for (size_t i = 0; i < codes.size(); ++i) items.push_back(item("R" + std::to_string(i + 1), "10k", "R_0402", 1, codes[i]));
    setItems(m, items);
    m.padFill = true;
    return m;
  }
  int jlcRequests() const { return server.Count("/api/overseas-pcb-order"); }
};

TEST_F(Assembly, ThreeInFlightEachAnswerStartsTheNext) {
  tui::Model m = withCodes({"C100072", "C138033", "C15742", "C7519", "C2135", "C100072"});
  tui::Cmd first = tui::asmCmds(m);
  EXPECT_EQ(tasksIn(first), 3);
  EXPECT_EQ(m.asmLookups.InFlight(), 3);
  EXPECT_EQ(tasksIn(tui::asmCmds(m)), 0);  // full
  settle(m, first);
  EXPECT_EQ(m.asmRecords.size(), 5u);
  EXPECT_EQ(jlcRequests(), 5);  // the repeated code is asked once
  for (const auto& [code, rec] : m.asmRecords) {
    EXPECT_TRUE(rec.Found) << code;
    EXPECT_TRUE(part::Known(rec.Lib)) << code;
  }
  verdict::AsmTally t = tui::asmCounts(m, tui::lines(m));
  EXPECT_EQ(t.OK, 5);
  EXPECT_EQ(t.Pending + t.Bad + t.Unreached, 0);
}

TEST_F(Assembly, RateLimitingGivesTheAttemptBackAndPausesEveryone) {
  // Each refusal on a code of its own: an answered code is cached and not asked again.
  const std::pair<std::string, std::string> refusals[] = {
      {fakevendor::kHTMLBody, "C15742"}, {R"({"code":429,"message":"too many requests"})", "C2135"}};
  for (const auto& [body, refused] : refusals) {
    SCOPED_TRACE(body);
    server.ClearFaults();
    server.AddFault(fakevendor::Fault::Reply(429, body, "application/json").On(refused).Only(1));
    tui::Model m = withCodes({refused, "C7519"});
    tui::Cmd first = tui::asmCmds(m);
    std::vector<tui::Cmd> flatFirst;
    for (const tui::Cmd& c : flat(first))
      if (c.Kind() == term::CmdKind::Task) flatFirst.push_back(c);
    ASSERT_EQ(flatFirst.size(), 2u);
    tui::Cmd pause = tui::route(m, flatFirst[0].Run());  // refused
    EXPECT_EQ(m.asmLookups.Tried(refused), 0);
    ASSERT_EQ(pause.Kind(), term::CmdKind::Tick);
    EXPECT_EQ(pause.Delay(), 20s);
    EXPECT_TRUE(m.asmLookups.Waiting(fakeNow + 19s));
    EXPECT_FALSE(m.asmLookups.Waiting(fakeNow + 20s));
    // Paused: the other answer starts nothing, even with room.
    EXPECT_EQ(tasksIn(tui::route(m, flatFirst[1].Run())), 0);
    EXPECT_EQ(tasksIn(tui::asmCmds(m)), 0);
    // Time passes, the timer fires, look-ups resume and the refused code is answered.
    fakeNow += 20s;
    settle(m, tui::route(m, *pause.TickMsg()));
    EXPECT_FALSE(m.asmLookups.Waiting(fakeNow));
    ASSERT_TRUE(m.asmRecords.count(refused));
    EXPECT_TRUE(m.asmRecords[refused].Found);
  }
}

TEST_F(Assembly, OnlyTheAssemblersNoIsAVerdict) {
  // Unknown to the assembler: recorded once as not found, never asked again.
  tui::Model m = withCodes({"C999999999"});
  settle(m, tui::asmCmds(m));
  ASSERT_TRUE(m.asmRecords.count("C999999999"));
  EXPECT_FALSE(m.asmRecords["C999999999"].Found);
  EXPECT_EQ(tasksIn(tui::asmCmds(m)), 0);
  EXPECT_EQ(tui::asmCounts(m, tui::lines(m)).Bad, 1);

  // A server error, a time-out or an unreadable reply leaves the part unknown; retries stay bounded.
  for (fakevendor::Fault f : {fakevendor::Fault::Reply(502, ""), fakevendor::Fault::Reply(200, fakevendor::kMalformedBody)}) {
    server.ClearFaults();
    server.AddFault(f.On("C7519"));
    tui::Model u = withCodes({"C7519"});
    settle(u, tui::asmCmds(u));
    EXPECT_FALSE(u.asmRecords.count("C7519"));
    EXPECT_EQ(u.asmLookups.Tried("C7519"), u.asmLookups.Limits().MaxTries);
    verdict::AsmTally t = tui::asmCounts(u, tui::lines(u));
    EXPECT_EQ(t.Bad, 0);
    EXPECT_EQ(t.Unreached, 1);
  }
  server.ClearFaults();
  tui::Model off = withCodes({"C7519"});
  off.srcs = source::New([] {
    config::Config cfg;
    cfg.LCSCURL = cfg.JLCPCBURL = "http://127.0.0.1:9";
    return cfg;
  }());
  settle(off, tui::asmCmds(off));
  EXPECT_FALSE(off.asmRecords.count("C7519"));
  EXPECT_EQ(tui::asmCounts(off, tui::lines(off)).Unreached, 1);
}

// The assembler that never answers: each attempt is given up at the time bound, the retry goes out
// once, and the code ends unchecked rather than pending for ever.
TEST_F(Assembly, ALookUpThatNeverAnswersIsGivenUpAtTheBound) {
  tui::Model m = withCodes({"C7519"});
  tui::Cmd next = tui::asmCmds(m);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    std::vector<tui::Cmd> ticks;
    for (const tui::Cmd& c : flat(next))
      if (c.Kind() == term::CmdKind::Tick) ticks.push_back(c);
    ASSERT_EQ(ticks.size(), 1u) << attempt;
    EXPECT_EQ(ticks[0].Delay(), m.asmLookups.Limits().Bound);
    next = tui::route(m, *ticks[0].TickMsg());  // the bound passes before any answer; the retry follows
  }
  EXPECT_EQ(tasksIn(next), 0);
  EXPECT_FALSE(m.asmLookups.Fetching("C7519"));
  EXPECT_FALSE(m.asmRecords.count("C7519"));
  verdict::AsmTally t = tui::asmCounts(m, tui::lines(m));
  EXPECT_EQ(t.Unreached, 1);
  EXPECT_EQ(t.Pending + t.Bad, 0);
}

TEST_F(Assembly, ADroppedPartIsNotAnsweredFromTheOldCache) {
  jlcpcb::Client jlc(webjson::New("jlcpcb", jlcpcb::DefaultReferer), server.URL());
  ASSERT_TRUE(jlc.Detail("C7519"));
  fakevendor::Age(cacheFile("jlcpcb", "C7519.json"), 48h);
  // The assembler now answers with other parts only.
  server.AddFault(fakevendor::Fault::Reply(200, R"({"code":200,"data":{"componentPageInfo":{"total":0,"list":null}},"message":null})",
                                           "application/json")
                      .On("C7519"));
  auto gone = jlc.Detail("C7519");
  ASSERT_FALSE(gone);
  EXPECT_TRUE(base::IsNotFound(gone.error()));
  // While it cannot be reached the old record still stands in.
  server.ClearFaults();
  server.AddFault(fakevendor::Fault::Reply(502, "").On("C7519"));
  EXPECT_TRUE(jlc.Detail("C7519"));
}

// A record 40 days old standing in for an assembler that cannot be reached confirms nothing: the
// code has no answer from the library, and its line item is not ready.
TEST_F(Assembly, AnOldCachedAnswerConfirmsNothing) {
  tui::Model first = withCodes({"C7519"});
  settle(first, tui::asmCmds(first));
  ASSERT_TRUE(first.asmRecords.count("C7519"));
  fakevendor::Age(cacheFile("jlcpcb", "C7519.json"), 24h * 40);
  server.AddFault(fakevendor::Fault::Reply(502, "").On("C7519"));
  tui::Model m = withCodes({"C7519"});
  settle(m, tui::asmCmds(m));
  EXPECT_FALSE(m.asmRecords.count("C7519"));
  verdict::AsmTally t = tui::asmCounts(m, tui::lines(m));
  EXPECT_EQ(t.OK, 0);
  EXPECT_EQ(t.Unreached, 1);
  EXPECT_EQ(tui::asmUncheckedReason(m, "C7519"), tui::asmUnreachableReason);
}

TEST_F(Assembly, AStrayByteCostsOneCharacterNotThePage) {
  std::string body = R"({"code":200,"msg":null,"result":{"currPage":1,"pageRow":25,"totalRow":1,"dataList":[)"
                     R"({"productCode":"C1","productModel":"BAD)" "\xff" R"(NAME","productIntroEn":"10k","stockNumber":5}]}})";
  server.AddFault(fakevendor::Fault::Reply(200, body, "application/json").On("/ftps/wm/product/query/list"));
  lcsc::Client client(webjson::New("lcsc", lcsc::DefaultReferer), server.URL());
  auto r = lcsc::NewProvider(client)->Search(part::Query{"10k", 0, 0, false});
  ASSERT_TRUE(r) << r.error().Message();
  ASSERT_EQ(r->Items.size(), 1u);
  EXPECT_EQ(r->Items[0].MPN, "BAD\uFFFDNAME");
}

// The assembler is asked about every code right after the load, on the Components tab, with no
// visit to the Export tab; each answer starts the next look-ups.
TEST_F(Assembly, LookUpsStartAfterTheLoad) {
  REQUIRE_FIXTURES();
  tui::Model m = model();
  m.mode = tui::modeLoad;
  m.load.field.SetValue(testsupport::FixturesDir() + "/kicad/tt-demoboard");
  m.load.focusPath();
  settle(m, tui::route(m, key("enter")));
  ASSERT_FALSE(m.items.empty()) << m.err;
  ASSERT_EQ(m.mode, tui::modeTable);
  std::set<std::string> codes;
  for (const kicad::Item& it : m.items)
    if (!it.LCSC.empty()) codes.insert(it.LCSC);
  ASSERT_FALSE(codes.empty());
  for (const std::string& code : codes) EXPECT_TRUE(m.asmRecords.contains(code)) << code;
  EXPECT_EQ(m.mode, tui::modeTable);
}

TEST_F(Assembly, PrefillFillsCodedItemsAndRefreshBypassesTheCache) {
  REQUIRE_FIXTURES();
  tui::Model m = model();
  // Open the real board as the Load tab does; the load starts the prefill.
  m.mode = tui::modeLoad;
  m.load.field.SetValue(testsupport::FixturesDir() + "/kicad/tt-demoboard");
  m.load.focusPath();
  settle(m, tui::route(m, key("enter")));
  ASSERT_FALSE(m.items.empty()) << m.err;
  int coded = 0, filled = 0;
  for (size_t i = 0; i < m.items.size(); ++i) {
    if (m.items[i].LCSC.empty()) continue;
    ++coded;
    if (m.assigned[i]) {
      ++filled;
      EXPECT_EQ(m.assigned[i]->Code, m.items[i].LCSC);
      EXPECT_FALSE(m.assigned[i]->Prices.empty());
    }
  }
  EXPECT_GT(coded, 10);
  EXPECT_EQ(filled, coded);
  int details = server.Count("/ftps/wm/product/detail");

  // A second prefill comes from the fresh cache; a refresh asks the vendor again for every code.
  settle(m, tui::prefillCmd(m));
  EXPECT_EQ(server.Count("/ftps/wm/product/detail"), details);
  tui::Cmd r = tui::refreshCmd(m);
  EXPECT_EQ(m.status, base::Sprintf("Refreshing stock & prices for %d parts…", coded));
  EXPECT_TRUE(m.loading);
  std::string failing;
  int failingItems = 0;
  for (const kicad::Item& it : m.items)
    if (!it.LCSC.empty() && (failing.empty() || it.LCSC == failing)) {
      failing = it.LCSC;
      ++failingItems;
    }
  server.AddFault(fakevendor::Fault::Reply(502, "").On(failing));
  settle(m, r);
  // Every code asked again; the failing one three times per item.
  EXPECT_EQ(server.Count("/ftps/wm/product/detail"), details + coded + 2 * failingItems);
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.flash, base::Sprintf("↻ refreshed %d parts — stock & prices updated", coded - failingItems));

  tui::Model empty = model();
  setItems(empty, {item("R1", "10k", "R_0402")});
  EXPECT_FALSE(tui::refreshCmd(empty));
  EXPECT_EQ(empty.flash, "nothing assigned to refresh");
}

}  // namespace
