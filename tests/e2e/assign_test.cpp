// Finding and assigning parts in the real program, against the fake vendor serving the generated
// catalog with latency, on a copy of a real board: prefill of the codes the board carries, the
// search screen (debounced typing, filters, source switch, scrolling, assignment), automatic
// assignment of the rest, and the new codes written into the board and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "fakevendor/catalog.hpp"
#include "kicad/design.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSearchPath = "/ftps/wm/product/query/list";

class Assign : public e2e::AppTest {
 protected:
  std::string copyProject(const std::string& project) {
    return testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/" + project, work_.path());
  }
  static int rowOf(const e2e::Program& p, const std::string& ref) {
    for (int y = 4; y < p.RowCount() - 3; ++y)
      if (p.Row(y).substr(0, 24).find(" " + ref + " ") != std::string::npos) return y;
    return -1;
  }
  static const fakevendor::CatalogPart* catalogPart(const std::string& code) {
    for (const auto& c : fakevendor::Catalog())
      if (c.Code == code) return &c;
    return nullptr;
  }
  static std::string grouped(long long n) {
    std::string s = std::to_string(n), out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (i && (s.size() - i) % 3 == 0) out += ',';
      out += s[i];
    }
    return out;
  }
  testsupport::TempDir work_;
};

TEST_F(Assign, SearchAssignAutoAssignAndWriteBack) {
  REQUIRE_FIXTURES();
  fakevendor::Server& vendor = serveCatalog(40ms);
  std::string board = copyProject("m17-hmi");
  auto design = kicad::Load(board);
  ASSERT_TRUE(design) << design.error().Message();
  auto p = startApp({board}, 204, 44, work_.path());
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("Components · Module17-HMI")) << p->ScreenText();

  // Prefill: a coded line item shows the catalog's stock for its code.
  const kicad::Item* coded = nullptr;
  const kicad::Item* target = nullptr;
  int targetIndex = 0;
  for (size_t i = 0; i < design->Items.size(); ++i) {
    const kicad::Item& it = design->Items[i];
    const fakevendor::CatalogPart* c = it.LCSC.empty() ? nullptr : catalogPart(it.LCSC);
    if (!coded && c && c->Stock > 1000) coded = &it;
    if (!target && it.LCSC.empty() && it.Value == "10k" && it.Footprint.find("0603") != std::string::npos) {
      target = &it;
      targetIndex = static_cast<int>(i);
    }
  }
  ASSERT_TRUE(coded && target);
  std::string stock = grouped(catalogPart(coded->LCSC)->Stock);
  ASSERT_TRUE(p->WaitUntil([&] {
    int y = rowOf(*p, coded->ID());
    return y > 0 && p->Row(y).find(stock) != std::string::npos;
  })) << coded->ID() << " " << stock << "\n" << p->ScreenText();

  // enter on the line item opens the search with its query and filters.
  for (int i = 0; i < targetIndex; ++i) p->Key("down");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Contains("▶ " + target->ID() + " "); })) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText("assign " + target->ID())) << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("of ")) << p->ScreenText();
  EXPECT_TRUE(p->Contains("› 10kΩ"));
  EXPECT_TRUE(p->Contains(" 0603 ") && p->Contains(" resistance "));

  // Three quick keys make one search.
  int before = vendor.Count(kSearchPath);
  p->Type(" 1%");
  ASSERT_TRUE(p->WaitUntil([&] { return vendor.Count(kSearchPath) == before + 1; }, 15s));
  p->Pump(600ms);
  EXPECT_EQ(vendor.Count(kSearchPath), before + 1);
  // Look-ups of codes go on in the background, so the search need not be the last request.
  auto requests = vendor.Requests();
  auto search = std::find_if(requests.rbegin(), requests.rend(),
                             [](const fakevendor::Request& r) { return r.Path.starts_with(kSearchPath); });
  ASSERT_NE(search, requests.rend());
  EXPECT_EQ(search->Subject, "10kΩ 1%");

  // Filters and the source switch; the library column appears for JLCPCB.
  p->Key("tab");
  ASSERT_TRUE(p->WaitForText("[in-stock]")) << p->ScreenText();
  p->Key("s");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("[in-stock]"); })) << p->ScreenText();
  p->Key("o");
  ASSERT_TRUE(p->WaitForText("LIBRARY")) << p->ScreenText();
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(7).find("▶ ") != std::string::npos; })) << p->ScreenText();
  p->Key("down");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(8).find("▶ ") != std::string::npos; })) << p->ScreenText();
  std::string picked = p->Row(8).substr(p->Row(8).find("▶ ") + std::string("▶ ").size(), 9);
  picked = picked.substr(0, picked.find(' '));
  p->Key("enter");
  ASSERT_TRUE(p->WaitForText(target->ID() + " ← " + picked)) << p->ScreenText();
  int y = rowOf(*p, target->ID());
  ASSERT_GT(y, 0);
  EXPECT_NE(p->Row(y).find(picked), std::string::npos) << p->Row(y);

  // "a" gives every unassigned line item it can a part and counts them.
  p->Key("a");
  ASSERT_TRUE(p->WaitForText("Auto-assigned ", 60s)) << p->ScreenText();
  std::string status = p->ScreenText();
  size_t at = status.find("Auto-assigned ");
  int n = std::stoi(status.substr(at + 14));
  EXPECT_GT(n, 0);
  // The run's review is over the table; "y" accepts it.
  ASSERT_TRUE(p->WaitForText("Auto-assign review")) << p->ScreenText();
  p->Key("y");
  ASSERT_TRUE(p->WaitUntil([&] { return !p->Contains("Auto-assign review"); })) << p->ScreenText();

  // "w" writes every new code into the board.
  p->Key("w");
  ASSERT_TRUE(p->WaitForText("✓ saved ")) << p->ScreenText();
  auto after = kicad::Load(board);
  ASSERT_TRUE(after) << after.error().Message();
  int newCodes = 0;
  for (size_t i = 0; i < after->Items.size(); ++i) {
    const kicad::Item& it = after->Items[i];
    for (const kicad::Item& was : design->Items)
      if (was.Designators == it.Designators && was.LCSC.empty() && !it.LCSC.empty()) ++newCodes;
    if (it.Designators == target->Designators) {
      EXPECT_EQ(it.LCSC, picked);
    }
  }
  EXPECT_EQ(newCodes, n + 1);
  p->Key("q");
  EXPECT_EQ(p->WaitExit(), 0);
}

}  // namespace
