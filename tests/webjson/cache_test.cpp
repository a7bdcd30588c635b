// The disk cache: file names that stay inside the folder, freshness by age, whole-file replacement.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/paths.hpp"
#include "fakevendor/harness.hpp"
#include "webjson/client.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Anything outside the allowed set turns into one underscore per byte, not per character: "ü" is
// two bytes in UTF-8 and gives "__", and the seven bytes "/../../" give seven underscores. Letter
// case is kept. The mapping is not reversible, so "a/b c" and "a_b_c" share a file.
TEST(CacheFileName, KeepsLettersDigitsDashAndUnderscoreOnly) {
  struct Case {
    const char* key;
    const char* file;
  };
  for (auto c : std::vector<Case>{{"C1525", "C1525.json"},
                                  {"c1525", "c1525.json"},
                                  {"a/b c", "a_b_c.json"},
                                  {"../x", "___x.json"},
                                  {"C1/../../y", "C1_______y.json"},
                                  {"-_-", "-_-.json"},
                                  {"ü", "__.json"},
                                  {"", ".json"}})
    EXPECT_EQ(webjson::CacheFileName(c.key), c.file) << c.key;
}

class CacheTest : public ::testing::Test {
 protected:
  // Member order matters: the folder must exist before the variable points at it, and the variable
  // must be set before webjson::New, which makes the cache folder as it constructs the client.
  testsupport::TempDir root;
  fakevendor::ScopedEnv env{"XDG_CACHE_HOME", root.path()};
  std::shared_ptr<webjson::Client> web = webjson::New("jlcpcb", "");
  std::string dir = root.path() + "/taldrun/jlcpcb";
};

TEST_F(CacheTest, FolderIsMadeAtOnceAndNamedAfterTheSource) {
  EXPECT_EQ(web->CacheDir(), dir);
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(CacheTest, FoldersArePrivateAndOnesMadeReadableBeforeAreClosed) {
  // The mask drops the file type bits of st_mode, leaving only the permissions to compare.
  auto mode = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(root.path() + "/taldrun"), 0700u);
  EXPECT_EQ(mode(dir), 0700u);
  ::chmod((root.path() + "/taldrun").c_str(), 0755);
  // The parent exists already, so this adds only the lcsc folder. Both are then opened to 0755,
  // and constructing the client has to close the shared parent as well as its own folder.
  fs::create_directories(root.path() + "/taldrun/lcsc");
  ::chmod((root.path() + "/taldrun/lcsc").c_str(), 0755);
  auto lcsc = webjson::New("lcsc", "");
  EXPECT_EQ(lcsc->CacheDir(), root.path() + "/taldrun/lcsc");
  EXPECT_EQ(mode(root.path() + "/taldrun"), 0700u);
  EXPECT_EQ(mode(root.path() + "/taldrun/lcsc"), 0700u);
}

TEST_F(CacheTest, PutThenGetReturnsTheExactBytesFresh) {
  // The space after the closing brace would be lost if the cache parsed and rewrote the JSON.
  web->CachePut("C1525", R"({"componentCode": "C1525"} )");
  auto e = web->CacheGet("C1525");
  EXPECT_TRUE(e.OK);
  EXPECT_TRUE(e.Fresh);
  EXPECT_EQ(e.Bytes, R"({"componentCode": "C1525"} )");
  struct stat st {};
  ASSERT_EQ(stat((dir + "/C1525.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "what a user looked up is theirs alone";

  web->CachePut("C1525", "{}");
  EXPECT_EQ(web->CacheGet("C1525").Bytes, "{}");
}

TEST_F(CacheTest, EntryOlderThanTheWindowIsStaleButStillThere) {
  web->CachePut("C1", "{}");
  // 23 and 25 hours lie either side of the default 24-hour window.
  fakevendor::Age(dir + "/C1.json", 23h);
  EXPECT_TRUE(web->CacheGet("C1").Fresh) << "younger than the day's window";
  fakevendor::Age(dir + "/C1.json", 25h);
  auto e = web->CacheGet("C1");
  EXPECT_TRUE(e.OK);
  EXPECT_FALSE(e.Fresh);
  // Freshness is worked out at read time: the same file, still 25 hours old, is fresh again under
  // a 720-hour window without being rewritten.
  web->SetCacheTTL(std::chrono::hours(24 * 30));
  EXPECT_TRUE(web->CacheGet("C1").Fresh);
}

TEST_F(CacheTest, MissingAndEmptyEntries) {
  EXPECT_FALSE(web->CacheGet("C404").OK);
  web->CachePut("C2", "");
  EXPECT_FALSE(web->CacheGet("C2").OK);
  // A failed read alone could hide a file left on disk, so the folder is checked too.
  EXPECT_FALSE(fs::exists(dir + "/C2.json"));
}

TEST_F(CacheTest, HostileKeysStayInsideTheFolder) {
  for (const char* key : {"../x", "C1/../../y", "/etc/passwd", "..", "."}) web->CachePut(key, "{}");
  std::vector<std::string> inRoot;
  // The walk starts at the temporary root, above the cache folder, so a key that climbed out by a
  // level or two would show up here under its relative path.
  for (const auto& e : fs::recursive_directory_iterator(root.path()))
    if (e.is_regular_file()) inRoot.push_back(fs::relative(e.path(), root.path()).string());
  std::sort(inRoot.begin(), inRoot.end());
  // ElementsAre compares in order, hence the sort. By byte value "C" comes before "_", and "."
  // before "_" before "e".
  EXPECT_THAT(inRoot, testing::ElementsAre("taldrun/jlcpcb/C1_______y.json", "taldrun/jlcpcb/_.json",
                                           "taldrun/jlcpcb/__.json", "taldrun/jlcpcb/___x.json",
                                           "taldrun/jlcpcb/_etc_passwd.json"));
  EXPECT_TRUE(web->CacheGet("../x").OK);
}

}  // namespace
