// The JLCPCB parts library against the fake service serving the recorded replies.
#include <gmock/gmock.h>

#include <filesystem>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "fakevendor/harness.hpp"
#include "jlcpcb/client.hpp"
#include "support/printers.hpp"
#include "webjson/decode.hpp"

namespace {

using fakevendor::Fault;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Drives the JLCPCB client through Detail, Refresh and Search against a fake server and checks the
// parts, requests, cache files and error messages that result. Recorded replies come from
// fixture(), which yields an empty text when a file cannot be read, so the tests that use it begin
// with REQUIRE_FIXTURES. A fault added to the server replaces its normal reply for matching
// requests, which makes the order of steps inside a test matter. The last two tests call the
// mapping functions directly, without a server.
std::string fixture(const std::string& name) {
  return base::ReadFile(testsupport::FixturesDir() + "/vendor/jlcpcb/" + name).value_or("");
}

class JLCPCBTest : public fakevendor::VendorTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so every test starts with its own
  // client, using the default referer and the default interface path.
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    source = jlcpcb::New(webjson::New("jlcpcb", jlcpcb::DefaultReferer), server.URL());
  }
  std::shared_ptr<jlcpcb::Client> source;
};

TEST_F(JLCPCBTest, RecordedComponentMapsIntoAPartAndIsCachedAsSent) {
  REQUIRE_FIXTURES();
  auto p = source->Detail("C25744");
  ASSERT_TRUE(p) << p.error().Message();
  EXPECT_EQ(p->Source, "jlcpcb");
  EXPECT_EQ(p->Code, "C25744");
  EXPECT_EQ(p->MPN, "0402WGF1002TCE");
  EXPECT_EQ(p->Brand, "UNI-ROYAL(Uniroyal Elec)");
  EXPECT_EQ(p->Package, "0402");
  EXPECT_EQ(p->Desc,
            "-55\u2103~+155\u2103 10k\u03a9 50V 62.5mW Thick Film Resistor \u00b11% \u00b1100ppm/\u2103 0402 Chip "
            "Resistor - Surface Mount ROHS");
  EXPECT_EQ(p->Datasheet,
            "https://www.lcsc.com/datasheet/lcsc_datasheet_2411221126_UNI-ROYAL-Uniroyal-Elec-0402WGF1002TCE_C25744.pdf");
  EXPECT_EQ(p->Stock, 22918579);
  EXPECT_EQ(p->Category, "Chip Resistor - Surface Mount");
  EXPECT_EQ(p->ParentCat, "Resistors");
  EXPECT_EQ(p->MinBuy, 1);
  EXPECT_EQ(p->Lib, part::Basic);
  EXPECT_EQ(p->AsmMin, 20);
  EXPECT_EQ(p->Loss, 10);
  // The last two steps cost the same and are both expected: equal neighbours are not merged.
  EXPECT_THAT(p->Prices, testing::ElementsAre(part::Price{1, 0.0034}, part::Price{1000, 0.0026},
                                              part::Price{3000, 0.0023}, part::Price{10000, 0.0021},
                                              part::Price{50000, 0.0017}, part::Price{50200, 0.0017}));
  ASSERT_EQ(p->Params.size(), 7u);
  EXPECT_EQ(p->Params[0], (part::Param{"Resistance", "10k\u03a9"}));
  EXPECT_EQ(p->Params[6], (part::Param{"Temperature Coefficient", "\u00b1100ppm/\u2103"}));

  auto log = server.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Path, "/api/overseas-pcb-order/v1/shoppingCart/smtGood/selectSmtComponentList");
  // A look-up by code is sent as an ordinary keyword search for the first 20 hits, so the client
  // itself has to pick out the part whose code matches.
  EXPECT_EQ(log[0].Body, R"({"currentPage":1,"pageSize":20,"keyword":"C25744"})");
  EXPECT_EQ(log[0].Headers["Referer"], "https://jlcpcb.com/");

  auto cached = base::ReadFile(cacheFile("jlcpcb", "C25744.json"));
  ASSERT_TRUE(cached);
  // The cache holds the component object cut out of the reply with its original line breaks and
  // indentation. It must therefore be found word for word inside the recorded reply, which a
  // re-encoded copy would not be.
  EXPECT_TRUE(cached->starts_with("{\n          \"componentId\": 26487,"));
  EXPECT_NE(fixture("search_C25744.json").find(*cached), std::string::npos);

  ASSERT_TRUE(source->Detail("C25744"));
  EXPECT_EQ(server.Count(), 1);  // answered from the cache
}

