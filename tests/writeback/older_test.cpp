// Write-back into boards saved by KiCad 6 and 7: every change in the form those versions write,
// CR LF files kept CR LF, and what the board reader sees afterwards.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/paths.hpp"
#include "kicad/pcb.hpp"
#include "kicad/write.hpp"
#include "support/compare.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

using Props = std::vector<std::pair<std::string, std::string>>;

// A footprint the way KiCad 6 writes one: two-space indentation, bare name-value properties
// sorted by name, the designator and value in text entries. `attr` is its attribute list, if any.
std::string olderFootprint(const std::string& ref, const Props& props, const std::string& attr = "(attr smd)") {
  std::string s =
      "  (footprint \"Resistor_SMD:R_0603_1608Metric\" (layer \"F.Cu\")\n"
      "    (tedit 5F68FEEE) (tstamp 0b0b0b0b-0000-0000-0000-000000000000)\n"
      "    (at 10 20 90)\n"
      "    (descr \"Resistor SMD 0603\")\n"
      "    (tags \"resistor\")\n";
  // Properties come out in the order given, nothing is sorted here, so each caller must list them
  // in the order it expects in the file.
  for (const auto& [name, value] : props) s += "    (property \"" + name + "\" \"" + value + "\")\n";
  s += "    (path \"/0a0a0a0a-0000-0000-0000-000000000000\")\n";
  // An empty attr drops the whole line, which is how the tests describe a footprint without an
  // attribute list.
  if (!attr.empty()) s += "    " + attr + "\n";
  // The value "10k" stands only in a text entry, so a property named "Value" can be told apart
  // from it.
  s += "    (fp_text reference \"" + ref + "\" (at 0 -1.4 90) (layer \"F.SilkS\")\n"
       "      (effects (font (size 1 1) (thickness 0.15)))\n"
       "    )\n"
       "    (fp_text value \"10k\" (at 0 1.4 90) (layer \"F.Fab\"))\n"
       "    (pad \"1\" smd roundrect (at -0.8 0 90) (size 0.8 0.95) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
       "  )\n";
  return s;
}

std::string olderBoard(const std::string& footprints) {
  return "(kicad_pcb (version 20211014) (generator pcbnew)\n  (layers (0 \"F.Cu\" signal))\n" + footprints + ")\n";
}

std::string withCRLF(const std::string& lf) {
  std::string out;
  // Expects text with bare LF; a CR already before the LF would be doubled.
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Component componentOf(const std::string& path, const std::string& ref) {
  auto p = LoadProject(path);
  // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded here
  // and the code goes on to the failure below, returning an empty Component.
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().Message());
  if (p)
    for (const Component& c : p->Components)
      if (c.Ref == ref) return c;
  ADD_FAILURE() << ref << " not on the board";
  return {};
}

