#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "design_support.hpp"
#include "kicad/bom.hpp"
#include "kicad/pcb.hpp"
#include "support/compare.hpp"
#include "support/printers.hpp"
#include "tui/components/save.hpp"
#include "tui/components/table.hpp"
#include "kicad/write.hpp"

namespace tui {
namespace {

using tuitest::press;

Model threeItems() {
  Model m = tuitest::fresh();
  m.load.field.Blur();
  Update(m, tuitest::size(124, 40));
  tuitest::loadItems(m, 3, 2);
  m.mode = modeTable;
  return m;
}

TEST(RotOverride, OCyclesQuarterTurnsAndBigOResets) {
  Model m = threeItems();
  std::vector<std::string> flashes;
  for (int i = 0; i < 5; ++i) {
    press(m, "o");
    flashes.push_back(m.flash);
  }
  EXPECT_EQ(flashes, (std::vector<std::string>{
                         "R1 CPL rotation → +0° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +90° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +180° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +270° (o cycles · O resets · w saves)",
                         "R1 CPL rotation → +0° (o cycles · O resets · w saves)",
                     }));
  EXPECT_EQ(rotCell(m, 0).Plain(), "0°");

  m.items[0].RotOverride = 45;  // a value read from the board starts the cycle again
  press(m, "o");
  EXPECT_EQ(m.items[0].RotOverride, 0);

  press(m, "O");
  EXPECT_EQ(m.flash, "R1 rotation reset to auto (save with w)");
  EXPECT_FALSE(m.items[0].HasRotOverride);
  press(m, "O");
  EXPECT_EQ(m.flash, "R1 already on auto rotation");

  m.view.clear();
  m.cursor = 0;
  m.flash.clear();
  cycleRotOverride(m);
  resetRotOverride(m);
  EXPECT_EQ(m.flash, "");
}

TEST(SaveMaps, OnlyTheCodesExclusionsAndOverridesTheUserChanged) {
  Model m = threeItems();
  m.items[0].Designators = {"R1", "R7"};
  m.items[0].Members = {{"R1"}, {"R7"}};
  m.items[2].HasRotOverride = true;  // as the board holds it
  m.items[2].RotOverride = 45;
  m.excluded[2] = true;
  markSaved(m);
  EXPECT_EQ(saveMapsOf(m).exclusions, kicad::ExclusionMap{}) << "an untouched table rewrites nothing";
  EXPECT_EQ(saveMapsOf(m).rotations, kicad::RotationMap{});

  m.items[0].HasRotOverride = true;
  m.items[0].RotOverride = 90;
  m.excluded[0] = true;
  m.items[1].DNP = true;  // its code is written, its exclusion and override are not touched
  m.items[1].HasRotOverride = true;
  m.excluded[1] = true;
  m.items[2].HasRotOverride = false;  // back to automatic rotation
  m.excluded.resize(2);               // an item without an entry counts as included
  m.items[0].LCSC = "C99";            // chosen for both footprints
  m.items[1].LCSC.clear();            // cleared: written, do-not-populate or not
  saveMaps maps = saveMapsOf(m);
  EXPECT_EQ(maps.codes, (kicad::CodeMap{{"R1", "C99"}, {"R7", "C99"}, {"R2", ""}}));
  EXPECT_EQ(maps.exclusions, (kicad::ExclusionMap{{"R1", true}, {"R7", true}, {"R3", false}}));
  EXPECT_EQ(maps.rotations, (kicad::RotationMap{{"R1", 90}, {"R7", 90}, {"R3", std::nullopt}}));
  EXPECT_EQ(unsavedItems(m), 3);

  m.items[0].LCSC = "C25744";
  m.items[1].LCSC = "C25745";
  EXPECT_EQ(saveMapsOf(m).codes, kicad::CodeMap{}) << "codes as the board holds them are not written";
  m.excluded = {false, true, true};  // the user's toggles undone: the board already says so
  m.items[0].HasRotOverride = false;
  m.items[2].HasRotOverride = true;
  EXPECT_EQ(saveMapsOf(m).exclusions, kicad::ExclusionMap{});
  EXPECT_EQ(saveMapsOf(m).rotations, kicad::RotationMap{});
  EXPECT_EQ(unsavedItems(m), 0);
  m.items[1].LCSC = "C1";  // a new code is unsaved, do-not-populate or not
  EXPECT_EQ(unsavedItems(m), 1);
}

TEST(SaveKeys, DoNotPopulateItemsAreKeptAsTheBoardHasThem) {
  Model m = threeItems();
  m.items[0].DNP = true;
  m.excluded[0] = true;
  markSaved(m);
  for (const char* k : {"x", "o", "O"}) {
    press(m, k);
    EXPECT_EQ(m.flash, "R1: do-not-populate parts are kept as the board has them") << k;
  }
  EXPECT_TRUE(m.isExcluded(0));
  EXPECT_FALSE(m.items[0].HasRotOverride);
  EXPECT_EQ(unsavedItems(m), 0);
}

TEST(SaveDone, MessagesForChangesNoChangesAndFailures) {
  Model m = threeItems();
  auto done = [](const kicad::WriteResult& res, Err err) {
    savedMsg msg;
    msg.path = "/b/demo.kicad_pcb";
    msg.res = res;
    msg.err = std::move(err);
    return msg;
  };
  kicad::WriteResult counts;
  counts.CodesUpdated = 1, counts.CodesInserted = 2, counts.Excluded = 3, counts.RotSet = 1, counts.RotCleared = 1;
  Update(m, done(counts, std::nullopt));
  EXPECT_EQ(m.flash, "✓ saved demo.kicad_pcb — 3 code, 3 exclude, 2 rotation changes");
  Update(m, done({}, std::nullopt));
  EXPECT_EQ(m.flash, "✓ demo.kicad_pcb already up to date");
  EXPECT_EQ(m.err, "");
  Update(m, done({}, base::Error("open /b/demo.kicad_pcb: no such file or directory")));
  EXPECT_EQ(m.err, "write failed: open /b/demo.kicad_pcb: no such file or directory");
  EXPECT_FALSE(m.loading);
  Update(m, done({}, std::nullopt));
  EXPECT_EQ(m.err, "") << "a save that worked takes the old failure off the bar";
}

TEST(SaveBoard, TheBoardHoldsExactlyTheChangesAndASecondSaveIsUpToDate) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "m17-hmi");
  auto before = kicad::LoadProject(board);
  ASSERT_TRUE(before) << before.error().Message();

  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  ASSERT_EQ(m.items[0].Designators, (std::vector<std::string>{"C1", "C16"}));
  ASSERT_EQ(m.items[1].Designators, (std::vector<std::string>{"C2"}));
  press(m, "x");  // exclude C1 and C16
  press(m, "down");
  press(m, "o");
  press(m, "o");                 // C2 placed at +90°
  m.items[1].LCSC = "C1525";     // as an assignment would
  press(m, "w");
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(m.flash, "✓ saved Module17-HMI.kicad_pcb — 1 code, 2 exclude, 1 rotation changes");