TEST_F(JLCPCBTest, CodesMatchIgnoringCaseAndOnlyExactly) {
  REQUIRE_FIXTURES();
  auto lower = source->Detail("c25744");
  ASSERT_TRUE(lower) << lower.error().Message();
  EXPECT_EQ(lower->Code, "C25744");
  // The cache file is named after the code as it was asked for, while the part carries the
  // vendor's spelling.
  EXPECT_TRUE(fs::exists(cacheFile("jlcpcb", "c25744.json")));

  auto shorter = source->Detail("C2574");  // the search finds C25744, which is another part
  ASSERT_FALSE(shorter);
  EXPECT_EQ(shorter.error().Message(), "jlcpcb: no part with code C2574");
  EXPECT_TRUE(base::IsNotFound(shorter.error()));
  // A "no such part" answer leaves no cache file behind.
  EXPECT_FALSE(fs::exists(cacheFile("jlcpcb", "C2574.json")));
}

TEST_F(JLCPCBTest, StaleCacheStandsInWhenTheServiceFailsButNotForRefresh) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(source->Detail("C25744"));
  // At 72 hours the record is old enough for Detail to ask the server again, which is what brings
  // the fault below into play.
  fakevendor::Age(cacheFile("jlcpcb", "C25744.json"), 72h);
  server.AddFault(Fault::Reply(403, ""));
  auto p = source->Detail("C25744");
  ASSERT_TRUE(p) << p.error().Message();
  EXPECT_EQ(p->Code, "C25744");
  // Refresh reports the failure although the same old record is still there and has just served
  // Detail.
  auto r = source->Refresh("C25744");
  ASSERT_FALSE(r);
  EXPECT_TRUE(webjson::RateLimited(r.error()));  // passed on unchanged
}

// When the assembler answers that it has dropped a part, an old cached record must not answer for it.
TEST_F(JLCPCBTest, ADroppedPartIsNotAnsweredFromTheOldCache) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(source->Detail("C25744"));
  fakevendor::Age(cacheFile("jlcpcb", "C25744.json"), 72h);
  // This is a well-formed reply with code 200, no hits and a null list. It counts as an answer
  // about the part, unlike the 403 in the test above, so the old record may not stand in for it.
  server.AddFault(Fault::Reply(200, R"({"code":200,"data":{"componentPageInfo":{"total":0,"list":null}},"message":null})",
                               "application/json"));
  auto gone = source->Detail("C25744");
  ASSERT_FALSE(gone);
  EXPECT_TRUE(base::IsNotFound(gone.error()));
  EXPECT_EQ(gone.error().Message(), "jlcpcb: no part with code C25744");
}

TEST_F(JLCPCBTest, SearchSendsTheLibraryFilterOnlyWhenAsked) {
  REQUIRE_FIXTURES();
  // The query holds the keyword, page, page size and the Basic-only flag. Zero for page and size
  // means the defaults, seen below as page 1 and 25 per page.
  auto all = source->Search(part::Query{"resistor", 0, 0, false});
  auto basic = source->Search(part::Query{"resistor", 2, 10, true});
  ASSERT_TRUE(all) << all.error().Message();
  ASSERT_TRUE(basic) << basic.error().Message();
  EXPECT_EQ(all->Total, 1);
  EXPECT_EQ(all->Page, 1);
  EXPECT_EQ(all->PageSize, 25);
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Body, R"({"currentPage":1,"pageSize":25,"keyword":"resistor"})");
  // Without the flag the library key is left out of the body altogether, not sent empty.
  EXPECT_EQ(log[1].Body, R"({"currentPage":2,"pageSize":10,"keyword":"resistor","componentLibraryType":"base"})");
  part::Caps caps = source->Caps();
  EXPECT_TRUE(caps.BasicFilter && caps.Library && caps.Assembly);
}

