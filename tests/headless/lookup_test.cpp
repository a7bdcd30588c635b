// Asking the vendors about every code of a design at once, against the fake vendor.
#include <gmock/gmock.h>

#include "fakevendor/harness.hpp"
#include "headless/lookup.hpp"
#include "jlcpcb/client.hpp"
#include "lcsc/provider.hpp"

namespace {

using fakevendor::Fault;
using headless::Lookup;
using namespace std::chrono_literals;

// Runs the look-up of a design's part codes against a fake vendor server and checks that answers,
// missing parts and failures stay apart. SetUp points the catalog, assembly and footprint services
// at that one server, run() passes them to lookUp with a shortened pause, and the last progress
// report stays in lastDone and lastTotal. Faults have to be added before run(), since they shape
// the replies it gets; the server's request counters then show how often it was asked.
class LookupTest : public fakevendor::VendorTest {
 protected:
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    server.MirrorLCSCIntoJLCPCB();
    lcscWeb = webjson::New("lcsc", "");
    jlcWeb = webjson::New("jlcpcb", "");
    svc.catalog = lcsc::NewProvider(lcsc::Client(lcscWeb, server.URL()));
    svc.assembly = jlcpcb::New(jlcWeb, server.URL());
    svc.eda = easyeda::New(server.URL(), "");
  }
  headless::Findings run(const headless::Wanted& w) {
    headless::LookupSettings s;
    s.rateLimitPause = 50ms;
    return headless::lookUp(svc, w, s, [this](int done, int total) {
      lastDone = done;
      lastTotal = total;
    });
  }
  // Keeps the order of the findings, and since callers compare the whole list, an extra failure of
  // the same kind fails the test too.
  static std::vector<std::string> codesOf(const std::vector<headless::Unanswered>& u, Lookup what) {
    std::vector<std::string> out;
    for (const auto& x : u)
      if (x.what == what) out.push_back(x.code);
    return out;
  }

  std::shared_ptr<webjson::Client> lcscWeb, jlcWeb;
  headless::Services svc;
  int lastDone = 0, lastTotal = 0;
};

TEST_F(LookupTest, RecordsLibraryEntriesAndFootprintsAndWhatTheVendorsDoNotHave) {
  REQUIRE_FIXTURES();
  // The first list is asked of both the catalog and the assembler, the second only for footprints.
  auto f = run({{"C1525", "C2040", "C999999"}, {"C1525", "C999999"}});
  ASSERT_TRUE(f.unanswered.empty()) << f.unanswered[0].code << ": " << f.unanswered[0].reason;
  ASSERT_EQ(f.records.count("C1525"), 1u);
  EXPECT_EQ(f.records["C2040"].MPN, "RP2040");
  EXPECT_EQ(f.records.count("C999999"), 0u) << "the catalog answered that it has no such part";
  ASSERT_TRUE(f.assembly["C1525"]);
  EXPECT_EQ(f.assembly["C1525"]->Lib, part::Extended);
  // The count is checked before operator[] is used, because operator[] would itself insert the
  // empty entry the next line looks for.
  ASSERT_EQ(f.assembly.count("C999999"), 1u);
  EXPECT_FALSE(f.assembly["C999999"]) << "answered: not in the assembler's library";
  EXPECT_FALSE(f.footprints["C1525"].Lands.empty());
  EXPECT_EQ(f.noFootprint, std::vector<std::string>{"C999999"});
  // Three codes asked of two services make 6, and two footprints bring the total to 8.
  EXPECT_EQ(lastDone, 8);
  EXPECT_EQ(lastTotal, 8);
}

TEST_F(LookupTest, AFailureIsNotAnAnswer) {
  REQUIRE_FIXTURES();
  // The 502 hits the footprint look-up and the 500 whatever mentions C2040, so one run fails in
  // all three kinds.
  server.AddFault(Fault::Reply(502, "").On("/api/products/"));
  server.AddFault(Fault::Reply(500, fakevendor::kHTMLBody).On("C2040"));
  auto f = run({{"C1525", "C2040"}, {"C1525"}});
  EXPECT_EQ(codesOf(f.unanswered, Lookup::Catalog), std::vector<std::string>{"C2040"});
  EXPECT_EQ(codesOf(f.unanswered, Lookup::Assembly), std::vector<std::string>{"C2040"});
  EXPECT_EQ(codesOf(f.unanswered, Lookup::Footprint), std::vector<std::string>{"C1525"});
  EXPECT_EQ(f.assembly.count("C2040"), 0u) << "an unreachable library must not read as 'not placeable'";
  EXPECT_TRUE(f.noFootprint.empty());
  EXPECT_THAT(f.unanswered[0].reason, testing::HasSubstr("500"));
}

TEST_F(LookupTest, OfflineWithAColdCacheAnswersNothingAndAsksNoOne) {
  lcscWeb->SetOffline(true);
  jlcWeb->SetOffline(true);
  auto f = run({{"C1525"}, {}});
  // One code without a footprint request still counts twice, once for the catalog and once for the
  // assembler.
  EXPECT_EQ(f.unanswered.size(), 2u);
  EXPECT_TRUE(f.records.empty());
  EXPECT_TRUE(f.assembly.empty());
  EXPECT_EQ(server.Count(), 0);
}

TEST_F(LookupTest, ARateLimitingVendorIsWaitedOutThenAskedAgain) {
  REQUIRE_FIXTURES();
  // Only the first request is turned away, so the repeat succeeds and the server counts 2.
  server.AddFault(Fault::Reply(429, fakevendor::kHTMLBody).On("/api/products/").Only(1));
  auto f = run({{}, {"C1525"}});
  EXPECT_TRUE(f.unanswered.empty());
  EXPECT_EQ(f.footprints.count("C1525"), 1u);
  EXPECT_EQ(server.Count("/api/products/"), 2);

  server.AddFault(Fault::Reply(429, fakevendor::kHTMLBody).On("/api/products/"));
  auto g = run({{}, {"C2040"}});
  EXPECT_EQ(codesOf(g.unanswered, Lookup::Footprint), std::vector<std::string>{"C2040"}) << "gives up after its waits";
  // The counter runs on from the first half: 2 requests from there, then 3 tries for C2040.
  EXPECT_EQ(server.Count("/api/products/"), 2 + 3);
}

TEST_F(LookupTest, OneAnswerServesBothWhenTheCatalogIsTheAssemblersLibrary) {
  REQUIRE_FIXTURES();
  svc.catalog = svc.assembly;
  auto f = run({{"C1525", "C404404"}, {}});
  // With one client in both roles, two codes cost 2 requests instead of 4.
  EXPECT_EQ(server.Count(), 2);
  EXPECT_EQ(f.records.count("C1525"), 1u);
  ASSERT_TRUE(f.assembly["C1525"]);
  // at() throws for an absent key, so this also shows that an entry was recorded for the unknown
  // code.
  EXPECT_FALSE(f.assembly.at("C404404"));
}

TEST_F(LookupTest, AtMostSixLookupsInFlight) {
  std::vector<std::string> codes;
  for (int i = 0; i < 30; ++i) codes.push_back("C" + std::to_string(700000 + i));
  // The delay keeps requests open long enough to overlap; with instant replies the lower bound
  // below could fail.
  server.SetLatency(30ms);
  run({codes, codes});
  EXPECT_LE(server.MaxInFlight(), 6);
  EXPECT_GE(server.MaxInFlight(), 4) << "look-ups overlap";
  // Thirty codes, each asked for catalog, assembly and footprint, make 90.
  EXPECT_EQ(server.Count(), 90);
}

}  // namespace
