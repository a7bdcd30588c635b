// Vendor footprints: the pad reader on its own, and whole footprints fetched from the fake service.
#include <gmock/gmock.h>

#include <filesystem>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "easyeda/easyeda.hpp"
#include "fakevendor/harness.hpp"

namespace {

using fakevendor::Fault;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::DoubleNear;

// The tests work from the inside out: parsePad and parse run on text written in the test, then a
// client built for each test fetches over HTTP from the fixture's fake server and keeps its
// replies in the fixture's cache folder. The fetching tests share that server's request log and
// the cache files as evidence of what the client did. Expected footprints come from recorded
// replies, and this helper turns an unreadable recording into an empty string rather than an
// error.
std::string fixture(const std::string& code) {
  return base::ReadFile(testsupport::FixturesDir() + "/vendor/easyeda/" + code + ".raweasy.json").value_or("");
}

TEST(ParsePad, ReadsOnePadString) {
  // w and h are the expected size in mm after rotation; they and the flags are compared only when
  // isPad is true.
  struct Case {
    const char* name;
    const char* text;
    bool isPad;
    double w, h;
    // first is expected for the pin names 1 and A1, with spaces around the name ignored, but not
    // for 01.
    bool round, first, hole;
  };
  // Origin (4000, 3000); a 10 x 20 unit pad is 2.54 x 5.08 mm.
  std::vector<Case> cases = {
      {"plain", "PAD~RECT~4010~2990~10~20~1~~1~0~pts~0", true, 2.54, 5.08, false, true, false},
      {"rotated 90", "PAD~RECT~4010~2990~10~20~1~~2~0~pts~90", true, 5.08, 2.54, false, false, false},
      {"rotated 270", "PAD~RECT~4010~2990~10~20~1~~2~0~pts~270", true, 5.08, 2.54, false, false, false},
      {"rotated -90", "PAD~RECT~4010~2990~10~20~1~~2~0~pts~-90", true, 5.08, 2.54, false, false, false},
      {"rotated 45", "PAD~RECT~4010~2990~10~20~1~~2~0~pts~45", true, 2.54, 5.08, false, false, false},
      {"rotated 135", "PAD~RECT~4010~2990~10~20~1~~2~0~pts~135", true, 2.54, 5.08, false, false, false},
      {"no rotation field", "PAD~RECT~4010~2990~10~20~1~~2~0", true, 2.54, 5.08, false, false, false},
      {"oval in lower case", "PAD~oval~4010~2990~10~20~1~~3~0~~0", true, 2.54, 5.08, true, false, false},
      {"ellipse", "PAD~ELLIPSE~4010~2990~10~20~1~~3~0~~0", true, 2.54, 5.08, true, false, false},
      {"polygon is not round", "PAD~POLYGON~4010~2990~10~20~1~~3~0~~0", true, 2.54, 5.08, false, false, false},
      {"ball A1", "PAD~ELLIPSE~4010~2990~10~20~1~~ A1 ~0~~0", true, 2.54, 5.08, true, true, false},
      {"01 is not pin one", "PAD~RECT~4010~2990~10~20~1~~01~0~~0", true, 2.54, 5.08, false, false, false},
      {"through hole", "PAD~RECT~4010~2990~10~20~11~~1~1.7717~~0", true, 2.54, 5.08, false, true, true},
      {"zero width", "PAD~RECT~4010~2990~0~20~1~~1~0~~0", false, 0, 0, false, false, false},
      {"unreadable height", "PAD~RECT~4010~2990~10~abc~1~~1~0~~0", false, 0, 0, false, false, false},
      {"too few fields", "PAD~RECT~4010~2990~10~20~1~~1", false, 0, 0, false, false, false},
      {"not a pad", "TRACK~1~1~~4000 3000 4010 3000~gge1~0", false, 0, 0, false, false, false},
  };
  for (const auto& c : cases) {
    easyeda::Pad p = easyeda::parsePad(c.text, 4000, 3000);
    // Stops at the first wrong verdict, since the land of a string that is not a pad has nothing
    // to compare.
    ASSERT_EQ(p.IsPad, c.isPad) << c.name;
    if (!c.isPad) continue;
    // The centre is the same in every pad row: 4010 - 4000 is 10 units, or 2.54 mm, and 2990 -
    // 3000 is -10 units, or -2.54 mm. Y keeps its sign, and rotation does not move the centre.
    EXPECT_THAT(p.Land.X, DoubleNear(2.54, 1e-9)) << c.name;
    EXPECT_THAT(p.Land.Y, DoubleNear(-2.54, 1e-9)) << c.name;
    EXPECT_THAT(p.Land.W, DoubleNear(c.w, 1e-9)) << c.name;
    EXPECT_THAT(p.Land.H, DoubleNear(c.h, 1e-9)) << c.name;
    EXPECT_EQ(p.Land.Round, c.round) << c.name;
    EXPECT_EQ(p.Land.First, c.first) << c.name;
    EXPECT_EQ(p.Land.Hole, c.hole) << c.name;
    EXPECT_EQ(p.Land.Net, "") << c.name;
  }
}

TEST(Parse, FootprintsWithoutUsablePads) {
  struct Case {
    const char* name;
    const char* payload;
    const char* want;
    bool notFound;  // the vendor publishes no pads, rather than a reply we could not read
  };
  // A shape list whose pads are all unusable gives "no pads", while an empty or absent list gives
  // "no footprint"; both count as not found. JSON of the wrong form is a decode error and must
  // not, or a garbled reply would pass for a part without a footprint.
  std::vector<Case> cases = {
      {"only zero-size pads",
       R"({"packageDetail":{"dataStr":{"head":{"x":0,"y":0},"shape":["PAD~RECT~1~1~0~0~1~~1~0~~0"]}}})",
       "easyeda: C1 has no pads", true},
      {"no shapes", R"({"packageDetail":{"dataStr":{"head":{"x":0,"y":0},"shape":[]}}})",
       "easyeda: C1 has no footprint", true},
      {"no package at all", R"({"title":"x"})", "easyeda: C1 has no footprint", true},
      {"not a result object", "[1,2]", "easyeda: decode package: ", false},
      {"shape of the wrong type", R"({"packageDetail":{"dataStr":{"shape":"PAD"}}})", "easyeda: decode package: ", false},
  };
  for (const auto& c : cases) {
    auto fp = easyeda::parse("C1", c.payload);
    ASSERT_FALSE(fp) << c.name;
    // Only the start is compared, because a decode error goes on with details after the prefix.
    EXPECT_THAT(fp.error().Message(), testing::StartsWith(c.want)) << c.name;
    EXPECT_EQ(base::IsNotFound(fp.error()), c.notFound) << c.name;
  }
}

class EasyEDATest : public fakevendor::VendorTest {
 protected:
  // The base set-up runs first because the client needs the server's URL. Each test gets its own
  // fixture object and so its own client.
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    client = easyeda::New(server.URL(), easyeda::DefaultReferer);
  }
  std::shared_ptr<easyeda::Client> client;
};

