// The generated catalog the fake vendor serves, read back through the real catalog clients: its
// breadth, its determinism, and searches that answer fuzzily as the real services do.
#include <gmock/gmock.h>

#include <set>

#include "fakevendor/catalog.hpp"
#include "fakevendor/harness.hpp"
#include "jlcpcb/client.hpp"
#include "lcsc/provider.hpp"
#include "support/printers.hpp"
#include "value/value.hpp"
#include "webjson/client.hpp"

namespace {

class CatalogTest : public fakevendor::VendorTest {
 protected:
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    server.AddCatalog();
    lcscClient = std::make_unique<lcsc::Client>(webjson::New("lcsc", lcsc::DefaultReferer), server.URL());
    lcscSource = lcsc::NewProvider(*lcscClient);
    jlc = std::make_unique<jlcpcb::Client>(webjson::New("jlcpcb", jlcpcb::DefaultReferer), server.URL());
  }
  std::unique_ptr<lcsc::Client> lcscClient;
  std::shared_ptr<part::Provider> lcscSource;
  std::unique_ptr<jlcpcb::Client> jlc;
};

TEST(Catalog, IsBroadRealisticAndTheSameEveryTime) {
  const auto& parts = fakevendor::Catalog();
  EXPECT_GT(parts.size(), 2000u);
  EXPECT_LT(parts.size(), 6000u);
  std::set<std::string> codes, packages, dielectrics;
  int soldOut = 0, scarce = 0, basic = 0, preferred = 0, extended = 0, noSheet = 0;
  for (const auto& p : parts) {
    EXPECT_TRUE(codes.insert(p.Code).second) << "duplicate code " << p.Code;
    EXPECT_FALSE(p.Prices.empty()) << p.Code;
    for (size_t i = 1; i < p.Prices.size(); ++i) EXPECT_GT(p.Prices[i].first, p.Prices[i - 1].first) << p.Code;
    EXPECT_EQ(p.Prices.front().first, p.MinBuy) << p.Code;
    packages.insert(p.Package);
    for (const char* d : {"C0G", "X7R", "X5R", "Y5V", "Z5U"})
      if (p.Desc.find(std::string(" ") + d + " ") != std::string::npos) dielectrics.insert(d);
    soldOut += p.Stock == 0;
    scarce += p.Stock > 0 && p.Stock < 50;
    basic += p.LibType == "base";
    preferred += p.Preferred;
    extended += p.LibType == "expand" && !p.Preferred;
    noSheet += p.Datasheet.empty();
  }
  for (const char* size : {"0201", "0402", "0603", "0805", "1206", "1210", "2010", "2512"}) EXPECT_TRUE(packages.count(size)) << size;
  EXPECT_EQ(dielectrics.size(), 5u);
  EXPECT_GT(soldOut, 20);
  EXPECT_GT(scarce, 20);
  EXPECT_GT(basic, 100);
  EXPECT_GT(preferred, 50);
  EXPECT_GT(extended, 100);
  EXPECT_GT(noSheet, 0);
  // Deterministic: the serialised records do not change between calls or runs.
  EXPECT_EQ(fakevendor::LCSCProduct(parts[100]), fakevendor::LCSCProduct(fakevendor::Catalog()[100]));
}

TEST_F(CatalogTest, SearchesAnswerFuzzilyBestMatchesFirst) {
  REQUIRE_FIXTURES();
  auto r = lcscSource->Search(part::Query{"100nF 0402", 1, 100, false});
  ASSERT_TRUE(r) << r.error().Message();
  ASSERT_EQ(r->Items.size(), 100u);
  EXPECT_GT(r->Total, 100);
  // Both words first…
  EXPECT_EQ(r->Items.front().Package, "0402");
  EXPECT_NE(r->Items.front().Desc.find("100nF"), std::string::npos);
  // …then records holding one of them: other sizes of 100nF and 0402 parts of other kinds.
  std::set<std::string> otherSizes;
  bool resistor = false;
  for (const auto& p : r->Items) {
    if (p.Desc.find("100nF") != std::string::npos && p.Package != "0402") otherSizes.insert(p.Package);
    resistor = resistor || (p.Package == "0402" && value::ExtractValue(p.Desc).Kind == value::Resistance);
  }
  EXPECT_TRUE(otherSizes.count("0603"));
  EXPECT_TRUE(otherSizes.count("0805"));
  auto ohms = lcscSource->Search(part::Query{"0402", 1, 100, false});
  ASSERT_TRUE(ohms);
  for (const auto& p : ohms->Items) resistor = resistor || value::ExtractValue(p.Desc).Kind == value::Resistance;
  EXPECT_TRUE(resistor);

  // A value written exactly comes before values that merely contain it (1kΩ before 51kΩ).
  auto k = lcscSource->Search(part::Query{"1kΩ", 1, 10, false});
  ASSERT_TRUE(k);
  for (const auto& p : k->Items) EXPECT_NE(p.Desc.find(" 1kΩ "), std::string::npos) << p.Desc;
}

TEST_F(CatalogTest, BoardCodesAreKnownToBothCatalogsWithLibraryClasses) {
  REQUIRE_FIXTURES();
  // Codes the tt-demoboard and m17 boards carry.
  for (const char* code : {"C100072", "C15742", "C7519", "C319953", "C2135"}) {
    auto l = lcscSource->Detail(code);
    ASSERT_TRUE(l) << code << ": " << l.error().Message();
    auto j = jlc->Detail(code);
    ASSERT_TRUE(j) << code << ": " << j.error().Message();
    EXPECT_EQ(j->Code, code);
    EXPECT_TRUE(part::Known(j->Lib)) << code;
    EXPECT_EQ(j->Stock, l->Stock) << code;
  }
  auto r100 = jlc->Detail("C319953");
  ASSERT_TRUE(r100);
  EXPECT_NE(r100->Desc.find("100Ω"), std::string::npos) << r100->Desc;
  // The recorded sample keeps its recorded record.
  auto rec = jlc->Detail("C25744");
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->MPN, "0402WGF1002TCE");
  // The basic filter narrows to Basic parts.
  auto basic = jlc->Search(part::Query{"10kΩ", 1, 50, true});
  ASSERT_TRUE(basic);
  ASSERT_FALSE(basic->Items.empty());
  for (const auto& p : basic->Items) EXPECT_EQ(p.Lib, part::Basic) << p.Code;
}

}  // namespace
