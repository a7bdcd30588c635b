// The rule table against the vendor's pads: every recorded vendor footprint is paired with the
// board footprints of the same package on the real boards, top and bottom side, and with the
// footprints that carry its own code. For each pairing the rotation the vendor's pads call for is
// compared with the table's; a part confirms its table row when its pads agree on every placement,
// and contradicts it when they agree on none. The agreement is printed row by row, so a change of
// the table can be read against the evidence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "easyeda/easyeda.hpp"
#include "export/rotation.hpp"
#include "kicad/padalign.hpp"
#include "kicad/pcb.hpp"
#include "kicad/seating.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"
#include "support/vendorparts.hpp"

namespace exporter {
namespace {

// How one vendor part's pads meet one table row on one side of the board.
struct Tally {
  int agree = 0, disagree = 0;
  std::string example;
};

// Everything the pairings showed, by table row ("no row" for packages the table leaves alone),
// then by part code and side.
struct Study {
  std::map<std::string, std::map<std::string, std::map<std::string, Tally>>> rows;
  std::set<std::string> unpaired;  // parts with no board footprint of their package

  // The parts whose pads agree with the row on every placement, and those that agree on none.
  std::pair<std::set<std::string>, std::set<std::string>> verdicts(const std::string& row) const {
    std::set<std::string> confirm, contradict;
    auto it = rows.find(row);
    if (it == rows.end()) return {};
    for (const auto& [code, sides] : it->second) {
      int agree = 0, disagree = 0;
      for (const auto& [side, t] : sides) agree += t.agree, disagree += t.disagree;
      if (disagree == 0) confirm.insert(code);
      if (agree == 0) contradict.insert(code);
    }
    return {confirm, contradict};
  }
};

std::string rowName(std::string_view footprint) {
  auto rule = rotationRule(footprint);
  return rule ? base::Sprintf("%s → %g", std::string(rule->pattern), rule->offset) : std::string("no row → 0");
}

Study study() {
  Study s;
  std::vector<kicad::Component> boards = boardFootprints();
  for (const VendorPart& part : recordedParts()) {
    bool paired = false;
    for (const kicad::Component& c : boards) {
      if (c.LCSC != part.code && packageKey(c.Footprint) != packageKey(part.title)) continue;
      bool bottom = c.Layer == "bottom";
      auto pads = PadRotation(kicad::LibraryLands(c.Lands, bottom), part.lands, bottom, c.Rot);
      if (!pads) continue;
      paired = true;
      double rule = correctRotation(c.Footprint, c.FootprintLib, bottom, c.Rot);
      Tally& t = s.rows[rowName(c.Footprint)][part.code][c.Layer];
      (std::abs(*pads - rule) < 1e-6 ? t.agree : t.disagree)++;
      if (t.example.empty())
        t.example = base::Sprintf("%s %s@%g: pads %g, table %g", c.Footprint, c.Ref, c.Rot, *pads, rule);
    }
    if (!paired) s.unpaired.insert(part.code + " " + part.title);
  }
  return s;
}

std::string join(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : ", ") + x;
  return out.empty() ? "—" : out;
}

void print(const Study& s) {
  std::cout << "| table row | part | side | pads agree | pads disagree | e.g. |\n|---|---|---|---|---|---|\n";
  for (const auto& [row, parts] : s.rows)
    for (const auto& [code, sides] : parts)
      for (const auto& [side, t] : sides)
        std::cout << base::Sprintf("| %s | %s | %s | %d | %d | %s |\n", row, code, side, t.agree, t.disagree, t.example);
  std::cout << "\n| table row | confirmed by | contradicted by |\n|---|---|---|\n";
  for (const auto& [row, parts] : s.rows) {
    auto [confirm, contradict] = s.verdicts(row);
    std::cout << base::Sprintf("| %s | %s | %s |\n", row, join(confirm), join(contradict));
  }
  std::cout << "\nno board footprint of their package: " << join(s.unpaired) << "\n";
}

TEST(PadRotation, TheTableHoldsAgainstTheVendorsPads) {
  REQUIRE_FIXTURES();
  Study s = study();
  print(s);
  ASSERT_FALSE(s.rows.empty());
  // A row that the pads of two parts contradict and none confirm is wrong.
  for (const auto& [row, parts] : s.rows) {
    auto [confirm, contradict] = s.verdicts(row);
    EXPECT_FALSE(contradict.size() >= 2 && confirm.empty()) << row << " is contradicted by " << join(contradict);
  }
  // The diodes' cathode sits on the same side in the board's and the vendor's footprints, top and
  // bottom; SOT-23 is drawn a half turn apart, as its row says, on both sides too.
  const std::string sod = rowName("D_SOD-123");
  EXPECT_EQ(s.verdicts(sod).first, (std::set<std::string>{"C2828420", "C57759", "C8598"}));
  EXPECT_GT(s.rows[sod]["C57759"]["bottom"].agree, 0);
  const std::string sot23 = rowName("SOT-23");
  for (const char* code : {"C8545", "C9972"}) {
    EXPECT_TRUE(s.verdicts(sot23).first.contains(code)) << code;
    EXPECT_GT(s.rows[sot23][code]["bottom"].agree, 0) << code;
  }
  // The parts carrying a recorded code: the RP2040 sits the vendor's way round.
  const std::string none = rowName("QFN-56-1EP_7x7mm_P0.4mm_EP3.2x3.2mm");
  EXPECT_TRUE(s.verdicts(none).first.contains("C2040"));
  // Where a vendor draws one package two ways, the pads of one part confirm the row and the
  // other's contradict it: no rule by name can serve both.
  EXPECT_TRUE(s.verdicts(rowName("SOIC-8_3.9x4.9mm_P1.27mm")).first.contains("C12084"));
  EXPECT_TRUE(s.verdicts(rowName("SOIC-8_3.9x4.9mm_P1.27mm")).second.contains("C163255"));
  EXPECT_TRUE(s.verdicts(sot23).first.contains("C82173"));
  EXPECT_TRUE(s.verdicts(sot23).second.contains("C42422128"));
}

// Parts of one package drawn a turn apart from each other: the table's rotation for that family
// can only be a guess, and the program must say so; parts drawn alike leave their row trusted.
TEST(PadRotation, FamiliesDrawnTwoWaysAreGuesses) {
  REQUIRE_FIXTURES();
  std::map<std::string, std::vector<VendorPart>> byPackage;
  for (VendorPart& p : recordedParts()) byPackage[packageKey(p.title)].push_back(std::move(p));
  std::cout << "| package | parts | turned apart |\n|---|---|---|\n";
  int varying = 0, alike = 0;
  for (const auto& [key, parts] : byPackage) {
    if (parts.size() < 2) continue;
    std::set<std::string> codes;
    bool apart = false;
    for (const VendorPart& p : parts) {
      codes.insert(p.code);
      apart = apart || kicad::PadAlign(parts.front().lands, p.lands) != 0;
    }
    std::cout << base::Sprintf("| %s | %s | %s |\n", key, join(codes), apart ? "yes" : "no");
    for (const VendorPart& p : parts) {
      EXPECT_EQ(RotationGuessed(p.title, "Package_SO"), apart) << key << " " << p.code;
      EXPECT_EQ(RotationGuessed(p.title, "EasyEDA"), false) << "a vendor library footprint is the vendor's own";
    }
    (apart ? varying : alike)++;
  }
  EXPECT_EQ(varying, 3);  // SOT-23-6, SOIC-8, TSSOP-14
  EXPECT_GE(alike, 3);    // SOT-23-3, SOD-123, R0402 at least
  // The board footprints of those families are flagged by their own names too, and SOT-23-5,
  // which a designer's real order placed without the family's half turn.
  for (const char* name :
       {"SOT-23-6", "SOIC-8_3.9x4.9mm_P1.27mm", "TSSOP-16_4.4x5mm_P0.65mm", "SOT-363_SC-70-6", "SOT-23-5"})
    EXPECT_TRUE(RotationGuessed(name, "Package_SO")) << name;
  for (const char* name : {"SOT-23", "D_SOD-123", "MSOP-8_3x3mm_P0.65mm", "SOIC-16_3.9x9.9mm_P1.27mm"})
    EXPECT_FALSE(RotationGuessed(name, "Package_SO")) << name;
}

}  // namespace
}  // namespace exporter