TEST_F(EasyEDATest, RecordedFootprintsReadAsLands) {
  REQUIRE_FIXTURES();
  // Position and size are in mm, measured from the footprint's origin.
  struct Pin {
    const char* name;
    double x, y, w, h;
    bool round, hole, first;
  };
  struct Case {
    const char* code;
    const char* package;
    // The total number of lands, while pins lists only a few telling ones to check in detail.
    size_t pads;
    std::vector<Pin> pins;
  };
  std::vector<Case> cases = {
      // 0402 capacitor: two 0.5 x 0.54 mm pads 0.84 mm apart, origin between them.
      {"C1525", "C0402", 2,
       {{"2", 0.42012, 0, 0.5, 0.54, false, false, false}, {"1", -0.42012, 0, 0.5, 0.54, false, false, true}}},
      // RP2040: the side pads of the left column are rotated 270 degrees, the thermal pad sits on the origin.
      {"C2040", "LQFN-56_L7.0-W7.0-P0.4-EP", 57,
       {{"57", 0, 0, 3.1, 3.1, false, false, false},
        {"56", -2.59994, -3.42494, 0.2, 0.85, false, false, false},
        {"1", -3.42494, -2.59994, 0.85, 0.2, false, false, true}}},
      // NE555 DIP-8: through-hole pads, pin 1 square, the rest round.
      {"C46749", "DIP-8_L9.8-W6.6-P2.54-LS7.6-BL", 8,
       {{"1", -3.81, 3.81, 1.5, 1.5, false, true, true}, {"2", -1.27, 3.81, 1.5, 1.5, true, true, false}}},
      // UFBGA-100: round balls, A1 is pin one.
      {"C2055640", "UFBGA-100_L7.0-W7.0-P0.50-TL_STM32L452VEI6", 100,
       {{"A1", -2.75006, -2.75006, 0.28001, 0.28001, true, false, true}}},
  };
  for (const auto& c : cases) {
    auto fp = client->Fetch(c.code);
    ASSERT_TRUE(fp) << c.code << ": " << fp.error().Message();
    EXPECT_EQ(fp->Code, c.code);
    EXPECT_EQ(fp->Package, c.package) << c.code;
    ASSERT_EQ(fp->Lands.size(), c.pads) << c.code;
    for (const Pin& pin : c.pins) {
      // Lands are looked up by name, so their order in the result does not matter.
      auto it = std::find_if(fp->Lands.begin(), fp->Lands.end(),
                             [&](const kicad::Land& l) { return l.Name == pin.name; });
      ASSERT_TRUE(it != fp->Lands.end()) << "no land for " << c.code << " pin " << pin.name;
      // The expected numbers are rounded to five decimals at most, hence a wider tolerance than
      // for a single pad string.
      EXPECT_THAT(it->X, DoubleNear(pin.x, 1e-4)) << c.code << " pin " << pin.name;
      EXPECT_THAT(it->Y, DoubleNear(pin.y, 1e-4)) << c.code << " pin " << pin.name;
      EXPECT_THAT(it->W, DoubleNear(pin.w, 1e-4)) << c.code << " pin " << pin.name;
      EXPECT_THAT(it->H, DoubleNear(pin.h, 1e-4)) << c.code << " pin " << pin.name;
      EXPECT_EQ(it->Round, pin.round) << c.code << " pin " << pin.name;
      EXPECT_EQ(it->Hole, pin.hole) << c.code << " pin " << pin.name;
      EXPECT_EQ(it->First, pin.first) << c.code << " pin " << pin.name;
    }
    // The cache keeps the "result" object exactly as the service sent it.
    auto cached = base::ReadFile(cacheFile("easyeda", std::string(c.code) + ".json"));
    ASSERT_TRUE(cached) << c.code;
    // Only the recording is trimmed, so a final newline in the fixture file is ignored but one in
    // the cache file would fail.
    EXPECT_EQ(*cached, base::TrimSpace(fixture(c.code))) << c.code;
  }
  auto log = server.Requests();
  ASSERT_FALSE(log.empty());
  // C1525 is the first case, so the first logged request is its own. The Referer is the one given
  // to the client in SetUp.
  EXPECT_EQ(log[0].Target, "/api/products/C1525/components?version=6.4.19.5");
  EXPECT_EQ(log[0].Headers["Referer"], "https://easyeda.com/");
}

