// The real program on boards saved by KiCad 6 and 7, copied to a temporary folder: the table lists
// their line items, and an exclusion and a rotation override saved with "w" read back from the
// file, which keeps its line ends. Vendors point at a closed local port; nothing is fetched.
#include <gtest/gtest.h>

#include <string>

#include "base/paths.hpp"
#include "e2e/app_fixture.hpp"
#include "e2e/harness.hpp"
#include "kicad/design.hpp"
#include "kicad/pcb.hpp"
#include "support/fixtures.hpp"

namespace {

class OlderBoards : public e2e::AppTest, public ::testing::WithParamInterface<const char*> {
 protected:
  testsupport::TempDir work_;
};

// The result points into `p.Components`, so it is valid only while that project lives unchanged;
// it is nullptr when no component has the reference.
const kicad::Component* find(const kicad::Project& p, const std::string& ref) {
  for (const auto& c : p.Components)
    if (c.Ref == ref) return &c;
  return nullptr;
}

// A newline at index 0 or after anything but a carriage return gives false: "a\r\nb\n" fails at
// its second newline. Text without newlines gives true.
bool lineEndsAllCRLF(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

TEST_P(OlderBoards, OpenExcludeOverrideSaveAndReadBack) {
  REQUIRE_FIXTURES();
  std::string board = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad-6-7/" + GetParam(), work_.path());
  // Read before the program starts, because the save later writes to this same path.
  const std::string original = base::ReadFile(board).value();
  auto design = kicad::Load(board);
  ASSERT_TRUE(design) << design.error().Message();
  auto before = kicad::LoadProject(board);
  ASSERT_TRUE(before);
  ASSERT_GE(design->Items.size(), 2u);
  const kicad::Item& first = design->Items[0];
  const kicad::Item& second = design->Items[1];
  ASSERT_FALSE(first.DNP || second.DNP);

  auto p = startApp({board}, 204, 40, work_.path());  // wide enough that the state column shows
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->WaitForText("Open project")) << p->ScreenText();
  p->Key("enter");
  ASSERT_TRUE(p->WaitUntil([&] { return p->Row(1).starts_with("╭─ Components · " + design->Name + " ─"); }))
      << p->ScreenText();
  ASSERT_TRUE(p->WaitForText("loaded " + design->Name + " — " + std::to_string(design->Items.size()) + " line items"))
      << p->ScreenText();
  EXPECT_TRUE(p->WaitUntil([&] { return p->Row(4).starts_with("│ ▶ " + first.ID() + " "); })) << p->ScreenText();
  // find returns npos, a huge number, when the ID is absent, so this one comparison also fails for
  // a missing item.
  EXPECT_LT(p->Row(5).find(" " + second.ID() + " "), 20u) << p->Row(5);

  // Toggle the first item's exclusion, turn the second by 90 degrees, save.
  p->Key("x");
  // Compared with the state loaded from the board, so the wait works both ways: an item that was
  // excluded must lose the text, any other must gain it.
  ASSERT_TRUE(p->WaitUntil([&] {
    return (p->Row(4).find("excluded from BOM") != std::string::npos) != first.ExcludeBOM;
  })) << p->ScreenText();
  p->Key("down");
  p->Key("O");
  p->Key("o");
  p->Key("o");
  // The three presses must add up to +90; waiting for the message makes sure the last turn has
  // been handled before the save.
  ASSERT_TRUE(p->WaitForText(second.ID() + " CPL rotation → +90°")) << p->ScreenText();
  p->Key("w");
  ASSERT_TRUE(p->WaitForText("✓ saved " + base::BaseName(board))) << p->ScreenText();

  auto after = kicad::LoadProject(board);
  ASSERT_TRUE(after) << after.error().Message();
  ASSERT_EQ(after->Components.size(), before->Components.size());
  // One line item can stand for several components, and the edit must reach each of them in the
  // file.
  for (const std::string& ref : first.Designators) {
    const kicad::Component* c = find(*after, ref);
    ASSERT_NE(c, nullptr) << ref;
    EXPECT_EQ(c->ExcludeBOM, !first.ExcludeBOM) << ref;
  }
  for (const std::string& ref : second.Designators) {
    const kicad::Component* c = find(*after, ref);
    ASSERT_NE(c, nullptr) << ref;
    EXPECT_TRUE(c->HasRotOverride) << ref;
    EXPECT_EQ(c->RotOverride, 90) << ref;
  }
  // Matching by index also checks that the save kept the component order; the size assertion above
  // keeps both lookups in range.
  for (size_t i = 0; i < after->Components.size(); ++i) {
    EXPECT_EQ(after->Components[i].Ref, before->Components[i].Ref);
    EXPECT_EQ(after->Components[i].Value, before->Components[i].Value) << after->Components[i].Ref;
    EXPECT_EQ(after->Components[i].LCSC, before->Components[i].LCSC) << after->Components[i].Ref;
  }
  std::string saved = base::ReadFile(board).value();
  // Compares two yes-or-no answers: a file wholly in CRLF must stay so, and one that was not must
  // not become so.
  EXPECT_EQ(lineEndsAllCRLF(saved), lineEndsAllCRLF(original));

  // With no edit since the last save, a second one must find nothing to write.
  p->Key("w");
  ASSERT_TRUE(p->WaitForText("already up to date")) << p->ScreenText();
  p->Key("q");
  EXPECT_EQ(p->WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(KiCad6And7, OlderBoards,
                         ::testing::Values("smartknob-view-base", "bitaxe-max-v2", "tkey-tk1", "ctf2023-badge"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest does not accept dashes in parameter names, so
                           // "bitaxe-max-v2" becomes "bitaxe_max_v2". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