  auto after = kicad::LoadProject(board);
  ASSERT_TRUE(after) << after.error().Message();
  ASSERT_EQ(after->Components.size(), before->Components.size());
  for (size_t i = 0; i < after->Components.size(); ++i) {
    const kicad::Component& was = before->Components[i];
    const kicad::Component& now = after->Components[i];
    ASSERT_EQ(now.Ref, was.Ref);
    bool excludedNow = now.Ref == "C1" || now.Ref == "C16";
    EXPECT_EQ(now.ExcludeBOM, was.ExcludeBOM || excludedNow) << now.Ref;
    EXPECT_EQ(now.LCSC, now.Ref == "C2" ? "C1525" : was.LCSC) << now.Ref;
    EXPECT_EQ(now.HasRotOverride, now.Ref == "C2") << now.Ref;
    if (now.Ref == "C2") {
      EXPECT_EQ(now.RotOverride, 90);
    }
    EXPECT_EQ(now.Value, was.Value);
    EXPECT_EQ(now.X, was.X);
  }

  press(m, "w");
  EXPECT_EQ(m.flash, "✓ Module17-HMI.kicad_pcb already up to date");

  // A design loaded again starts from what the file holds.
  tuitest::open(m, board);
  EXPECT_TRUE(m.isExcluded(0));
  EXPECT_TRUE(m.items[1].HasRotOverride);
  EXPECT_EQ(rotCell(m, 1).Plain(), "90°");
}

// An untouched "w" on a real board changes nothing the designer chose: the only edits it may make
// fill empty part-code slots with the code of their line item.
class UntouchedSave : public ::testing::TestWithParam<std::string> {};