TEST_F(EasyEDATest, EveryRecordedFootprintHasPads) {
  REQUIRE_FIXTURES();
  for (const auto& e : fs::directory_iterator(testsupport::FixturesDir() + "/vendor/easyeda")) {
    std::string name = e.path().filename().string();
    if (!name.ends_with(".raweasy.json")) continue;
    // The code is the name up to its first dot: C1525.raweasy.json gives C1525. New recordings are
    // covered without a change here.
    std::string code = name.substr(0, name.find('.'));
    auto fp = client->Fetch(code);
    ASSERT_TRUE(fp) << code << ": " << fp.error().Message();
    EXPECT_FALSE(fp->Lands.empty()) << code;
  }
}

TEST_F(EasyEDATest, OldFootprintServesWhileOfflineAndIsReplacedOnline) {
  REQUIRE_FIXTURES();
  ASSERT_TRUE(client->Fetch("C6186"));
  std::string file = cacheFile("easyeda", "C6186.json");
  fakevendor::Age(file, std::chrono::hours(24 * 40));
  // Read after ageing, so it holds the old time and a rewritten cache file must be newer.
  auto before = fs::last_write_time(file);

  ASSERT_TRUE(client->Fetch("C6186"));  // online: the stale entry is fetched again
  // One request for the first fetch and one for the stale entry.
  EXPECT_EQ(server.Count(), 2);
  EXPECT_GT(fs::last_write_time(file), before);

  // The refetch made the entry fresh again. Without ageing it once more, the offline fetch could
  // be answered as a fresh hit and would not show that a stale entry is used when the server is
  // gone.
  fakevendor::Age(file, std::chrono::hours(24 * 40));
  server.Stop();
  auto offline = client->Fetch("C6186");
  ASSERT_TRUE(offline) << offline.error().Message();
  EXPECT_EQ(offline->Lands.size(), 4u);
}