TEST(OlderBoards, NewPropertiesTakeTheirSortedPlace) {
  struct Case {
    const char* what;
    Props before, after;
  };
  // The order is by character code, capitals before small letters: "LCSC" falls between "DK" and
  // "Sheetfile", while "taldrun_rot" comes after "Sheetname" and "Value".
  const Case cases[] = {
      {"between others", {{"DK", "311"}, {"Sheetfile", "a.kicad_sch"}, {"Sheetname", ""}},
       {{"DK", "311"}, {"LCSC", "C25804"}, {"Sheetfile", "a.kicad_sch"}, {"Sheetname", ""}, {"taldrun_rot", "-90"}}},
      {"before the first", {{"Sheetfile", "a.kicad_sch"}},
       {{"LCSC", "C25804"}, {"Sheetfile", "a.kicad_sch"}, {"taldrun_rot", "-90"}}},
      {"no properties yet", {}, {{"LCSC", "C25804"}, {"taldrun_rot", "-90"}}},
      // A user field named "Value" is only a neighbour; the value stays the text entry's.
      {"beside a user Value", {{"DK", "311"}, {"Value", "311-3342-1-ND"}},
       {{"DK", "311"}, {"LCSC", "C25804"}, {"Value", "311-3342-1-ND"}, {"taldrun_rot", "-90"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::string path = dir.write("b.kicad_pcb", olderBoard(olderFootprint("R1", c.before)));
    // The keys are bare designators, which is enough here because R1 is the only footprint on the
    // board.
    auto res = WriteBack(path, {{"R1", "C25804"}}, {}, {{"R1", -90}});
    // A failure must end the test here, since the next line dereferences the result.
    ASSERT_TRUE(res.has_value()) << res.error().Message();
    EXPECT_EQ(*res, (WriteResult{.CodesInserted = 1, .RotSet = 1}));
    // The whole file is compared with a freshly built board, so a change to any other entry or to
    // the indentation shows up too.
    ASSERT_TRUE(testsupport::SameText(olderBoard(olderFootprint("R1", c.after)), base::ReadFile(path).value()));
    Component r1 = componentOf(path, "R1");
    EXPECT_EQ(r1.LCSC, "C25804");
    EXPECT_EQ(r1.Value, "10k");
    EXPECT_EQ(r1.RotOverride, -90);
  }
}

TEST(OlderBoards, ExistingPropertiesChangeInPlace) {
  testsupport::TempDir dir;
  // The part code already sits under a name other than "LCSC". The new code has to replace that
  // value, and no "LCSC" property may appear beside it.
  const Props before = {{"JLCPCB Part #", "C1"}, {"Sheetfile", "a.kicad_sch"}, {"taldrun_rot", "90"}};
  std::string path = dir.write("b.kicad_pcb", olderBoard(olderFootprint("R1", before) + olderFootprint("R2", before)));
  // A rotation of nullopt removes the property, while a number replaces it. R2 gets no code, so
  // its "C1" must stay.
  auto res = WriteBack(path, {{"R1", "C2"}}, {}, {{"R1", 180}, {"R2", std::nullopt}});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  // Replacing a code counts as updated, not inserted, but going from 90 to 180 counts as set, just
  // like a new rotation.
  EXPECT_EQ(*res, (WriteResult{.CodesUpdated = 1, .RotSet = 1, .RotCleared = 1}));
  std::string want =
      olderBoard(olderFootprint("R1", {{"JLCPCB Part #", "C2"}, {"Sheetfile", "a.kicad_sch"}, {"taldrun_rot", "180"}}) +
                 olderFootprint("R2", {{"JLCPCB Part #", "C1"}, {"Sheetfile", "a.kicad_sch"}}));
  ASSERT_TRUE(testsupport::SameText(want, base::ReadFile(path).value()));
}

TEST(OlderBoards, ExclusionAttributesInKiCadsOrder) {
  struct Case {
    std::string before;
    bool exclude;
    std::string after;  // "" when the list goes away
  };
  // One choice drives both exclusion words. Whichever is already present, both end up in the list,
  // exclude_from_pos_files first, after smd and board_only but before dnp. Including removes both
  // and keeps the rest.
  const Case cases[] = {
      {"(attr smd)", true, "(attr smd exclude_from_pos_files exclude_from_bom)"},
      {"(attr exclude_from_pos_files)", true, "(attr exclude_from_pos_files exclude_from_bom)"},
      {"(attr exclude_from_bom)", true, "(attr exclude_from_pos_files exclude_from_bom)"},
      {"(attr smd board_only dnp)", true, "(attr smd board_only exclude_from_pos_files exclude_from_bom dnp)"},
      {"", true, "(attr exclude_from_pos_files exclude_from_bom)"},
      {"(attr smd exclude_from_pos_files exclude_from_bom)", false, "(attr smd)"},
      {"(attr through_hole exclude_from_bom)", false, "(attr through_hole)"},
      // KiCad 6 and 7 write no attribute list when nothing is left in it.
      {"(attr exclude_from_pos_files exclude_from_bom)", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + (c.exclude ? " excluded" : " included"));
    testsupport::TempDir dir;
    const Props props = {{"Sheetfile", "a.kicad_sch"}};
    std::string path = dir.write("b.kicad_pcb", olderBoard(olderFootprint("R1", props, c.before)));
    auto res = WriteBack(path, {}, {{"R1", c.exclude}}, {});
    ASSERT_TRUE(res.has_value()) << res.error().Message();
    // The count is per footprint, not per word: one is reported whether one or two words were
    // added or removed.
    EXPECT_EQ(*res, (c.exclude ? WriteResult{.Excluded = 1} : WriteResult{.Included = 1}));
    ASSERT_TRUE(testsupport::SameText(olderBoard(olderFootprint("R1", props, c.after)), base::ReadFile(path).value()));
    EXPECT_EQ(componentOf(path, "R1").ExcludeBOM, c.exclude);
  }
}

TEST(OlderBoards, CRLFFilesKeepCRLFOnEveryLine) {
  testsupport::TempDir dir;
  const Props props = {{"Sheetfile", "a.kicad_sch"}, {"taldrun_rot", "90"}};
  // The three footprints start with different attribute lists: R1 has "(attr smd)", R2 has none
  // and R3 has only the exclusions. One write therefore has to add a list, remove a list and leave
  // one alone.
  std::string original = olderBoard(olderFootprint("R1", props) + olderFootprint("R2", props, "") +
                                    olderFootprint("R3", props, "(attr exclude_from_pos_files exclude_from_bom)"));
  std::string path = dir.write("b.kicad_pcb", withCRLF(original));
  // All kinds of edit meet in one call: R1 gains a code and loses its rotation, R2 gains a code
  // and an attribute list and turns from 90 to 45, and R3 loses both its list and its rotation.
  auto res = WriteBack(path, {{"R1", "C1"}, {"R2", "C2"}}, {{"R2", true}, {"R3", false}},
                       {{"R1", std::nullopt}, {"R2", 45}, {"R3", std::nullopt}});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  // The two cleared rotations are those of R1 and R3; the one set is R2's.
  EXPECT_EQ(*res, (WriteResult{.CodesInserted = 2, .Excluded = 1, .Included = 1, .RotSet = 1, .RotCleared = 2}));
  const Props cleared = {{"Sheetfile", "a.kicad_sch"}};
  std::string want = olderBoard(
      olderFootprint("R1", {{"LCSC", "C1"}, {"Sheetfile", "a.kicad_sch"}}) +
      olderFootprint("R2", {{"LCSC", "C2"}, {"Sheetfile", "a.kicad_sch"}, {"taldrun_rot", "45"}},
                     "(attr exclude_from_pos_files exclude_from_bom)") +
      olderFootprint("R3", cleared, ""));
  // The expected board is built with LF and converted as a whole, so the inserted lines are
  // expected to end in CR LF like the old ones.
  ASSERT_TRUE(testsupport::SameText(withCRLF(want), base::ReadFile(path).value()));
  // Loading the result again checks that the new list and code can be read from a CR LF file.
  EXPECT_TRUE(componentOf(path, "R2").ExcludeBOM);
  EXPECT_EQ(componentOf(path, "R2").LCSC, "C2");
}

}  // namespace
}  // namespace kicad
