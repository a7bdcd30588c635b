// Write-back on small boards: each edit's exact text, and what the board reader sees afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "base/paths.hpp"
#include "kicad/pcb.hpp"
#include "kicad/sexp.hpp"
#include "kicad/write.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

// Wraps footprints in the smallest board these tests need. Tests build their expected text with
// this same helper, so comparing it with readBack() checks the whole file, not just the edited
// spot. Each footprint passed in must end with its own line break, as footprint() makes it.
std::string boardText(const std::string& footprints) {
  return "(kicad_pcb (version 20240108) (generator pcbnew)\n\t(layers (0 \"F.Cu\" signal))\n" + footprints + ")\n";
}

// A property the write-back adds to footprint(): a hidden field laid out on one line like the
// footprint's others, its uuid as readBack shows it.
std::string added(const std::string& name, const std::string& value) {
  // Starts with a line break and ends without one, so the result fits the `extra` slot of
  // footprint(), which puts its own line break after it. The angle 90 in the field equals the
  // angle footprint() gives the part.
  return "\n\t\t(property \"" + name + "\" \"" + value +
         "\" (at 0 0 90) (unlocked yes) (layer \"F.Fab\") (hide yes) (uuid U) (effects (font (size 1 1) (thickness 0.15))))";
}

// A footprint with its fields on one line each, as KiCad 8 reads them; `extra` goes after the
// Value property.
std::string footprint(const std::string& ref, const std::string& extra = "", const std::string& attr = "(attr smd)") {
  // An empty `attr` drops the whole line, not just its text, which gives a footprint with no attr
  // list at all. The parentheses around the choice are needed because + binds tighter than ?:.
  return "\t(footprint \"Resistor_SMD:R_0603_1608Metric\" (layer \"F.Cu\")\n"
         "\t\t(at 10 20 90)\n"
         "\t\t(property \"Reference\" \"" + ref + "\" (at 0 -1.4 90) (layer \"F.SilkS\"))\n"
         "\t\t(property \"Value\" \"10k\" (at 0 1.4 90) (layer \"F.Fab\"))" + extra + "\n" +
         (attr.empty() ? "" : "\t\t" + attr + "\n") +
         "\t\t(pad \"1\" smd roundrect (at -0.8 0 90) (size 0.8 0.95) (layers \"F.Cu\"))\n"
         "\t)\n";
}

// The board file, with the uuids the write-back makes up shown as "U".
std::string readBack(const std::string& path) {
  // The pattern takes only 36 lower-case hex digits and hyphens inside quotes. A uuid written in
  // another form stays in the text and makes the comparison fail.
  return std::regex_replace(base::ReadFile(path).value(), std::regex(R"(\(uuid "[0-9a-f-]{36}"\))"), "(uuid U)");
}

// Loads the board from disk again, so the result is what the reader makes of the saved file, not
// something WriteBack kept in memory. The first component with the designator wins, so use it only
// where designators are unique.
Component componentOf(const std::string& path, const std::string& ref) {
  auto p = LoadProject(path);
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().Message());
  for (const Component& c : p->Components)
    if (c.Ref == ref) return c;
  // A missing designator fails the test here, and the empty component returned lets the caller's
  // remaining checks run.
  ADD_FAILURE() << ref << " not on the board";
  return {};
}