TEST_F(EasyEDATest, FreshFootprintIsNotFetchedAgain) {
  REQUIRE_FIXTURES();
  // The spaces are deliberate: the code is trimmed before it names the cache entry, so both
  // spellings share one entry and the server sees a single request.
  ASSERT_TRUE(client->Fetch(" C25744 "));
  auto again = client->Fetch("C25744");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Code, "C25744");
  EXPECT_EQ(server.Count(), 1);
}

TEST_F(EasyEDATest, ServiceFailuresAndWhatTheyLookLike) {
  struct Case {
    const char* name;
    std::string code;
    // Without a fault the fake server gives its ordinary answer.
    std::optional<Fault> fault;
    const char* want;
    bool notFound;  // the service answered that it has nothing for the code
  };
  // A well-formed refusal, success false, counts as not found even when it carries its own
  // message. A malformed reply or a 429 says nothing about the part, so it must not.
  std::vector<Case> cases = {
      {"blank code", "  ", std::nullopt, "easyeda: no part code", false},
      {"unknown part", "C404", std::nullopt, "easyeda: no data for C404", true},
      {"refused with message", "C405",
       Fault::Reply(200, R"({"success":false,"code":1,"message":"part hidden"})", "application/json"), "easyeda: part hidden",
       true},
      {"not an envelope", "C406", Fault::Reply(200, R"({"success":"yes"})", "application/json"), "easyeda: decode: ", false},
      {"result not a package", "C407", Fault::Reply(200, R"({"success":true,"result":[1]})", "application/json"),
       "easyeda: decode package: ", false},
      {"rate limited", "C408", Fault::Reply(429, fakevendor::kHTMLBody), "server replied 429 with", false},
  };
  for (auto& c : cases) {
    // The fault is tied to this case's code, so it cannot affect the other cases.
    if (c.fault) server.AddFault(c.fault->On(c.code));
    auto fp = client->Fetch(c.code);
    ASSERT_FALSE(fp) << c.name;
    EXPECT_THAT(fp.error().Message(), testing::StartsWith(c.want)) << c.name;
    EXPECT_EQ(base::IsNotFound(fp.error()), c.notFound) << c.name;
  }
  // A second fetch of C408 must fail in the same way, which relies on the fault still being active
  // and on the first failure not being cached.
  EXPECT_TRUE(webjson::RateLimited(client->Fetch("C408").error()));
  // No failure may leave a cache file, or a later fetch could take it for an answer. is_empty
  // throws if the folder does not exist, so the folder itself has to be there.
  EXPECT_TRUE(fs::is_empty(cache.path() + "/taldrun/easyeda"));
}

TEST_F(EasyEDATest, HostileCodesStayOnePathSegmentAndInsideTheCache) {
  REQUIRE_FIXTURES();
  // All three codes get the same valid footprint, so a fetch succeeds only if the server recovers
  // the exact code from the path.
  for (const char* code : {"../x", "C1/../../y", ".."}) server.AddEasyEDA(code, fixture("C1525"));
  for (const char* code : {"../x", "C1/../../y", ".."}) {
    auto fp = client->Fetch(code);
    ASSERT_TRUE(fp) << code << ": " << fp.error().Message();
  }
  auto log = server.Requests();
  // One request for each code shows that none was answered from another's cache entry.
  ASSERT_EQ(log.size(), 3u);
  // Dots are escaped as well as slashes, because a plain ".." segment may be resolved away before
  // the request is matched. Subject shows the code as the server decoded it.
  EXPECT_EQ(log[0].Target, "/api/products/%2E%2E%2Fx/components?version=6.4.19.5");
  EXPECT_EQ(log[0].Subject, "../x");
  EXPECT_EQ(log[1].Target, "/api/products/C1%2F%2E%2E%2F%2E%2E%2Fy/components?version=6.4.19.5");
  EXPECT_EQ(log[1].Subject, "C1/../../y");
  EXPECT_EQ(log[2].Subject, "..");
  std::vector<std::string> files;
  // Walks the whole cache folder, so a file that landed outside taldrun/easyeda would show up too.
  for (const auto& e : fs::recursive_directory_iterator(cache.path()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), cache.path()).string());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(files.begin(), files.end());
  // Each dot or slash of the code becomes one underscore: the seven between C1 and y give seven,
  // and ".." gives two. The three names stay distinct.
  EXPECT_THAT(files, testing::ElementsAre("taldrun/easyeda/C1_______y.json", "taldrun/easyeda/__.json",
                                          "taldrun/easyeda/___x.json"));
}

}  // namespace
