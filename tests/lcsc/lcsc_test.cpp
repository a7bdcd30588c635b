// The LCSC catalog against the fake shop serving the recorded replies.
#include <gmock/gmock.h>

#include <filesystem>

#include "base/paths.hpp"
#include "fakevendor/harness.hpp"
#include "lcsc/provider.hpp"
#include "support/printers.hpp"
#include "webjson/client.hpp"

namespace {

using fakevendor::Fault;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The objects stack up: web does the fetching, client is built on web and the server's address,
// and source is built on client. Tests go through source for mapped parts, through client for the
// bare search, and through web to switch offline mode. Members are destroyed in reverse order of
// declaration, so source goes before the client it was made from.
class LCSCTest : public fakevendor::VendorTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because server.URL() is read just below to build the
    // client.
    fakevendor::VendorTest::SetUp();
    web = webjson::New("lcsc", lcsc::DefaultReferer);
    client = std::make_unique<lcsc::Client>(web, server.URL());
    source = lcsc::NewProvider(*client);
  }
  // An unreadable recording comes back as empty text instead of an error, so a search for a
  // non-empty reply in it fails the test that made it.
  std::string fixture(const std::string& name) const {
    return base::ReadFile(testsupport::FixturesDir() + "/vendor/lcsc/" + name).value_or("");
  }
  std::shared_ptr<webjson::Client> web;
  std::unique_ptr<lcsc::Client> client;
  std::shared_ptr<part::Provider> source;
};

// Follows one look-up from end to end: the mapped part, the file it leaves in the cache, and the
// single request that reached the server.
TEST_F(LCSCTest, RecordedDetailMapsIntoAPartAndIsCachedAsSent) {
  REQUIRE_FIXTURES();
  auto p = source->Detail("C1525");
  ASSERT_TRUE(p) << p.error().Message();
  EXPECT_EQ(p->Source, "lcsc");
  EXPECT_EQ(p->Code, "C1525");
  EXPECT_EQ(p->MPN, "CL05B104KO5NNNC");
  EXPECT_EQ(p->Brand, "Samsung Electro-Mechanics");
  EXPECT_EQ(p->Package, "0402");
  EXPECT_EQ(p->Desc, "100nF \u00b110% 16V Ceramic Capacitor X7R 0402");
  EXPECT_EQ(p->Datasheet,
            "https://datasheet.lcsc.com/datasheet/pdf/02336ea48ea44ca18c72517dd3cb7b47.pdf?productCode=C1525");
  EXPECT_EQ(p->Category, "Ceramic Capacitors");
  EXPECT_EQ(p->ParentCat, "Capacitors");
  EXPECT_EQ(p->Stock, 1433400);
  EXPECT_EQ(p->MinBuy, 100);
  // Price breaks are pairs of quantity and unit price, smallest quantity first. The first break
  // starts at 100, the same number as MinBuy.
  EXPECT_THAT(p->Prices, testing::ElementsAre(part::Price{100, 0.0045}, part::Price{1000, 0.0034}));
  EXPECT_THAT(p->Params, testing::ElementsAre(part::Param{"Capacitance", "100nF"},
                                              part::Param{"Temperature Coefficient", "X7R"},
                                              part::Param{"Tolerance", "\u00b110%"},
                                              part::Param{"Voltage Rating", "16V"}));
  EXPECT_EQ(p->Lib, part::Unknown);
  EXPECT_EQ(p->AsmMin, 0);

  auto cached = base::ReadFile(cacheFile("lcsc", "C1525.json"));
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->starts_with("{\n    \"productCode\": \"C1525\""));  // the bytes as sent
  // Searching rather than comparing lets the recording hold more than the product object. A cached
  // copy written out again with other spacing or key order would not be found in it.
  EXPECT_NE(fixture("product_detail_C1525.json").find(*cached), std::string::npos);

  auto log = server.Requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].Target, "/ftps/wm/product/detail?productCode=C1525");
  // This header comes from lcsc::DefaultReferer, handed to webjson::New in SetUp.
  EXPECT_EQ(log[0].Headers["Referer"], "https://www.lcsc.com/");
}

// The request count tells a cached answer from a fetched one: two Detail calls leave it at 1, and
// Refresh raises it to 2 although the cached reply is still fresh.
TEST_F(LCSCTest, FreshCacheAnswersWithoutAskingAndRefreshAsks) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(source->Detail("C1525"));
  ASSERT_TRUE(source->Detail("C1525"));
  EXPECT_EQ(server.Count(), 1);
  ASSERT_TRUE(source->Refresh("C1525"));
  EXPECT_EQ(server.Count(), 2);
}