TEST(QuoteAtom, ReadsBackThroughTheParser) {
  // The hard cases are the last two: a backslash followed by a quote, and a backslash at the end,
  // which would escape the closing quote if it were not doubled.
  for (std::string s : {"", "C1234", "a \"quoted\" code", "back\\slash", "\\\"", "trailing\\"}) {
    std::string text = "(x " + quoteAtom(s) + ")";
    auto tree = parseSexp(text);
    ASSERT_TRUE(tree.has_value()) << text;
    // Arg(1) is the first value after the list's head word, here the atom behind x.
    EXPECT_EQ(tree->Root().Arg(1), s) << text;
  }
  // The five characters a"b\c become nine: the quote and the backslash each gain a backslash, and
  // a pair of quotes goes around the whole.
  EXPECT_EQ(quoteAtom("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // KiCad writes a line break inside a string as backslash-n, and a raw one is a string left open.
  EXPECT_EQ(quoteAtom("new\nline"), "\"new\\nline\"");
}

TEST(WriteBack, InsertsCodeOnItsOwnLineAfterTheLastField) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1")));
  // The three maps are part codes, exclusions and rotation overrides, each keyed by designator. An
  // empty map asks for no edits of that kind.
  auto res = WriteBack(path, {{"R1", "C25804"}}, {}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesInserted = 1}));
  EXPECT_EQ(readBack(path), boardText(footprint("R1", added("LCSC", "C25804"))));
  EXPECT_EQ(componentOf(path, "R1").LCSC, "C25804");
}

TEST(WriteBack, UpToDateBoardIsNotTouched) {
  testsupport::TempDir dir;
  std::string original = boardText(footprint("R1", "\n\t\t(property \"LCSC\" \"C1\")", "(attr smd exclude_from_bom exclude_from_pos_files)") +
                                   footprint("R2", "\n\t\t(property \"taldrun_rot\" \"90\")"));
  std::string path = dir.write("b.kicad_pcb", original);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // Each entry is a no-op for its own reason: R1 already has C1 and both exclusion words, R2 has
  // no code to clear, is not excluded and already has 90, R1 has no override to remove, and R9 is
  // not on the board.
  auto res = WriteBack(path, {{"R1", "C1"}, {"R2", ""}}, {{"R1", true}, {"R2", false}},
                       {{"R2", 90}, {"R1", std::nullopt}, {"R9", 90}});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, WriteResult{});
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // Saving by putting a new file in place of the old one would normally change the inode, even
  // with identical text, and the text comparison below would not notice.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(readBack(path), original);
}

TEST(WriteBack, ExistingPartCodePropertyIsUpdatedInPlace) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1", "\n\t\t(property \"LCSC Part #\" \"C99\" (at 0 0 0))")));
  auto res = WriteBack(path, {{"R1", "C25804"}}, {}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesUpdated = 1}));
  // Only the value changes. The property keeps its own name, "LCSC Part #", and its position, and
  // no second property named LCSC is added.
  EXPECT_EQ(readBack(path), boardText(footprint("R1", "\n\t\t(property \"LCSC Part #\" \"C25804\" (at 0 0 0))")));
}

// The reader takes the last non-empty part code; updating an earlier, empty one would not show.
TEST(WriteBack, UpdatesThePartCodeTheReaderSees) {
  testsupport::TempDir dir;
  std::string path = dir.write(
      "b.kicad_pcb", boardText(footprint("R1", "\n\t\t(property \"LCSC\" \"\")\n\t\t(property \"JLC Part\" \"C5\")")));
  auto res = WriteBack(path, {{"R1", "C7"}}, {}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesUpdated = 1}));
  // Had C7 gone into the empty LCSC property, the reader would still have taken the later C5.
  EXPECT_EQ(componentOf(path, "R1").LCSC, "C7");
}

