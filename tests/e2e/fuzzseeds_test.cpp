// The fuzz runner's seeds: every fuzz target is named with the kind of input it reads, and gets
// real inputs of that kind only (a reply decoder fed boards never gets past the JSON syntax).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "base/paths.hpp"
#include "e2e/piped.hpp"
#include "support/fixtures.hpp"

namespace {

namespace fs = std::filesystem;

struct Seed {
  std::string name;
  std::string text;
};

// The seeds scripts/fuzz-seeds gives `target`, or a failure with what the script said.
std::vector<Seed> seedsOf(const std::string& target, const testsupport::TempDir& dir) {
  std::string corpus = dir.file(target);
  e2e::Options run;
  run.Argv = {testsupport::SourceDir() + "/scripts/fuzz-seeds", target, corpus};
  e2e::Piped p = e2e::RunPiped(run);
  EXPECT_EQ(p.status, 0) << target << ": " << p.err;
  std::vector<Seed> out;
  if (!fs::is_directory(corpus)) return out;
  for (const auto& e : fs::directory_iterator(corpus))
    out.push_back({e.path().filename().string(), base::ReadFile(e.path().string()).value_or("")});
  return out;
}

bool startsWith(const Seed& s, std::string_view head) { return std::string_view(s.text).starts_with(head); }

// A recorded reply of `vendor`: JSON, and one of that vendor's recorded files.
std::function<bool(const Seed&)> replyOf(const std::string& vendor) {
  return [vendor](const Seed& s) {
    return nlohmann::json::accept(s.text) &&
           fs::exists(testsupport::FixturesDir() + "/vendor/" + vendor + "/" + s.name);
  };
}

TEST(FuzzSeeds, EveryTargetGetsItsOwnKindOfInput) {
  REQUIRE_FIXTURES();
  const std::map<std::string, std::function<bool(const Seed&)>> kinds = {
      {"fuzz_kicad_pcb", [](const Seed& s) { return startsWith(s, "(kicad_pcb"); }},
      {"fuzz_kicad_sch", [](const Seed& s) { return startsWith(s, "(kicad_sch"); }},
      {"fuzz_kicad_sexp", [](const Seed& s) { return startsWith(s, "(kicad_pcb") || startsWith(s, "(kicad_sch"); }},
      {"fuzz_kicad_csv", [](const Seed& s) { return s.name.ends_with(".csv"); }},
      {"fuzz_lcsc_reply", replyOf("lcsc")},
      {"fuzz_jlcpcb_reply", replyOf("jlcpcb")},
      {"fuzz_easyeda_reply", replyOf("easyeda")},
      {"fuzz_easyeda_pad", [](const Seed& s) { return startsWith(s, "PAD~") && s.text.find('\n') == std::string::npos; }},
  };
  testsupport::TempDir dir;
  int targets = 0;
  for (const auto& e : fs::directory_iterator(testsupport::SourceDir() + "/fuzz")) {
    std::string name = e.path().stem().string();
    if (!name.starts_with("fuzz_") || e.path().extension() != ".cpp") continue;
    ++targets;
    auto kind = kinds.find(name);
    ASSERT_NE(kind, kinds.end()) << name << " is a fuzz target this test does not know the input of";
    std::vector<Seed> seeds = seedsOf(name, dir);
    EXPECT_FALSE(seeds.empty()) << name;
    for (const Seed& s : seeds) EXPECT_TRUE(kind->second(s)) << name << " seeded with " << s.name;
  }
  EXPECT_EQ(targets, static_cast<int>(kinds.size()));
}

TEST(FuzzSeeds, ATargetNamedNowhereIsAnError) {
  testsupport::TempDir dir;
  e2e::Options run;
  run.Argv = {testsupport::SourceDir() + "/scripts/fuzz-seeds", "fuzz_nothing_known", dir.file("corpus")};
  e2e::Piped p = e2e::RunPiped(run);
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "fuzz-seeds: no seeds are named for fuzz_nothing_known; add its kind of input here\n");
}

}  // namespace