TEST_F(LCSCTest, StaleCacheStandsInWhenTheShopIsDownButNotForRefresh) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(source->Detail("C2040"));
  // The cached file is made to look two days old, which is past the age at which Detail would
  // answer from it without asking. With the server stopped, the old copy is all that is left.
  fakevendor::Age(cacheFile("lcsc", "C2040.json"), 48h);
  server.Stop();
  auto p = source->Detail("C2040");
  ASSERT_TRUE(p) << p.error().Message();
  EXPECT_EQ(p->MPN, "RP2040");
  // It says so, and how old it is.
  EXPECT_TRUE(p->Stale);
  // The age is in seconds and must come out near 48 × 3600 = 172800. The window runs from 172740
  // to 176400: a minute of slack below, and an hour above for a slow run.
  long long age = webjson::Now() - p->FetchedAt;
  EXPECT_GE(age, 48 * 3600 - 60);
  EXPECT_LE(age, 48 * 3600 + 3600);
  // The same aged file is still on disk, yet Refresh reports the failure: a caller who asks for
  // current data must not be handed an old copy.
  auto r = source->Refresh("C2040");
  ASSERT_FALSE(r);
}

TEST_F(LCSCTest, OfflineAnswersFromAnyCachedReplyAndNeverAsks) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(source->Detail("C2040"));
  fakevendor::Age(cacheFile("lcsc", "C2040.json"), 48h);
  // Taken after the look-up that fills the cache, so the last check covers only what happens once
  // offline.
  int asked = server.Count();
  // Offline mode is set on the shared web client after source was built, and still takes effect on
  // look-ups made through source.
  web->SetOffline(true);
  auto cached = source->Detail("C2040");
  ASSERT_TRUE(cached) << cached.error().Message();
  EXPECT_EQ(cached->MPN, "RP2040");
  // Nothing in this test fetched C1525, so there is no reply to fall back on and the look-up must
  // fail without a request.
  auto uncached = source->Detail("C1525");
  ASSERT_FALSE(uncached);
  EXPECT_THAT(uncached.error().Message(), testing::HasSubstr("offline"));
  EXPECT_FALSE(base::IsNotFound(uncached.error())) << "not asked is not the same as not found";
  EXPECT_EQ(server.Count(), asked);
}

TEST_F(LCSCTest, SearchMapsTheRecordedProduct) {
  REQUIRE_FIXTURES();
  // Page and page size are both 0 here; the result reports the values really used, page 1 and 25
  // per page.
  auto r = source->Search(part::Query{"RP2040", 0, 0, false});
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(r->Total, 1);
  EXPECT_EQ(r->Page, 1);
  EXPECT_EQ(r->PageSize, 25);
  ASSERT_EQ(r->Items.size(), 1u);
  const part::Part& p = r->Items[0];
  EXPECT_EQ(p.Code, "C2040");
  // The description keeps its trailing space, whereas category and package names are trimmed, as
  // MappingRules shows.
  EXPECT_EQ(p.Desc, "ARM Cortex-M0+ 32 Bit 133MHz LQFN-56(7x7) Microcontrollers ");
  EXPECT_EQ(p.Package, "LQFN-56(7x7)");
  EXPECT_EQ(p.Category, "Microcontrollers (MCU/MPU/SOC)");
  EXPECT_EQ(p.ParentCat, "Embedded Processors & Controllers");
  EXPECT_EQ(p.Stock, 64891);
  EXPECT_THAT(p.Prices, testing::ElementsAre(part::Price{1, 0.9975}, part::Price{10, 0.9089}));
  EXPECT_TRUE(p.Params.empty());  // the reply's parameter list is null
}

// Page numbers 0 and -1 and page sizes 0 and -3 must all end up as page 1 and size 25. The third
// call goes straight to the client, so the defaults cannot be applied in the provider alone. The
// true flag in the second query leaves no trace in the body.
TEST_F(LCSCTest, SearchRequestIsNormalisedAndIgnoresTheBasicFilter) {
  ASSERT_TRUE(source->Search(part::Query{"100nF", 0, 0, false}));
  ASSERT_TRUE(source->Search(part::Query{"100nF", 0, -3, true}));
  ASSERT_TRUE(client->Search("100nF", -1, 0));
  auto log = server.Requests();
  // Three entries for three identical bodies: a repeated search is sent again, not answered from
  // an earlier reply.
  ASSERT_EQ(log.size(), 3u);
  for (const auto& r : log) {
    EXPECT_EQ(r.Path, "/ftps/wm/product/query/list");
    EXPECT_EQ(r.Body, R"({"keyword":"100nF","currentPage":1,"pageSize":25})");
  }
}