TEST_F(JLCPCBTest, RecordedEdgeReplies) {
  REQUIRE_FIXTURES();
  // The fault is tied to its keyword, so it does not touch the "busy" search further down.
  server.AddFault(Fault::Reply(200, fixture("search_v2_past_end.json"), "application/json").On("100nF 0402"));
  auto past = source->Search(part::Query{"100nF 0402", 9, 0, false});
  ASSERT_TRUE(past) << past.error().Message();
  // A page past the end is a success with nothing in it, not an error.
  EXPECT_EQ(past->Total, 0);
  EXPECT_TRUE(past->Items.empty());

  server.AddFault(Fault::Reply(200, fixture("search_v2_rejected.json"), "application/json").On("busy"));
  auto rejected = source->Search(part::Query{"busy", 1, 1, false});
  ASSERT_FALSE(rejected);
  // The vendor's own message is passed on as sent, with the reply's code added behind it.
  EXPECT_EQ(rejected.error().Message(),
            "jlcpcb: \u7cfb\u7edf\u53d1\u751f\u672a\u77e5\u9519\u8bef\uff0c\u8bf7\u7a0d\u540e\u91cd\u8bd5. (code 101)");
}

TEST_F(JLCPCBTest, VendorFailuresAndWhatTheyLookLike) {
  struct Case {
    const char* name;
    std::string body;
    bool unreadable;  // said to be a reply that could not be read, with what was wrong
    const char* what;
  };
  // The first case is a readable refusal, so its message carries only the code. The others have
  // the wrong shape at different depths, from the envelope down to the total, and each message
  // names the spot that did not fit.
  std::vector<Case> cases = {
      {"rejected without message", R"({"code":500,"message":null,"data":null})", false,
       "jlcpcb: request rejected (code 500)"},
      {"not an envelope", R"("hello")", true, "a text where an object belongs"},
      {"envelope without a code", R"({"status":404,"error":"Not Found"})", true, "it has no \"code\""},
      {"not a list payload", R"({"code":200,"data":[1]})", true, "\"data\": a list where an object belongs"},
      {"list of the wrong type", R"({"code":200,"data":{"componentPageInfo":{"total":1,"list":{}}}})", true,
       "\"list\" is not a list"},
      {"total of the wrong type", R"({"code":200,"data":{"componentPageInfo":{"total":"many","list":[]}}})", true,
       "\"componentPageInfo\": \"total\" is a text, not a whole number"},
  };
  for (const auto& c : cases) {
    // Builds the expected text for one request. For an unreadable reply to the look-up of C1 it
    // gives "the JLCPCB catalog's reply to the look-up of C1 could not be read: " and the detail;
    // a refusal reads the same for both requests.
    auto want = [&](const std::string& request) {
      return c.unreadable ? "the JLCPCB catalog's reply to " + request + " could not be read: " + c.what
                          : std::string(c.what);
    };
    // Faults stay in force until cleared, so the previous case's body has to go before this one is
    // added.
    server.ClearFaults();
    server.AddFault(Fault::Reply(200, c.body, "application/json"));
    auto r = source->Search(part::Query{"x", 1, 1, false});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().Message(), want("the search")) << c.name;
    // Refresh is used because it does not fall back on a cached record, so the failure itself
    // comes through.
    auto d = source->Refresh("C1");
    ASSERT_FALSE(d) << c.name;
    EXPECT_EQ(d.error().Message(), want("the look-up of C1")) << c.name;
    // Taking a garbled reply for "not found" would report an existing part as gone.
    EXPECT_FALSE(base::IsNotFound(d.error())) << c.name << ": a failure, not an answer about the part";
  }
}

