// The category list: keywords, the sweep's bound, and the stored file's life cycle against the fake shop.
#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/paths.hpp"
#include "fakevendor/harness.hpp"
#include "lcsc/provider.hpp"
#include "support/printers.hpp"
#include "taxonomy/taxonomy.hpp"

namespace {

using taxonomy::Cat;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

TEST(Keyword, StripsGroupsSuffixesAndMountingWords) {
  struct Case {
    const char* in;
    const char* want;
  };
  for (auto c : std::vector<Case>{{"Multilayer Ceramic Capacitors MLCC - SMD/SMT", "Multilayer Ceramic Capacitors MLCC"},
                                  {"SMD Inductors (Coils)", "Inductors"},
                                  {" (Coils) ", "(Coils)"},
                                  {"Chip Resistor - Surface Mount", "Chip Resistor"},
                                  {"- Leading dash", "- Leading dash"},
                                  {"Microcontrollers (MCU/MPU/SOC)", "Microcontrollers"},
                                  {"  Crystals   and  Oscillators ", "Crystals and Oscillators"},
                                  {"SMD", "SMD"}})
    EXPECT_EQ(taxonomy::Keyword(c.in), c.want) << c.in;
}

TEST(Cats, FromPartsTrimsFillsParentAndSorts) {
  auto mk = [](std::string cat, std::string parent) {
    part::Part p;
    p.Category = std::move(cat);
    p.ParentCat = std::move(parent);
    return p;
  };
  auto cats = taxonomy::FromParts({mk("Chip Resistor - Surface Mount", ""), mk(" Zener ", " Diodes "),
                                   mk("", "Diodes"), mk("Zener", "Diodes"), mk("Chip Resistor - Surface Mount", " ")});
  EXPECT_THAT(cats, testing::ElementsAre(Cat{"Diodes", "Zener"}, Cat{"other", "Chip Resistor - Surface Mount"}));
}

TEST(Time, FileTimestampsRoundTrip) {
  auto now = Clock::now();
  auto back = taxonomy::parseTime(taxonomy::formatTime(now));
  ASSERT_TRUE(back);
  EXPECT_LT(std::chrono::abs(*back - now), 1us);
  EXPECT_EQ(taxonomy::parseTime("2024-03-01T10:00:00.5+02:00"), taxonomy::parseTime("2024-03-01T08:00:00.5Z"));
  EXPECT_FALSE(taxonomy::parseTime("2024-03-01 10:00:00"));
  EXPECT_FALSE(taxonomy::parseTime("yesterday"));
}

// A catalog that answers instantly from memory and counts how many searches run at once.
class CountingCatalog : public part::Provider {
 public:
  part::Caps Caps() const override { return {}; }
  base::Result<part::Part> Detail(const std::string&) override { return base::Fail("no detail"); }
  std::string ID() const override { return "counting"; }
  std::string Label() const override { return "Counting"; }
  part::ReadyState Ready() const override { return {}; }
  base::Result<part::Part> Refresh(const std::string&) override { return base::Fail("no detail"); }
  base::Result<part::Result> Search(const part::Query& q) override {
    int now = ++running;
    for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(20ms);
    --running;
    std::lock_guard lock(mu);
    keywords.push_back(q.Keyword);
    EXPECT_EQ(q.Size, 100);
    if (failing.count(q.Keyword)) return base::Fail("lcsc: too many requests (code 429)");
    part::Result r;
    part::Part p;
    p.Category = "Leaf of " + q.Keyword;
    p.ParentCat = parents ? "Parent of " + q.Keyword : "";  // no parent: filed under "other"
    r.Items.push_back(p);
    return r;
  }
  std::atomic<int> running{0}, peak{0};
  std::mutex mu;
  std::vector<std::string> keywords;
  std::set<std::string> failing;  // keywords answered with an error
  bool parents = false;
};

TEST(Sweep, RunsAtMostSixSearchesAtOnceAndNeverSearchesOther) {
  CountingCatalog cat;
  auto cats = taxonomy::Harvest(cat);
  ASSERT_TRUE(cats);
  EXPECT_TRUE(cats->Complete);
  EXPECT_EQ(cats->Cats.size(), taxonomy::kSeeds.size());
  EXPECT_LE(cat.peak.load(), taxonomy::kSweepWidth);
  EXPECT_GE(cat.peak.load(), 2);  // and they did run side by side
  EXPECT_EQ(cat.keywords.size(), taxonomy::kSeeds.size());  // "other" is no keyword for a second sweep
}

// A sweep with failed searches may lack whole categories; the harvest says so, wherever the
// failures fell, and only a sweep in which nothing at all answered is an error.
TEST(Sweep, FailedSearchesMakeTheHarvestPartial) {
  struct Case {
    const char* name;
    std::set<std::string> failing;
    bool complete;
    size_t cats;  // each answered search adds one pair; each seed reveals one parent to sweep
  };
  for (const Case& c : std::vector<Case>{{"every search answered", {}, true, 40},
                                         {"a seed failed", {"resistor"}, false, 38},
                                         {"a parent's sweep failed", {"Parent of led"}, false, 39}}) {
    CountingCatalog cat;
    cat.parents = true;
    cat.failing = c.failing;
    auto got = taxonomy::Harvest(cat);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->Complete, c.complete) << c.name;
    EXPECT_EQ(got->Cats.size(), c.cats) << c.name;
  }
  CountingCatalog down;
  down.failing.insert(taxonomy::kSeeds.begin(), taxonomy::kSeeds.end());
  auto none = taxonomy::sweep(down, taxonomy::kSeeds);
  ASSERT_FALSE(none);
  EXPECT_THAT(none.error().Message(), testing::HasSubstr("429"));
}