TEST_F(LCSCTest, MalformedProductsAreDroppedAndTheRestKept) {
  server.AddLCSC(R"({"productCode":"C900001","productModel":"ZZPROBE-A","stockNumber":5})");
  // The stock is a text where a number belongs, which spoils this product only. Total stays at 2
  // while one item is returned, so callers must not take Total for the number of items they hold.
  server.AddLCSC(R"({"productCode":"C900002","productModel":"ZZPROBE-B","stockNumber":"many"})");
  auto r = source->Search(part::Query{"zzprobe", 1, 10, false});
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(r->Total, 2);
  ASSERT_EQ(r->Items.size(), 1u);
  EXPECT_EQ(r->Items[0].Code, "C900001");
}

// One product exercises the clean-up rules together. An empty introduction falls back to the
// product name, and surrounding blanks and tabs are cut from the names. The price breaks 100, 1,
// 5, 10 come out as 1, 10, 100: sorted, with the zero price at 5 dropped. A parameter needs both a
// name and a value to be kept.
TEST_F(LCSCTest, MappingRules) {
  auto p = lcsc::decodeProduct(R"({
    "productCode": "C9", "productIntroEn": "", "productNameEn": "Name only",
    "catalogName": "  Leaf  ", "parentCatalogName": "\tParent ", "encapStandard": " 0603 ",
    "productPriceList": [{"ladder": 100, "usdPrice": 0.3}, {"ladder": 1, "usdPrice": 0.5},
                         {"ladder": 5, "usdPrice": 0}, {"ladder": 10, "usdPrice": 0.4}],
    "paramVOList": [{"paramNameEn": "Tolerance", "paramValueEn": "1%"}, {"paramNameEn": "Empty", "paramValueEn": ""},
                    {"paramNameEn": "", "paramValueEn": "x"}]})");
  ASSERT_TRUE(p) << p.error().Message();
  part::Part out = lcsc::toPart(*p);
  EXPECT_EQ(out.Desc, "Name only");
  EXPECT_EQ(out.Category, "Leaf");
  EXPECT_EQ(out.ParentCat, "Parent");
  EXPECT_EQ(out.Package, "0603");
  EXPECT_THAT(out.Prices, testing::ElementsAre(part::Price{1, 0.5}, part::Price{10, 0.4}, part::Price{100, 0.3}));
  EXPECT_THAT(out.Params, testing::ElementsAre(part::Param{"Tolerance", "1%"}));
}

TEST_F(LCSCTest, VendorFailuresAndWhatTheyLookLike) {
  struct Case {
    const char* name;
    Fault fault;
    // Only the beginning of the message is compared, so a case may leave out a tail that varies.
    const char* want;
    bool rateLimited;
    bool notFound;  // an answer about the part rather than a failure to get one
  };
  // All but one of these replies have HTTP status 200, so the verdict rests on the body. A code
  // other than 200 is a rejection, and an empty msg leaves two spaces in the text. Code 200 with a
  // null result means the part does not exist, the one case that counts as not found. The 36 bytes
  // in the cut-short case belong to fakevendor::kMalformedBody and change with it.
  std::vector<Case> cases = {
      {"rejected", Fault::Reply(200, R"({"code":500,"msg":"","result":null})", "application/json"),
       "lcsc:  (code 500)", false, false},
      {"rejected with message", Fault::Reply(200, R"({"code":403,"msg":"forbidden","result":null})", "application/json"),
       "lcsc: forbidden (code 403)", false, false},
      {"not an envelope", Fault::Reply(200, "[1,2,3]", "application/json"),
       "the LCSC catalog's reply to the look-up of C1 could not be read: a list where an object belongs", false, false},
      {"envelope of wrong types", Fault::Reply(200, R"({"code":"200"})", "application/json"),
       "the LCSC catalog's reply to the look-up of C1 could not be read: \"code\" is a text, not a whole number", false,
       false},
      {"envelope without a code", Fault::Reply(200, R"({"timestamp":1,"error":"Not Found"})", "application/json"),
       "the LCSC catalog's reply to the look-up of C1 could not be read: it has no \"code\"", false, false},
      {"product of wrong types", Fault::Reply(200, R"({"code":200,"result":{"stockNumber":"many"}})", "application/json"),
       "the LCSC catalog's reply to the look-up of C1 could not be read: \"stockNumber\" is a text, not a whole number",
       false, false},
      {"cut short", Fault::Reply(200, fakevendor::kMalformedBody, "application/json"),
       "the LCSC catalog's reply to the look-up of C1 could not be read: it breaks off after 36 bytes", false, false},
      {"rate limited", Fault::Reply(429, fakevendor::kHTMLBody), "server replied 429 with", true, false},
      {"no such part", Fault::Reply(200, R"({"code":200,"msg":null,"result":null})", "application/json"),
       "lcsc: no part with code C1", false, true},
  };
  for (auto& c : cases) {
    // Faults are cleared first so that one left over from the previous case cannot answer this
    // one.
    server.ClearFaults();
    server.AddFault(c.fault);
    auto r = source->Refresh("C1");  // never from the cache
    ASSERT_FALSE(r) << c.name;
    EXPECT_THAT(r.error().Message(), testing::StartsWith(c.want)) << c.name;
    EXPECT_EQ(webjson::RateLimited(r.error()), c.rateLimited) << c.name;
    EXPECT_EQ(base::IsNotFound(r.error()), c.notFound) << c.name;
    // All cases ask for C1, so a file left by any of them would show here. Even the answer that
    // there is no such part is not cached.
    EXPECT_FALSE(fs::exists(cacheFile("lcsc", "C1.json"))) << c.name;
  }
}