// A catalog that declines the path asked is told so in words that say what to do about it.
TEST_F(JLCPCBTest, RefusalsSayTheInterfaceMayHaveChangedAndWhereTheAddressIsSet) {
  // Shared by the search and look-up messages, which differ only in the request they name.
  const std::string afterwards =
      ": its interface may have changed; the catalog's address can be set in the settings file";
  for (int status : {403, 404, 410}) {
    server.ClearFaults();
    server.AddFault(Fault::Reply(status, fakevendor::kHTMLBody));
    auto r = source->Search(part::Query{"10k", 1, 10, false});
    ASSERT_FALSE(r) << status;
    EXPECT_EQ(r.error().Message(), base::Sprintf("the JLCPCB catalog refused the search (HTTP %d)", status) + afterwards);
    auto d = source->Refresh("C25744");
    ASSERT_FALSE(d) << status;
    EXPECT_EQ(d.error().Message(),
              base::Sprintf("the JLCPCB catalog refused the look-up of C25744 (HTTP %d)", status) + afterwards);
    // Of the three, only 403 also counts as rate limiting; 404 and 410 do not.
    EXPECT_EQ(webjson::RateLimited(d.error()), status == 403) << "a refusal still pauses the look-ups as before";
  }
  // Rate limiting is not a refusal of the path.
  server.ClearFaults();
  server.AddFault(Fault::Reply(429, fakevendor::kHTMLBody));
  auto limited = source->Search(part::Query{"10k", 1, 10, false});
  ASSERT_FALSE(limited);
  // A 429 keeps the plain server message, without the hint about the settings file.
  EXPECT_THAT(limited.error().Message(), testing::StartsWith("server replied 429"));
}

// The interface's path is a setting: a catalog that moved it can be followed without a new program.
TEST_F(JLCPCBTest, TheInterfacePathIsTheOneGiven) {
  REQUIRE_FIXTURES();
  // The third argument replaces only the front of the path; the client adds the same ending to
  // both versions, as the logged paths show.
  auto moved = jlcpcb::New(webjson::New("jlcpcb", ""), server.URL(), "/api/overseas-pcb-order/v2");
  auto r = moved->Search(part::Query{"10k", 1, 10, false});
  // No fault is set here: the fake server itself answers 404 to the other path.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(),
            "the JLCPCB catalog refused the search (HTTP 404): its interface may have changed; the catalog's address "
            "can be set in the settings file");
  ASSERT_TRUE(source->Search(part::Query{"10k", 1, 10, false}));
  auto log = server.Requests();
  // Both clients talk to the same server, so its log holds the moved request first and the default
  // one second.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Path, "/api/overseas-pcb-order/v2/shoppingCart/smtGood/selectSmtComponentList");
  EXPECT_EQ(log[1].Path, "/api/overseas-pcb-order/v1/shoppingCart/smtGood/selectSmtComponentList") << "today's path by default";
}

// A server that ignores the library filter cannot put other classes into a Basic-only list:
// each part's own class is checked, and what is left out is counted.
TEST_F(JLCPCBTest, ABasicOnlySearchKeepsOnlyBasicPartsWhateverTheServerSends) {
  // C1 and C5 are Basic, the latter despite its spaces and capital. C2 and C3 are "expand", and
  // C3's preferred flag does not make it Basic. C4 names no class and is left out as well.
  const std::string reply = R"({"code":200,"message":null,"data":{"componentPageInfo":{"total":57,"list":[
      {"componentCode":"C1","componentLibraryType":"base","preferredComponentFlag":false},
      {"componentCode":"C2","componentLibraryType":"expand","preferredComponentFlag":false},
      {"componentCode":"C3","componentLibraryType":"expand","preferredComponentFlag":true},
      {"componentCode":"C4"},
      {"componentCode":"C5","componentLibraryType":" Base "}]}}})";
  server.AddFault(Fault::Reply(200, reply, "application/json"));
  auto basic = source->Search(part::Query{"10k", 1, 10, true});
  ASSERT_TRUE(basic) << basic.error().Message();
  std::vector<std::string> codes;
  for (const part::Part& p : basic->Items) codes.push_back(p.Code);
  EXPECT_THAT(codes, testing::ElementsAre("C1", "C5"));
  // Five sent, two kept, three dropped.
  EXPECT_EQ(basic->Dropped, 3);
  EXPECT_EQ(basic->Total, 57) << "the server's count, as sent";

  // The same reply without the flag keeps all five, so the filtering hangs on the query and not on
  // the data.
  auto all = source->Search(part::Query{"10k", 1, 10, false});
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(all->Items.size(), 5u);
  EXPECT_EQ(all->Dropped, 0);
}