// The user cleared a code: every part-code property the reader could take one from is emptied, in
// its own form, so the next load shows none; a footprint with no code is left alone.
TEST(WriteBack, AnEmptyCodeClearsEveryPartCodeTheReaderCouldTake) {
  testsupport::TempDir dir;
  std::string path = dir.write(
      "b.kicad_pcb", boardText(footprint("R1", "\n\t\t(property \"LCSC\" \"C1\")\n\t\t(property \"JLC Part\" \"C5\" (at 0 0 0))") +
                               footprint("R2")));
  auto res = WriteBack(path, {{"R1", ""}, {"R2", ""}}, {}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  // The count is per footprint, not per property: two properties of R1 are emptied, yet the result
  // is 1, and R2 adds nothing.
  EXPECT_EQ(*res, (WriteResult{.CodesCleared = 1}));
  EXPECT_EQ(readBack(path), boardText(footprint("R1", "\n\t\t(property \"LCSC\" \"\")\n\t\t(property \"JLC Part\" \"\" (at 0 0 0))") +
                                      footprint("R2")));
  EXPECT_EQ(componentOf(path, "R1").LCSC, "");
}

TEST(WriteBack, CodesWithQuotesAndBackslashesReadBackUnchanged) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1") + footprint("R2", "\n\t\t(property \"LCSC\" \"C1\")")));
  const std::string odd1 = "C\"12\\34\"", odd2 = "\\\\ends with backslash\\";
  auto res = WriteBack(path, {{"R1", odd1}, {"R2", odd2}}, {}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  // R1 has no code property, so its code is inserted. R2 holds C1, so its code is an update.
  EXPECT_EQ(*res, (WriteResult{.CodesUpdated = 1, .CodesInserted = 1}));
  EXPECT_EQ(componentOf(path, "R1").LCSC, odd1);
  EXPECT_EQ(componentOf(path, "R2").LCSC, odd2);
  // Written once, the same codes are up to date.
  auto again = WriteBack(path, {{"R1", odd1}, {"R2", odd2}}, {}, {});
  ASSERT_TRUE(again.has_value());
  // This holds only if the stored code is compared in its unescaped form. Compared with the
  // escaped text in the file, such codes would look changed on each run.
  EXPECT_EQ(*again, WriteResult{});
}

TEST(WriteBack, ExclusionAttributes) {
  struct Case {
    std::string name, attr;
    bool exclude;
    std::string want;  // the attr line after the write; empty: unchanged
  };
  // Missing words go at the end of the list and present ones keep their place, so the final order
  // depends on what was there before. With exclude_from_pos_files already set, exclude_from_bom
  // lands after it.
  const Case cases[] = {
      {"exclude keeps other words", "(attr smd dnp)", true, "(attr smd dnp exclude_from_bom exclude_from_pos_files)"},
      {"exclude adds only what is missing", "(attr smd exclude_from_pos_files)", true,
       "(attr smd exclude_from_pos_files exclude_from_bom)"},
      {"exclude completes a part only off the BOM", "(attr smd exclude_from_bom)", true,
       "(attr smd exclude_from_bom exclude_from_pos_files)"},
      {"include removes both", "(attr smd dnp exclude_from_bom exclude_from_pos_files)", false, "(attr smd dnp)"},
      {"include down to an empty list", "(attr exclude_from_bom)", false, "(attr)"},
      {"include without the words", "(attr smd)", false, ""},
      {"exclude when already excluded", "(attr through_hole exclude_from_pos_files exclude_from_bom)", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1", "", c.attr)));
    auto res = WriteBack(path, {}, {{"R1", c.exclude}}, {});
    ASSERT_TRUE(res.has_value()) << res.error().Message();
    WriteResult want;
    // The parentheses pick which counter to raise. It goes up by one per footprint, whether one
    // word or both change. An unchanged row leaves all counters at zero.
    if (!c.want.empty()) ++(c.exclude ? want.Excluded : want.Included);
    EXPECT_EQ(*res, want);
    EXPECT_EQ(readBack(path), boardText(footprint("R1", "", c.want.empty() ? c.attr : c.want)));
    EXPECT_EQ(componentOf(path, "R1").ExcludeBOM, c.exclude);
  }
}

TEST(WriteBack, ExcludingWithoutAttrListInsertsOneAfterTheLayer) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1", "", "")));
  // Including a part that has no attr list changes nothing, so the exclusion below still starts
  // from a footprint without one.
  EXPECT_EQ(*WriteBack(path, {}, {{"R1", false}}, {}), WriteResult{});
  auto res = WriteBack(path, {}, {{"R1", true}}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.Excluded = 1}));
  std::string want = boardText(footprint("R1", "", ""));
  std::string layer = "(layer \"F.Cu\")";
  // The first match is the footprint's own layer, since the board's table and the pad both say
  // "layers". The inserted text has no line break at its end because the one after the layer is
  // still there.
  want.insert(want.find(layer) + layer.size(), "\n\t\t(attr exclude_from_bom exclude_from_pos_files)");
  EXPECT_EQ(readBack(path), want);
}

