// The settings file and the choice of catalog source at start-up.
#include <gmock/gmock.h>

#include "config/config.hpp"
#include "fakevendor/harness.hpp"
#include "source/source.hpp"

namespace {

// Points the configuration and cache folders at temporary ones, so no test reads or changes the
// user's own. The order of the members matters: each folder has to exist before the ScopedEnv that
// takes its path, and it is destroyed after it.
class SettingsTest : public ::testing::Test {
 protected:
  testsupport::TempDir home;
  fakevendor::ScopedEnv configEnv{"XDG_CONFIG_HOME", home.path()};
  testsupport::TempDir cacheRoot;
  fakevendor::ScopedEnv cacheEnv{"XDG_CACHE_HOME", cacheRoot.path()};
  void settings(const std::string& text) { home.write("taldrun/config.json", text); }
};

TEST_F(SettingsTest, FileLivesInTheConfigurationFolder) {
  EXPECT_EQ(config::Dir(), home.path() + "/taldrun");
  EXPECT_EQ(config::Path(), home.path() + "/taldrun/config.json");
}

TEST_F(SettingsTest, KeysAreReadAndUnknownOnesIgnored) {
  settings(R"({"default_source":"jlcpcb","keys":{"a":"1"},"theme":"dark",
              "lcsc_url":" http://127.0.0.1:8080/ ","jlcpcb_url":"https://mirror.example/jlc","easyeda_url":"ftp://x"})");
  // The web address loses its outer spaces and its trailing slash, so that a path can be appended
  // to it directly.
  config::Config c = config::Load();
  EXPECT_EQ(c.DefaultSource, "jlcpcb");
  EXPECT_THAT(c.Keys, testing::ElementsAre(testing::Pair("a", "1")));
  EXPECT_EQ(c.LCSCURL, "http://127.0.0.1:8080");
  EXPECT_EQ(c.JLCPCBURL, "https://mirror.example/jlc");
  EXPECT_EQ(c.EasyEDAURL, "");  // only web addresses are accepted
}

TEST_F(SettingsTest, InterfacePathsAreReadAsPaths) {
  struct Case {
    const char* name;
    std::string member;  // the "jlcpcb_path" member, or none
    // No value and the empty text differ: nullopt keeps the catalog's own path, while "" is the
    // root, which is what "/" becomes once its trailing slash is dropped.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"absent: the catalog's own", "", std::nullopt},
      {"null: the catalog's own", R"(,"jlcpcb_path":null)", std::nullopt},
      {"trimmed, trailing slashes dropped", R"(,"jlcpcb_path":" /api/v2// ")", "/api/v2"},
      {"the root", R"(,"jlcpcb_path":"/")", ""},
      {"not a path", R"(,"jlcpcb_path":"api/v2")", std::nullopt},
      {"with a query", R"(,"jlcpcb_path":"/api?x=1")", std::nullopt},
  };
  for (const Case& c : cases) {
    // The member brings its own leading comma, so an empty one still leaves valid JSON. lcsc_path
    // is checked each time to show that a rejected jlcpcb_path costs only itself.
    settings(R"({"lcsc_path":"/ftps/wm2")" + c.member + "}");
    config::Config cfg = config::Load();
    EXPECT_EQ(cfg.JLCPCBPath, c.want) << c.name;
    EXPECT_EQ(cfg.LCSCPath, "/ftps/wm2") << c.name;
  }
  settings(R"({"jlcpcb_path":2,"default_source":"jlcpcb"})");
  EXPECT_EQ(config::Load().DefaultSource, "lcsc") << "a path of another type makes the file unusable";
}

TEST_F(SettingsTest, UnusableFilesMeanTheDefaults) {
  // One value of the wrong type, such as a number among the keys, discards the whole file. An
  // empty default_source also falls back to lcsc.
  for (const char* text : {"", "not json", R"({"default_source":""})", R"({"default_source":7})",
                           R"({"keys":{"a":1}})", "[]", "null"}) {
    settings(text);
    config::Config c = config::Load();
    EXPECT_EQ(c.DefaultSource, "lcsc") << text;
    EXPECT_TRUE(c.Keys.empty()) << text;
    EXPECT_EQ(c.LCSCURL, "") << text;
  }
  EXPECT_EQ(config::loadFrom(home.file("missing.json")).DefaultSource, "lcsc");
}

TEST_F(SettingsTest, RegistryOrderAndTheStartingSource) {
  source::Registry reg = source::New(config::Config{});
  ASSERT_EQ(reg.size(), 2u);
  EXPECT_EQ(reg[0]->ID(), "lcsc");
  EXPECT_EQ(reg[0]->Label(), "LCSC");
  EXPECT_EQ(reg[1]->ID(), "jlcpcb");
  EXPECT_EQ(reg[1]->Label(), "JLCPCB");

  config::Config none;
  config::Config jlc;
  jlc.DefaultSource = "jlcpcb";
  config::Config odd;
  odd.DefaultSource = "digikey";
  struct Case {
    const char* name;
    const config::Config* cfg;
    int index;
    const char* unknown;
  };
  // A name given at start-up is trimmed and matched without regard to case. When it is unknown,
  // the configured source is used and the name is handed back: "foo" with jlcpcb configured gives
  // index 1 and Unknown "foo". An unknown configured source falls back to index 0 and is not
  // reported.
  for (auto c : std::vector<Case>{{"JLCPCB", &none, 1, ""},
                                  {"  jlcpcb\t", &none, 1, ""},
                                  {"foo", &none, 0, "foo"},
                                  {"foo", &jlc, 1, "foo"},
                                  {"", &jlc, 1, ""},
                                  {"", &odd, 0, ""},
                                  {"lcsc", &jlc, 0, ""}}) {
    source::Choice got = source::Start(reg, *c.cfg, c.name);
    EXPECT_EQ(got.Index, c.index) << c.name;
    EXPECT_EQ(got.Unknown, c.unknown) << c.name;
  }
  EXPECT_EQ(source::Index(reg, "   "), -1);
}

TEST_F(SettingsTest, SettingsPointTheSourcesAtAnotherService) {
  REQUIRE_FIXTURES();
  fakevendor::InitCurlOnce();
  fakevendor::Server server;
  ASSERT_TRUE(server.Start());
  // Written before source::New(), which takes no configuration here and so finds the server's
  // address through the settings file.
  settings(R"({"lcsc_url":")" + server.URL() + R"(","jlcpcb_url":")" + server.URL() + R"("})");
  source::Registry reg = source::New();
  auto lcsc = reg[0]->Detail("C1525");
  auto jlc = reg[1]->Detail("C25744");
  ASSERT_TRUE(lcsc) << lcsc.error().Message();
  ASSERT_TRUE(jlc) << jlc.error().Message();
  EXPECT_EQ(lcsc->Source, "lcsc");
  EXPECT_EQ(jlc->Lib, part::Basic);
  EXPECT_EQ(server.Count(), 2);

  // A catalog that moved its interface is followed by the path settings.
  settings(R"({"lcsc_url":")" + server.URL() + R"(","lcsc_path":"/shop/api/"})");
  // A new registry is built because the first one was made from the earlier settings. The request
  // fails at the moved path; what counts is that the server saw "/shop/api" followed by the usual
  // "/product/detail".
  auto moved = source::New()[0]->Refresh("C1525");
  ASSERT_FALSE(moved);
  EXPECT_EQ(server.Requests().back().Path, "/shop/api/product/detail");
}

}  // namespace