TEST(Load, NoSourceNoList) {
  auto cats = taxonomy::Load(nullptr);
  ASSERT_TRUE(cats);
  EXPECT_TRUE(cats->empty());
}

class StoredListTest : public fakevendor::VendorTest {
 protected:
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    source = lcsc::NewProvider(lcsc::Client(webjson::New("lcsc", ""), server.URL()));
  }
  // A stored list written `age` ago.
  void store(std::chrono::hours age, const std::vector<Cat>& cats) {
    nlohmann::json doc{{"fetched", taxonomy::formatTime(Clock::now() - age)}, {"cats", nlohmann::json::array()}};
    for (const Cat& c : cats) doc["cats"].push_back({{"parent", c.Parent}, {"leaf", c.Leaf}});
    cache.write("taldrun/taxonomy/lcsc.json", doc.dump());
  }
  std::shared_ptr<part::Provider> source;
  const std::vector<Cat> old = {{"Old parent", "Old leaf"}};
};

TEST_F(StoredListTest, RecentFileIsUsedAsItIs) {
  store(6 * 24h, old);
  auto cats = taxonomy::Load(source.get());
  ASSERT_TRUE(cats);
  EXPECT_EQ(*cats, old);
  EXPECT_EQ(server.Count(), 0);
}

TEST_F(StoredListTest, WeekOldFileIsHarvestedAgainAndKeepsTheOldPairs) {
  REQUIRE_FIXTURES();
  store(7 * 24h, old);
  auto cats = taxonomy::Load(source.get());
  ASSERT_TRUE(cats) << cats.error().Message();
  EXPECT_THAT(*cats, testing::IsSupersetOf({Cat{"Old parent", "Old leaf"}, Cat{"Capacitors", "Ceramic Capacitors"},
                                            Cat{"Embedded Processors & Controllers", "Microcontrollers (MCU/MPU/SOC)"}}));
  EXPECT_TRUE(std::is_sorted(cats->begin(), cats->end(), [](const Cat& a, const Cat& b) {
    return a.Parent != b.Parent ? a.Parent < b.Parent : a.Leaf < b.Leaf;
  }));
  // Seeds first, then each parent found once.
  auto log = server.Requests();
  EXPECT_EQ(log.size(), taxonomy::kSeeds.size() + 2);
  auto stored = taxonomy::read("lcsc");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Cats, *cats);
  EXPECT_LT(stored->Age, 1h);
}