TEST(WriteBack, RotationOverrides) {
  testsupport::TempDir dir;
  std::string bare = boardText(footprint("R1"));
  std::string path = dir.write("b.kicad_pcb", bare);

  // The three writes build on each other in the same file: insert, replace, remove. Their order
  // matters.
  auto set = WriteBack(path, {}, {}, {{"R1", -90}});
  ASSERT_TRUE(set.has_value()) << set.error().Message();
  EXPECT_EQ(*set, (WriteResult{.RotSet = 1}));
  // The angle is stored as given: -90 stays -90 and is not turned into 270.
  EXPECT_EQ(readBack(path), boardText(footprint("R1", added("taldrun_rot", "-90"))));

  auto changed = WriteBack(path, {}, {}, {{"R1", 180}});
  ASSERT_TRUE(changed.has_value());
  // Replacing an existing override counts as RotSet too, the same as adding one.
  EXPECT_EQ(*changed, (WriteResult{.RotSet = 1}));
  Component c = componentOf(path, "R1");
  EXPECT_TRUE(c.HasRotOverride);
  EXPECT_EQ(c.RotOverride, 180);

  auto cleared = WriteBack(path, {}, {}, {{"R1", std::nullopt}});
  ASSERT_TRUE(cleared.has_value());
  EXPECT_EQ(*cleared, (WriteResult{.RotCleared = 1}));
  // Removal takes the line break and indent along with the property, so the file returns to its
  // starting text with no blank line left behind.
  EXPECT_EQ(readBack(path), bare);
}

// A new code goes in right where the removed override line began.
TEST(WriteBack, InsertionNextToARemovedLine) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1", "\n\t\t(property \"taldrun_rot\" \"90\")")));
  auto res = WriteBack(path, {{"R1", "C3"}}, {}, {{"R1", std::nullopt}});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesInserted = 1, .RotCleared = 1}));
  // The removal and the insertion meet at the end of the Value property. Neither may swallow the
  // other: the new field must be whole and the old line gone.
  EXPECT_EQ(readBack(path), boardText(footprint("R1", added("LCSC", "C3"))));
}

TEST(WriteBack, NewCodeAndOverrideAfterTheSameAnchor) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1")));
  // Code and override both go in after the Value property, while the exclusion edits the attr
  // list. The checks go through the reader, so they do not depend on which of the two new fields
  // comes first.
  auto res = WriteBack(path, {{"R1", "C3"}}, {{"R1", true}}, {{"R1", 270}});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesInserted = 1, .Excluded = 1, .RotSet = 1}));
  Component c = componentOf(path, "R1");
  EXPECT_EQ(c.LCSC, "C3");
  EXPECT_TRUE(c.ExcludeBOM);
  EXPECT_EQ(c.RotOverride, 270);
}

TEST(WriteBack, FootprintsWithoutReferenceOrAnchorAreSkipped) {
  testsupport::TempDir dir;
  // An old-style footprint names its reference in a text entry, not a property.
  std::string old = "\t(module \"R_0603\" (layer \"F.Cu\") (fp_text reference \"R7\" (at 0 0)))\n";
  std::string original = boardText(old + footprint("R1"));
  std::string path = dir.write("b.kicad_pcb", original);
  auto res = WriteBack(path, {{"R7", "C1"}}, {{"R7", true}}, {{"R7", 90}});
  ASSERT_TRUE(res.has_value());
  // All three edits name R7, but the footprint has no Reference property to match, so none is
  // counted and the call still succeeds.
  EXPECT_EQ(*res, WriteResult{});
  EXPECT_EQ(readBack(path), original);
}