TEST_P(UntouchedSave, LeavesTheBoardAsItWasApartFromEmptyCodeSlots) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = testsupport::CopyProject(GetParam(), dir.path());
  std::string original = base::ReadFile(board).value();
  auto before = kicad::LoadProject(board);
  ASSERT_TRUE(before) << before.error().Message();

  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  EXPECT_EQ(unsavedItems(m), 0);
  press(m, "w");
  EXPECT_EQ(m.err, "");
  auto after = kicad::LoadProject(board);
  ASSERT_TRUE(after) << after.error().Message();
  ASSERT_EQ(after->Components.size(), before->Components.size());
  bool emptySlots = false;
  for (size_t i = 0; i < after->Components.size(); ++i) {
    const kicad::Component &was = before->Components[i], &now = after->Components[i];
    ASSERT_EQ(now.Key(), was.Key());
    EXPECT_EQ(now.ExcludeBOM, was.ExcludeBOM) << now.Ref;
    EXPECT_EQ(now.ExcludePos, was.ExcludePos) << now.Ref;
    EXPECT_EQ(now.DNP, was.DNP) << now.Ref;
    EXPECT_EQ(now.HasRotOverride, was.HasRotOverride) << now.Ref;
    EXPECT_EQ(now.RotOverride, was.RotOverride) << now.Ref;
    if (was.LCSC.empty()) {
      emptySlots = emptySlots || !now.LCSC.empty();
    } else {
      EXPECT_EQ(now.LCSC, was.LCSC) << now.Ref << ": a code on the board is never replaced";
    }
  }
  if (emptySlots) {
    EXPECT_TRUE(m.flash.ends_with(" code, 0 exclude, 0 rotation changes")) << m.flash;
  } else {
    EXPECT_EQ(m.flash, "✓ " + base::BaseName(board) + " already up to date");
    ASSERT_TRUE(testsupport::SameText(original, base::ReadFile(board).value()));
  }
}