TEST_F(StoredListTest, OldFileBeatsADownNetwork) {
  store(10 * 24h, old);
  server.Stop();
  auto cats = taxonomy::Load(source.get());
  ASSERT_TRUE(cats) << cats.error().Message();
  EXPECT_EQ(*cats, old);
}

TEST_F(StoredListTest, NoFileAndADownNetworkIsTheFirstSearchError) {
  server.AddFault(fakevendor::Fault::Reply(429, fakevendor::kHTMLBody));
  auto cats = taxonomy::Load(source.get());
  ASSERT_FALSE(cats);
  EXPECT_TRUE(webjson::RateLimited(cats.error()));
  EXPECT_FALSE(taxonomy::read("lcsc"));
}

// A rate-limited search in the sweep must not leave a list that passes for complete for a week:
// the list is kept and used, and the next use sweeps again until a sweep answers in full.
TEST_F(StoredListTest, PartialSweepIsUsedButNeverStandsAsFresh) {
  REQUIRE_FIXTURES();
  server.AddFault(fakevendor::Fault::Reply(429, fakevendor::kHTMLBody).On("microcontroller"));
  auto partial = taxonomy::Load(source.get());
  ASSERT_TRUE(partial) << partial.error().Message();
  EXPECT_FALSE(partial->empty());
  auto stored = taxonomy::read("lcsc");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->Partial);
  EXPECT_LT(stored->Age, 1h);

  // New categories met while browsing are added without making the list pass for complete.
  part::Part seen;
  seen.Category = "Seen while browsing";
  taxonomy::Add("lcsc", {seen});
  EXPECT_TRUE(taxonomy::read("lcsc")->Partial);

  server.ClearFaults();
  int before = server.Count();
  auto full = taxonomy::Load(source.get());
  ASSERT_TRUE(full) << full.error().Message();
  EXPECT_GT(server.Count(), before);  // swept again though the file is minutes old
  EXPECT_THAT(*full, testing::IsSupersetOf(*partial));
  EXPECT_THAT(*full, testing::Contains(Cat{"Embedded Processors & Controllers", "Microcontrollers (MCU/MPU/SOC)"}));
  EXPECT_THAT(*full, testing::Contains(Cat{"other", "Seen while browsing"}));
  stored = taxonomy::read("lcsc");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->Partial);

  before = server.Count();
  EXPECT_EQ(taxonomy::Load(source.get()).value(), *full);
  EXPECT_EQ(server.Count(), before);  // a complete list is fresh
}

TEST_F(StoredListTest, AddWritesOnlyWhatIsNew) {
  part::Part known;
  known.Category = "Old leaf";
  known.ParentCat = "Old parent";
  part::Part fresh;
  fresh.Category = "New leaf";

  EXPECT_TRUE(taxonomy::Add("lcsc", {part::Part{}}).empty());
  EXPECT_EQ(taxonomy::Add("lcsc", {fresh}), (std::vector<Cat>{{"other", "New leaf"}}));
  EXPECT_FALSE(taxonomy::read("lcsc"));  // only a harvest makes the file

  store(2 * 24h, old);
  EXPECT_EQ(taxonomy::Add("lcsc", {known}), old);
  EXPECT_GT(taxonomy::read("lcsc")->Age, 24h);  // nothing new: not rewritten
  auto merged = taxonomy::Add("lcsc", {known, fresh});
  EXPECT_EQ(merged, (std::vector<Cat>{{"Old parent", "Old leaf"}, {"other", "New leaf"}}));
  auto stored = taxonomy::read("lcsc");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Cats, merged);
  EXPECT_LT(stored->Age, 1h);
}

}  // namespace