TEST(WriteBack, RepeatedDesignatorsAreToldApartByTheirPlaceInTheFile) {
  testsupport::TempDir dir;
  std::string original = boardText(footprint("REF**") + footprint("REF**") + footprint("REF**"));
  std::string path = dir.write("b.kicad_pcb", original);
  // The index counts from zero among footprints sharing a designator: 1 is the second REF** in the
  // file and 2 the third. The first one stays as it was.
  auto res = WriteBack(path, {{FootprintKey("REF**", 1), "C1"}}, {{FootprintKey("REF**", 2), true}}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesInserted = 1, .Excluded = 1}));
  EXPECT_EQ(readBack(path), boardText(footprint("REF**") + footprint("REF**", added("LCSC", "C1")) +
                                      footprint("REF**", "", "(attr smd exclude_from_bom exclude_from_pos_files)")));
}

TEST(WriteBack, AReadOnlyBoardIsRefused) {
  testsupport::TempDir dir;
  std::string original = boardText(footprint("R1"));
  std::string path = dir.write("b.kicad_pcb", original);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  auto res = WriteBack(path, {{"R1", "C1"}}, {}, {});
  ASSERT_FALSE(res.has_value());
  EXPECT_EQ(res.error().Message(), "board is read-only");
  EXPECT_EQ(readBack(path), original);
  // The same read-only file is accepted when no edits are asked for, so callers need not check for
  // write access before an empty save.
  EXPECT_TRUE(WriteBack(path, {}, {}, {}).has_value()) << "nothing to write is no failure";
}

TEST(WriteBack, KeepsPermissionBits) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", boardText(footprint("R1")));
  // 0604 is an unusual mode, so a newly created file is unlikely to get it by default and pass by
  // chance.
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  ASSERT_TRUE(WriteBack(path, {{"R1", "C1"}}, {}, {}).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits along with setuid, setgid and
  // sticky.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(WriteBack, ThroughASymbolicLinkTheLinkStays) {
  testsupport::TempDir dir;
  std::string real = dir.write("real.kicad_pcb", boardText(footprint("R1")));
  std::string link = dir.file("link.kicad_pcb");
  // The target is a relative name, which resolves from the link's own directory.
  ASSERT_EQ(::symlink("real.kicad_pcb", link.c_str()), 0);
  ASSERT_TRUE(WriteBack(link, {{"R1", "C1"}}, {}, {}).has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The edit must reach the file behind the link. Replacing the path itself would turn the link
  // into a regular file and leave the real board without the code.
  EXPECT_EQ(componentOf(real, "R1").LCSC, "C1");
}

TEST(Lookups, PropertiesOfAFootprint) {
  std::string text = "(footprint \"x\" (property \"REFERENCE\" \"R1\") (property \"Short\")"
                     " (property \"LCSC Part\" \"C1\") (property \"jlcpcb\" \"\") (property \"value\" \"1k\")"
                     " (property \"Reference\" \"R2\"))";
  auto tree = parseSexp(text);
  ASSERT_TRUE(tree.has_value());
  Node fp = tree->Root();
  // Names match regardless of case and the first match wins, so REFERENCE with R1 is taken over
  // the later Reference with R2.
  EXPECT_EQ(propValue(fp, "reference"), "R1");
  EXPECT_EQ(propValue(fp, "Value"), "1k");
  // A property with a name but no value reads as an empty string.
  EXPECT_EQ(propValue(fp, "short"), "");
  // The later jlcpcb property is empty, so it does not displace the one holding C1.
  EXPECT_EQ(lcscProp(fp).Arg(1), "LCSC Part");

  auto noValue = parseSexp("(footprint \"x\" (property \"Reference\" \"R1\") (property \"Reference\" \"R2\"))");
  ASSERT_TRUE(noValue.has_value());
  // With no part-code property, the node returned tests as false, which callers can check before
  // reading from it.
  EXPECT_FALSE(lcscProp(noValue->Root()));
}

}  // namespace
}  // namespace kicad