// A shop that declines the path asked (here: its interface moved elsewhere) is told so in words
// that say what to do about it; the interface's path is a setting.
TEST_F(LCSCTest, ARefusedPathSaysTheInterfaceMayHaveChanged) {
  REQUIRE_FIXTURES();
  // Shares the web client and server with source and differs only in the path prefix given as the
  // third argument.
  lcsc::Client moved(web, server.URL(), "/ftps/wm2");
  auto d = moved.Refresh("C1525");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().Message(),
            "the LCSC catalog refused the look-up of C1525 (HTTP 404): its interface may have changed; the catalog's "
            "address can be set in the settings file");
  auto s = moved.Search("100nF", 1, 10);
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().Message().starts_with("the LCSC catalog refused the search (HTTP 404): ")) << s.error().Message();
  ASSERT_TRUE(source->Refresh("C1525"));
  auto log = server.Requests();
  // One entry per call: a refused path is neither tried again nor replaced by the default one.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].Path, "/ftps/wm2/product/detail");
  EXPECT_EQ(log[1].Path, "/ftps/wm2/product/query/list");
  EXPECT_EQ(log[2].Path, "/ftps/wm/product/detail") << "today's path by default";
}

// A list of the wrong type fails the whole search, unlike a single malformed product, which is
// just dropped. The message names the inner key that was wrong.
TEST_F(LCSCTest, ASearchReplyThatCannotBeReadSaysWhatWasWrong) {
  server.AddFault(Fault::Reply(200, R"({"code":200,"msg":null,"result":{"totalRow":1,"dataList":{}}})", "application/json"));
  auto r = source->Search(part::Query{"10k", 1, 10, false});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(),
            "the LCSC catalog's reply to the search could not be read: \"dataList\" is an object, not a list");
}

// The code goes into both a URL and a file name. In the URL its slashes are escaped as %2F, so the
// path stays the look-up's own while the server still reads back the exact code.
TEST_F(LCSCTest, HostileCodesNeitherMoveTheRequestNorLeaveTheCache) {
  server.AddLCSC(R"({"productCode":"../x","productModel":"M1"})");
  server.AddLCSC(R"({"productCode":"C1/../../y","productModel":"M2"})");
  ASSERT_TRUE(source->Detail("../x"));
  ASSERT_TRUE(source->Detail("C1/../../y"));
  auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Target, "/ftps/wm/product/detail?productCode=..%2Fx");
  EXPECT_EQ(log[0].Subject, "../x");
  EXPECT_EQ(log[1].Path, "/ftps/wm/product/detail");
  EXPECT_EQ(log[1].Subject, "C1/../../y");
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(cache.path()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), cache.path()).string());
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  // Each dot and slash turns into one underscore: the seven characters of /../../ between C1 and y
  // give seven underscores. Both files therefore stay inside the lcsc directory.
  EXPECT_THAT(files, testing::ElementsAre("taldrun/lcsc/C1_______y.json", "taldrun/lcsc/___x.json"));
}

}  // namespace