INSTANTIATE_TEST_SUITE_P(Real, UntouchedSave, ::testing::ValuesIn(testsupport::KicadProjects()),
                         [](const auto& info) { return testsupport::CaseName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(UntouchedSave);

// KiCad gives mounting holes and logos the designator "REF**": three footprints, two line items.
std::string repeatedDesignators() {
  auto fp = [](const std::string& id, const std::string& value, double x) {
    return "\t(footprint \"" + id + "\" (layer \"F.Cu\")\n\t\t(at " + std::to_string(x) +
           " 10)\n\t\t(property \"Reference\" \"REF**\")\n\t\t(property \"Value\" \"" + value +
           "\")\n\t\t(attr exclude_from_pos_files exclude_from_bom)\n\t)\n";
  };
  return "(kicad_pcb (version 20240108) (generator \"pcbnew\")\n" + fp("MountingHole:MountingHole_3.2mm_M3", "MountingHole", 1) +
         fp("Symbol:OSHW-Logo_5.7x6mm", "LOGO", 2) + fp("MountingHole:MountingHole_3.2mm_M3", "MountingHole", 3) + ")\n";
}

TEST(SaveBoard, RepeatedDesignatorsAreEditedOnlyAsTheirOwnLineItemSays) {
  testsupport::TempDir dir;
  std::string board = dir.write("holes.kicad_pcb", repeatedDesignators());
  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  ASSERT_EQ(m.items.size(), 2u);
  int logo = m.items[0].Value == "LOGO" ? 0 : 1;
  m.cursor = logo;
  press(m, "x");  // the logo goes on the order
  press(m, "w");
  EXPECT_EQ(m.flash, "✓ saved holes.kicad_pcb — 0 code, 1 exclude, 0 rotation changes");
  auto after = kicad::LoadProject(board);
  ASSERT_TRUE(after) << after.error().Message();
  for (const kicad::Component& c : after->Components)
    EXPECT_EQ(c.ExcludeBOM, c.Value != "LOGO") << c.Value << " " << c.Nth;

  m.cursor = 1 - logo;
  press(m, "x");  // now the holes too: not lost as "already up to date"
  press(m, "w");
  EXPECT_EQ(m.flash, "✓ saved holes.kicad_pcb — 0 code, 2 exclude, 0 rotation changes");
}

TEST(SaveBoard, AReadOnlyBoardIsRefusedAndLeftAsItWas) {
  testsupport::TempDir dir;
  std::string board = dir.write("holes.kicad_pcb", repeatedDesignators());
  ASSERT_EQ(::chmod(board.c_str(), 0444), 0);
  Model m = tuitest::opened(board);
  press(m, "x");
  press(m, "w");
  EXPECT_EQ(m.err, "write failed: board is read-only");
  ASSERT_TRUE(testsupport::SameText(repeatedDesignators(), base::ReadFile(board).value()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(SaveBoard, AFailedWriteIsReportedAndStartsNothingElse) {
  Model m = threeItems();
  testsupport::TempDir dir;
  m.pcbPath = dir.file("gone.kicad_pcb");
  press(m, "w");
  EXPECT_TRUE(m.err.starts_with("write failed: ")) << m.err;
  EXPECT_FALSE(m.loading);
}

namespace reannotation {

// Two footprints of the board that another program could swap the designators of: one footprint
// name, different values, identities of their own, each alone in its line item.
struct pair {
  std::string a, b;  // designators at load
};
pair swappable(const Model& m) {
  for (const kicad::Item& x : m.items)
    for (const kicad::Item& y : m.items)
      if (&x != &y && x.Members.size() == 1 && y.Members.size() == 1 && x.Footprint == y.Footprint &&
          x.Value != y.Value && x.Members[0].Identified() && y.Members[0].Identified() && !x.DNP && !y.DNP)
        return {x.Designators[0], y.Designators[0]};
  return {};
}

// The board file with the designators `a` and `b` swapped, as a re-annotation writes it.
void swapDesignators(const std::string& board, std::string a, std::string b) {
  std::string text = base::ReadFile(board).value();
  auto prop = [](const std::string& ref) { return "(property \"Reference\" \"" + ref + "\""; };
  size_t pa = text.find(prop(a)), pb = text.find(prop(b));
  ASSERT_NE(pa, std::string::npos);
  ASSERT_NE(pb, std::string::npos);
  if (pa > pb) std::swap(pa, pb), std::swap(a, b);
  text.replace(pb, prop(b).size(), prop(a));  // the later one first: the earlier offset stays valid
  text.replace(pa, prop(a).size(), prop(b));
  ASSERT_TRUE(kicad::WriteFileAtomic(board, text));
}

int itemOf(const Model& m, const std::string& ref) {
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    for (const std::string& d : m.items[i].Designators)
      if (d == ref) return i;
  return -1;
}

std::string codeOn(const std::string& board, const std::string& ref) {
  auto p = kicad::LoadProject(board);
  EXPECT_TRUE(p) << p.error().Message();
  for (const kicad::Component& c : p->Components)
    if (c.Ref == ref) return c.LCSC;
  ADD_FAILURE() << ref << " not on the board";
  return "";
}

}  // namespace reannotation

// Another program swaps two designators while the board is open with an unsaved code: "w" says
// what moved and asks; "y" puts the code on the footprint it was chosen for, under its new name.
TEST(SaveBoard, AReannotatedBoardGetsEachCodeOnItsFootprintAfterAsking) {
  REQUIRE_FIXTURES();
  using namespace reannotation;
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "m17-hmi");
  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  auto [a, b] = swappable(m);
  if (a.empty()) GTEST_SKIP() << "no two single footprints of one kind";
  std::string codeOfB = codeOn(board, b);
  m.items[itemOf(m, a)].LCSC = "C424242";  // as an assignment would
  swapDesignators(board, a, b);

  press(m, "w");
  ASSERT_TRUE(m.saveReview.open) << m.err << m.flash;
  EXPECT_EQ(m.saveReview.drift.size(), 1u);
  EXPECT_EQ(m.saveReview.drift[0].Text(), a + " is now " + b);
  text::Block screen = View(m);
  std::string all;
  for (const text::Line& l : screen) all += l.Plain() + "\n";
  EXPECT_NE(all.find(a + " is now " + b), std::string::npos) << all;
  press(m, "esc");
  EXPECT_FALSE(m.saveReview.open);
  EXPECT_EQ(m.flash, "save cancelled — nothing was written");
  EXPECT_EQ(codeOn(board, b), codeOfB) << "nothing written before the answer";

  press(m, "w");
  ASSERT_TRUE(m.saveReview.open);
  press(m, "y");
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(codeOn(board, b), "C424242") << "the footprint the code was chosen for is now " << b;
  EXPECT_EQ(codeOn(board, a), codeOfB) << "the other footprint keeps its own";
  // The board was read again: the table follows the new designators, and nothing is unsaved.
  EXPECT_EQ(m.items[itemOf(m, b)].LCSC, "C424242");
  EXPECT_EQ(unsavedItems(m), 0);
  press(m, "w");
  EXPECT_EQ(m.flash, "✓ Module17-HMI.kicad_pcb already up to date");
}

// Two programs on one board: the second save keeps what the first wrote, and when both chose a
// code for the same footprint the second asks before replacing the first's.
TEST(SaveBoard, TwoProgramsOnOneBoardNeverUndoEachOther) {
  REQUIRE_FIXTURES();
  using namespace reannotation;
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "m17-hmi");
  Model first = tuitest::opened(board), second = tuitest::opened(board);
  auto [a, b] = swappable(first);
  if (a.empty()) GTEST_SKIP() << "no two single footprints of one kind";

  first.items[itemOf(first, a)].LCSC = "C111111";
  press(first, "w");
  ASSERT_EQ(first.err, "");
  second.items[itemOf(second, b)].LCSC = "C222222";
  press(second, "w");
  EXPECT_FALSE(second.saveReview.open) << "nothing the second save writes was touched by the first";
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(codeOn(board, a), "C111111") << "the first program's code stays";
  EXPECT_EQ(codeOn(board, b), "C222222");
  EXPECT_EQ(second.items[itemOf(second, a)].LCSC, "C111111") << "the second program read the board again";

  first.items[itemOf(first, b)].LCSC = "C333333";  // first still believes b holds its old code
  press(first, "w");
  ASSERT_TRUE(first.saveReview.open);
  ASSERT_EQ(first.saveReview.drift.size(), 1u);
  EXPECT_EQ(first.saveReview.drift[0].What, kicad::Drift::Kind::CodeChanged);
  press(first, "esc");
  EXPECT_EQ(codeOn(board, b), "C222222");
}

// "c" asks for the code to go: "w" removes it from the board, and undo brings it back to be saved
// again. A line item whose footprints disagree (one coded, one not) is written only when its code
// is chosen: an unrelated change saves nothing more.
TEST(SaveBoard, AClearedCodeGoesAndCodesNobodyChoseStayUnwritten) {
  REQUIRE_FIXTURES();
  using reannotation::codeOn;
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "kaseta");
  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  int at = -1;
  for (int i = 0; i < static_cast<int>(m.items.size()) && at < 0; ++i)
    if (m.items[i].Designators.size() >= 2 && !m.items[i].LCSC.empty() && !m.items[i].DNP) at = i;
  ASSERT_GE(at, 0);
  const std::string first = m.items[at].Designators[0], second = m.items[at].Designators[1];
  const std::string code = m.items[at].LCSC;
  ASSERT_EQ(codeOn(board, second), code);
  for (int k = 0; k < at; ++k) press(m, "down");

  press(m, "c");
  press(m, "w");
  EXPECT_EQ(m.err, "");
  EXPECT_NE(m.flash.find(base::Sprintf(", %d codes removed", static_cast<int>(m.items[at].Designators.size()))),
            std::string::npos)
      << m.flash;
  EXPECT_EQ(codeOn(board, first), "");
  EXPECT_EQ(codeOn(board, second), "");
  press(m, "u");
  EXPECT_EQ(m.items[at].LCSC, code);
  press(m, "w");
  EXPECT_EQ(codeOn(board, first), code);
  EXPECT_EQ(codeOn(board, second), code);

  // The second footprint loses its code on the board, the first keeps it: the line item reads
  // the first one's code.
  ASSERT_TRUE(kicad::WriteBack(board, {{second, ""}}, {}, {}));
  tuitest::open(m, board);
  ASSERT_EQ(m.items[at].LCSC, code);
  press(m, "x");
  press(m, "w");
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(codeOn(board, second), "") << "nobody chose a code for " << second;
}

// A KiCad 8 board that an earlier version wrote bare properties into: they are named on opening,
// "H" marks them, leaving asks, and "w" rewrites them as hidden fields with their values.
TEST(SaveBoard, BarePropertiesOfAnEarlierVersionAreRewrittenHiddenWhenAsked) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "m17-hmi");
  std::string text = base::ReadFile(board).value();
  // The bare code repeats the footprint's own, so the line items are as they were.
  std::smatch code;
  ASSERT_TRUE(std::regex_search(text, code, std::regex(R"re(\(property "LCSC Part #" "(C[0-9]+)")re")));
  std::string own = code[1];
  size_t first = text.find("\n\t\t(path ", static_cast<size_t>(code.position(0)));
  size_t second = text.find("\n\t\t(path ", first + 1);
  ASSERT_NE(second, std::string::npos);
  text.insert(second, "\n\t\t(property \"taldrun_rot\" \"90\")");
  text.insert(first, "\n\t\t(property \"LCSC\" \"" + own + "\")");
  ASSERT_TRUE(kicad::WriteFileAtomic(board, text));

  Model m = tuitest::opened(board);
  ASSERT_EQ(m.err, "");
  EXPECT_EQ(m.bareOnBoard, 2);
  EXPECT_NE(m.flash.find("2 codes written by an older taldrun show on KiCad's fab layer: H hides them"),
            std::string::npos)
      << m.flash;
  press(m, "H");
  EXPECT_TRUE(m.hideBare);
  press(m, "q");
  EXPECT_EQ(m.pending, leaveQuit) << "leaving asks while the rewrite is unsaved";
  press(m, "esc");
  press(m, "w");
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(m.flash, "✓ saved Module17-HMI.kicad_pcb — 0 code, 0 exclude, 0 rotation changes, 2 codes hidden");
  EXPECT_EQ(m.bareOnBoard, 0);
  EXPECT_FALSE(m.hideBare);

  std::string after = base::ReadFile(board).value();
  EXPECT_EQ(after.find("(property \"LCSC\" \"" + own + "\")"), std::string::npos);
  EXPECT_NE(after.find("(property \"LCSC\" \"" + own + "\"\n"), std::string::npos);
  EXPECT_NE(after.find("(property \"taldrun_rot\" \"90\"\n"), std::string::npos);
  tuitest::open(m, board);
  EXPECT_EQ(m.bareOnBoard, 0);
  EXPECT_EQ(m.flash.find("H hides them"), std::string::npos);
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

TEST(SaveCsv, CodesOfACsvDesignGoToANewCsvBesideItAndQuittingAsksFirst) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  tuitest::copyProject(dir, "m17-hmi");
  std::string bom = dir.path() + "/production/bom.csv";
  auto original = base::ReadFile(bom);
  ASSERT_TRUE(original);
  Model m = tuitest::opened(bom);
  ASSERT_EQ(m.err, "");
  ASSERT_FALSE(m.fromBoard());
  m.items[1].LCSC = "C1525";  // as an assignment would

  Cmd quit = Update(m, tuitest::typed("q"));
  EXPECT_FALSE(quit.Quits());
  EXPECT_NE(m.flash.find("w writes the bom with codes beside the csv"), std::string::npos) << m.flash;

  press(m, "w");
  EXPECT_EQ(m.err, "");
  EXPECT_EQ(m.flash, "✓ wrote the bom with its codes to bom-with-codes.csv");
  auto written = base::ReadFile(dir.path() + "/production/bom-with-codes.csv");
  ASSERT_TRUE(written);
  auto rows = kicad::ImportBOM(dir.path() + "/production/bom-with-codes.csv");
  ASSERT_TRUE(rows) << rows.error().Message();
  ASSERT_EQ(rows->size(), m.items.size());
  for (size_t i = 0; i < rows->size(); ++i) {
    EXPECT_EQ((*rows)[i].Designators, m.items[i].Designators) << i;
    EXPECT_EQ((*rows)[i].LCSC, m.items[i].LCSC) << i;
  }
  EXPECT_EQ(*base::ReadFile(bom), *original);  // the designer's csv as it was
  EXPECT_TRUE(Update(m, tuitest::typed("q")).Quits());  // nothing left unwritten
}

TEST(SaveCsv, ALinkInTheWayOfTheNewCsvDoesNotGetTheOriginalReplaced) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  tuitest::copyProject(dir, "m17-hmi");
  std::string bom = dir.path() + "/production/bom.csv";
  auto original = base::ReadFile(bom);
  ASSERT_TRUE(original);
  std::filesystem::create_symlink(bom, dir.path() + "/production/bom-with-codes.csv");
  Model m = tuitest::opened(bom);
  ASSERT_EQ(m.err, "");
  m.items[0].LCSC = "C25804";
  press(m, "w");
  EXPECT_EQ(m.err, "write failed: bom-with-codes.csv is the original bom; nothing written");
  EXPECT_EQ(*base::ReadFile(bom), *original);
}

}  // namespace
}  // namespace tui
