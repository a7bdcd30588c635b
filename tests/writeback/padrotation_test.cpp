// The rotation the vendor's pads call for, against the rule table, on every placement of the real
// boards whose footprint the recorded vendor footprints cover: the parts whose own codes were
// recorded, and the parts of the same package families.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <re2/re2.h>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "easyeda/easyeda.hpp"
#include "export/rotation.hpp"
#include "kicad/pcb.hpp"
#include "support/fixtures.hpp"

namespace exporter {
namespace {

std::vector<kicad::Land> vendorLands(const std::string& code) {
  auto text = base::ReadFile(testsupport::FixturesDir() + "/vendor/easyeda/" + code + ".raweasy.json");
  if (!text) return {};
  auto fp = easyeda::parse(code, *text);
  return fp ? fp->Lands : std::vector<kicad::Land>{};
}

std::vector<std::string> allBoards() {
  std::vector<std::string> out;
  for (const char* folder : {"/kicad/", "/kicad-6-7/"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::FixturesDir() + folder, ec))
      if (e.is_directory()) out.push_back(testsupport::BoardOf(e.path().string()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Board footprint names of the package families the recorded vendor footprints show.
struct Family {
  const char* pattern;
  std::vector<std::string> codes;
};
const std::vector<Family>& families() {
  static const std::vector<Family> f = {
      {"(?i)^SOT-23(-3)?(_|$)", {"C8545", "C9972"}},
      {"(?i)^SOT-23-6", {"C82173", "C42422128"}},
      {"(?i)^SOT-363", {"C96225"}},
      {"(?i)^SOT-223", {"C6186"}},
      {"(?i)^SOIC-8_", {"C12084", "C163255"}},
      {"(?i)^TSSOP-14_", {"C60708", "C2652953"}},
      {"(?i)^MSOP-8_", {"C113367"}},
      {"(?i)^D_SOD-123$", {"C2828420", "C8598"}},
      {"(?i)^D_SOD-323", {"C57759"}},
      {"(?i)^QFN-16-1EP_3x3mm", {"C22446580"}},
      {"(?i)^TQFP-32_", {"C14877"}},
      {"(?i)^QFN-56", {"C2040"}},
      {"(?i)^[RC]_0402", {"C25744", "C1525"}},
  };
  return f;
}

struct Tally {
  int agree = 0, disagree = 0;
  std::set<std::string> examples;
};

void compare(const kicad::Component& c, const std::string& code, std::map<std::string, Tally>& out, bool& any) {
  std::vector<kicad::Land> vendor = vendorLands(code);
  if (vendor.empty() || c.Lands.empty()) return;
  bool bottom = c.Layer == "bottom";
  auto pads = padRotation(c.Lands, vendor, bottom, c.Rot);
  if (!pads) return;
  double rule = correctRotation(c.Footprint, c.FootprintLib, bottom, c.Rot);
  std::string key = base::Sprintf("%s · %s · %s", c.Footprint, code, c.Layer);
  Tally& t = out[key];
  (std::abs(*pads - rule) < 1e-6 ? t.agree : t.disagree)++;
  if (t.examples.size() < 2) t.examples.insert(base::Sprintf("%s@%.0f: pads %.0f rule %.0f", c.Ref, c.Rot, *pads, rule));
  any = true;
}

std::string table(const std::map<std::string, Tally>& rows) {
  std::string s;
  for (const auto& [key, t] : rows) {
    s += base::Sprintf("| %s | %d | %d |", key, t.agree, t.disagree);
    for (const std::string& e : t.examples) s += " " + e + ";";
    s += "\n";
  }
  return s;
}

TEST(PadRotation, AgainstTheRuleTableOnTheRealBoards) {
  REQUIRE_FIXTURES();
  std::map<std::string, Tally> ownCodes, sameFamily;
  bool anyOwn = false, anyFamily = false;
  for (const std::string& board : allBoards()) {
    auto project = kicad::LoadProject(board);
    if (!project) continue;
    for (const kicad::Component& c : project->Components) {
      if (!vendorLands(c.LCSC).empty()) compare(c, c.LCSC, ownCodes, anyOwn);
      for (const Family& f : families())
        if (RE2::PartialMatch(c.Footprint, RE2(f.pattern)))
          for (const std::string& code : f.codes) compare(c, code, sameFamily, anyFamily);
    }
  }
  std::cout << "parts with their own recorded footprint:\n" << table(ownCodes)
            << "parts of the recorded footprints' families:\n" << table(sameFamily);
  ASSERT_TRUE(anyOwn);
  ASSERT_TRUE(anyFamily);
  // The parts carrying a recorded code: the RP2040 sits the vendor's way round.
  EXPECT_EQ(ownCodes["QFN-56-1EP_7x7mm_P0.4mm_EP3.2x3.2mm · C2040 · top"].disagree, 0);
  EXPECT_GT(ownCodes["QFN-56-1EP_7x7mm_P0.4mm_EP3.2x3.2mm · C2040 · top"].agree, 0);
  auto agreement = [&](const std::string& key) {
    auto it = sameFamily.find(key);
    return it == sameFamily.end() ? std::pair{-1, -1} : std::pair{it->second.agree, it->second.disagree};
  };
  // Where the rule table was made from such footprints, the pads agree with it, on both sides of
  // the board: the sign conventions (angles clockwise on screen, rotations counter-clockwise, the
  // bottom mirrored) are the assembler's.
  EXPECT_EQ(agreement("SOT-23 · C8545 · top").second, 0);
  EXPECT_EQ(agreement("SOT-23 · C8545 · bottom").second, 0);
  EXPECT_GT(agreement("SOT-23 · C8545 · bottom").first, 0);
  EXPECT_EQ(agreement("SOT-223-3_TabPin2 · C6186 · top"), (std::pair{1, 0}));
  EXPECT_EQ(agreement("SOIC-8_3.9x4.9mm_P1.27mm · C12084 · top").second, 0);
  EXPECT_EQ(agreement("SOT-23-6 · C82173 · top").second, 0);
  // Where a vendor draws the same package another way round, no name rule can know: the pads
  // differ from the rule by the quarter or half turn between the two drawings.
  EXPECT_EQ(agreement("SOIC-8_3.9x4.9mm_P1.27mm · C163255 · top").first, 0);
  EXPECT_EQ(agreement("SOT-23-6 · C42422128 · top").first, 0);
  EXPECT_EQ(agreement("SOT-363_SC-70-6 · C96225 · top").first, 0);
  EXPECT_EQ(agreement("D_SOD-123 · C2828420 · top").first, 0);
}

}  // namespace
}  // namespace exporter