TEST_F(JLCPCBTest, MalformedComponentsAreDroppedAndTheTotalKept) {
  server.AddJLCPCB(R"({"componentCode":"C900001","componentModelEn":"ZZPROBE-A","stockCount":3})");
  // Here the prices are an object where a list belongs; the next entry has a text where the flag
  // should be true or false. Either one spoils only its own component.
  server.AddJLCPCB(R"({"componentCode":"C900002","componentModelEn":"ZZPROBE-B","componentPrices":{}})");
  server.AddJLCPCB(R"({"componentCode":"C900003","componentModelEn":"ZZPROBE-C","preferredComponentFlag":"yes"})");
  auto r = source->Search(part::Query{"zzprobe", 1, 10, false});
  ASSERT_TRUE(r) << r.error().Message();
  // The total counts all three matches although one item is left, so it must not be used as the
  // length of Items.
  EXPECT_EQ(r->Total, 3);
  ASSERT_EQ(r->Items.size(), 1u);
  EXPECT_EQ(r->Items[0].Code, "C900001");
  EXPECT_EQ(r->Items[0].Stock, 3);
}

TEST(JLCPCBLibrary, ClassFromFlagAndLibraryType) {
  struct Case {
    bool preferred;
    const char* type;
    part::LibKind want;
  };
  // The preferred flag outranks the library type. Types are compared without case or surrounding
  // blanks, and "expand", "extend" and "extended" all mean Extended. An empty or unfamiliar type
  // gives Unknown rather than a guess.
  for (auto c : std::vector<Case>{{true, "base", part::Preferred},
                                  {false, "base", part::Basic},
                                  {false, " BASE ", part::Basic},
                                  {false, "Expand", part::Extended},
                                  {false, "extend", part::Extended},
                                  {false, "extended\t", part::Extended},
                                  {false, "standard", part::Unknown},
                                  {false, "", part::Unknown}}) {
    jlcpcb::component comp;
    comp.Preferred = c.preferred;
    comp.LibraryType = c.type;
    EXPECT_EQ(jlcpcb::lib(comp), c.want) << c.type;
  }
}

TEST(JLCPCBPrices, BuyLadderStandsInForAnEmptyOneAndIsSorted) {
  REQUIRE_FIXTURES();
  // Walks down data, componentPageInfo and list to the raw components. Each step is dereferenced
  // at once, so the recording must be present, which REQUIRE_FIXTURES checks beforehand.
  auto rows = webjson::RawElements(
      *webjson::RawMember(*webjson::RawMember(*webjson::RawMember(fixture("search_C25744.json"), "data"),
                                              "componentPageInfo"),
                          "list"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  auto c = jlcpcb::decodeComponent((*rows)[0]);
  ASSERT_TRUE(c) << c.error().Message();
  // With the usual ladder gone, the prices must come from the other one. The numbers tell them
  // apart: one piece costs 0.0033 here but 0.0034 in the recorded part above.
  c->Prices.clear();
  // ElementsAre also compares the order, so the steps must come out by rising quantity.
  EXPECT_THAT(jlcpcb::toPart(*c).Prices,
              testing::ElementsAre(part::Price{1, 0.0033}, part::Price{1000, 0.0026}, part::Price{3000, 0.0022},
                                   part::Price{10000, 0.002}, part::Price{50000, 0.0017}, part::Price{50200, 0.0017}));
}

}  // namespace
