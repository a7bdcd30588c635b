// Properties written into boards of KiCad 8 and later: the hidden-field form KiCad itself writes
// there (a bare name-value pair is shown by those versions as text on the fab layer), and the
// rewriting of bare properties an older version of the program left behind.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "base/paths.hpp"
#include "base/uuid.hpp"
#include "kicad/pcb.hpp"
#include "kicad/sexp.hpp"
#include "kicad/write.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

std::string textOf(const std::string& text, Node n) { return text.substr(n.Start(), n.End() - n.Start()); }

// A property's text with its name, value and uuid replaced by placeholders: two fields in the same
// form read the same.
std::string formOf(std::string text) {
  text = std::regex_replace(text, std::regex(R"(^\(property "(?:[^"\\]|\\.)*" "(?:[^"\\]|\\.)*")"), "(property N V");
  return std::regex_replace(text, std::regex(R"(\(uuid "[0-9a-f-]+"\))"), "(uuid U)");
}

bool hidden(Node property) {
  for (Node k : property.Children())
    if (k.Head() == "hide" && k.Arg(1) == "yes") return true;
  return false;
}

Node propertyNamed(Node footprint, std::string_view name) {
  for (Node k : footprint.Children())
    if (k.Head() == "property" && k.Arg(1) == name) return k;
  return {};
}

Node footprintWithID(Node root, std::string_view id) {
  for (Node fp : root.Children())
    if (fp.Head() == "footprint" && footprintID(fp) == id) return fp;
  return {};
}

// A hidden field KiCad wrote into a board (the fixtures are boards KiCad saved), and the footprint
// holding it: the program's own fields added to that footprint must read exactly like it.
struct KicadField {
  std::string project;  // fixture folder under kicad/
  std::string name;     // the field's name
  std::string layer;    // "F.Fab" or "B.Fab"
};

class WrittenLikeKicad : public ::testing::TestWithParam<KicadField> {};

TEST_P(WrittenLikeKicad, NewPropertiesMatchAHiddenFieldKicadWroteInTheSameFootprint) {
  REQUIRE_FIXTURES();
  const KicadField& want = GetParam();
  testsupport::TempDir dir;
  std::string path = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/" + want.project, dir.path());
  std::string before = base::ReadFile(path).value();
  auto tree = parseSexp(before);
  ASSERT_TRUE(tree.has_value());

  // The first footprint with such a field and none of the program's own.
  Node fp, field;
  for (Node f : tree->Root().Children()) {
    if (f.Head() != "footprint" || propertyNamed(f, "taldrun_rot") || propertyNamed(f, "taldrun_offset")) continue;
    Node p = propertyNamed(f, want.name);
    // One KiCad placed itself in the fab layer's default style: at the anchor, not moved or
    // restyled by the designer.
    Node at = p ? p.Child("at") : Node{};
    if (p && hidden(p) && p.Child("layer").Arg(1) == want.layer && at.Arg(1) == "0" && at.Arg(2) == "0" &&
        textOf(before, p).find("(unlocked yes)") != std::string::npos &&
        textOf(before, p).find("(size 1 1)") != std::string::npos) {
      fp = f;
      field = p;
      break;
    }
  }
  ASSERT_TRUE(fp) << "no hidden " << want.name << " field on " << want.layer << " in " << want.project;
  std::string id(footprintID(fp)), ref(footprintRef(fp)), kicadForm = formOf(textOf(before, field));
  ASSERT_FALSE(id.empty());

  auto res = WriteBack(path, {}, {}, {{FootprintKey{id, ref, 0}, 90}}, {},
                       {{FootprintKey{id, ref, 0}, Point{0.25, -0.5}}});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.RotSet = 1, .OffsetSet = 1}));

  std::string after = base::ReadFile(path).value();
  auto again = parseSexp(after);
  ASSERT_TRUE(again.has_value());
  Node written = footprintWithID(again->Root(), id);
  std::set<std::string> uuids;
  for (std::string_view name : {"taldrun_rot", "taldrun_offset"}) {
    Node p = propertyNamed(written, name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(formOf(textOf(after, p)), kicadForm) << name;
    EXPECT_TRUE(hidden(p)) << name;
    uuids.insert(std::string(p.Child("uuid").Arg(1)));
  }
  EXPECT_EQ(uuids.size(), 2u) << "each field has its own uuid";

  auto project = LoadProject(path);
  ASSERT_TRUE(project.has_value());
  for (const Component& c : project->Components) {
    if (c.ID != id) continue;
    EXPECT_TRUE(c.HasRotOverride);
    EXPECT_EQ(c.RotOverride, 90);
    EXPECT_EQ(c.BareOwnProperties, 0);
  }
}

// KiCad 8 (20240108), 9 (20241229) and 10 (20260206) boards, top and bottom where the board has a
// field KiCad wrote there.
INSTANTIATE_TEST_SUITE_P(Boards, WrittenLikeKicad,
                         ::testing::Values(KicadField{"tt-demoboard", "MANUFACTURER", "F.Fab"},
                                           KicadField{"tt-demoboard", "MANUFACTURER", "B.Fab"},
                                           KicadField{"m17-mainboard", "MPN", "F.Fab"},
                                           KicadField{"thunderscope-back-endcap", "Description", "F.Fab"},
                                           KicadField{"m17-mainboard", "Footprint", "B.Fab"},
                                           KicadField{"kaseta", "LCSC", "F.Fab"}),
                         [](const auto& info) {
                           std::string n = info.param.project + "_" + info.param.layer.substr(0, 1);
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// A KiCad 8 board in the layout KiCad 8 writes (one element a line, tabs), with one footprint
// turned by -90° and one on the bottom. `extra` goes after the Value field of R1.
std::string board8(const std::string& extra = "", const std::string& version = "20240108") {
  auto field = [](const std::string& name, const std::string& value, const std::string& layer) {
    return "\t\t(property \"" + name + "\" \"" + value + "\"\n\t\t\t(at 0 0 0)\n\t\t\t(layer \"" + layer +
           "\")\n\t\t\t(uuid \"00000000-0000-4000-8000-00000000000" + name.substr(0, 1) +
           "\")\n\t\t\t(effects\n\t\t\t\t(font\n\t\t\t\t\t(size 1 1)\n\t\t\t\t\t(thickness 0.15)\n\t\t\t\t)\n\t\t\t)\n\t\t)\n";
  };
  return "(kicad_pcb\n\t(version " + version + ")\n\t(generator \"pcbnew\")\n" +
         "\t(footprint \"Resistor_SMD:R_0603_1608Metric\"\n\t\t(layer \"F.Cu\")\n"
         "\t\t(uuid \"11111111-1111-4111-8111-111111111111\")\n\t\t(at 10 20 -90)\n" +
         field("Reference", "R1", "F.SilkS") + field("Value", "10k", "F.Fab") + extra +
         "\t\t(path \"/a\")\n\t\t(attr smd)\n\t)\n"
         "\t(footprint \"Resistor_SMD:R_0603_1608Metric\"\n\t\t(layer \"B.Cu\")\n"
         "\t\t(uuid \"22222222-2222-4222-8222-222222222222\")\n\t\t(at 30 20)\n" +
         field("Reference", "R2", "B.SilkS") + field("Value", "10k", "B.Fab") +
         "\t\t(property ki_fp_filters \"R_*\")\n\t\t(path \"/b\")\n\t\t(attr smd)\n\t)\n)\n";
}

const FootprintKey kR1{"11111111-1111-4111-8111-111111111111", "R1", 0};
const FootprintKey kR2{"22222222-2222-4222-8222-222222222222", "R2", 0};

// The form written out by hand from KiCad's board writer (PCB_IO_KICAD_SEXPR::format of a
// footprint's field: at with the text angle, unlocked when not kept upright, layer, hide, uuid,
// then the text effects) and the fab layer's default text settings (1 mm, 0.15 mm, not upright).
TEST(FieldForm, NewCodesAreHiddenFieldsAfterTheLastField) {
  testsupport::TempDir dir;
  std::string path = dir.write("b.kicad_pcb", board8());
  auto res = WriteBack(path, {{kR1, "C25804"}, {kR2, "C1"}}, {}, {});
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesInserted = 2}));
  std::string after = std::regex_replace(base::ReadFile(path).value(), std::regex(R"(\(uuid "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"\)\n\t\t\t\(effects)"), "(uuid U)\n\t\t\t(effects");
  // R1 at -90°: KiCad 8 gives the field the footprint's angle, spelled as the placement spells it.
  EXPECT_NE(after.find("\t\t\t\t)\n\t\t\t)\n\t\t)\n"
                       "\t\t(property \"LCSC\" \"C25804\"\n"
                       "\t\t\t(at 0 0 -90)\n"
                       "\t\t\t(unlocked yes)\n"
                       "\t\t\t(layer \"F.Fab\")\n"
                       "\t\t\t(hide yes)\n"
                       "\t\t\t(uuid U)\n"
                       "\t\t\t(effects\n\t\t\t\t(font\n\t\t\t\t\t(size 1 1)\n\t\t\t\t\t(thickness 0.15)\n\t\t\t\t)\n\t\t\t)\n"
                       "\t\t)\n\t\t(path \"/a\")"),
            std::string::npos)
      << after;
  // R2 on the bottom: B.Fab, mirrored, and turned a half turn; before the symbol's filters, which KiCad writes after the fields.
  EXPECT_NE(after.find("\t\t(property \"LCSC\" \"C1\"\n"
                       "\t\t\t(at 0 0 180)\n"
                       "\t\t\t(unlocked yes)\n"
                       "\t\t\t(layer \"B.Fab\")\n"
                       "\t\t\t(hide yes)\n"
                       "\t\t\t(uuid U)\n"
                       "\t\t\t(effects\n\t\t\t\t(font\n\t\t\t\t\t(size 1 1)\n\t\t\t\t\t(thickness 0.15)\n\t\t\t\t)\n"
                       "\t\t\t\t(justify mirror)\n\t\t\t)\n"
                       "\t\t)\n\t\t(property ki_fp_filters"),
            std::string::npos)
      << after;
  auto p = LoadProject(path);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->Components[0].LCSC, "C25804");
  EXPECT_EQ(p->Components[1].LCSC, "C1");
}

TEST(FieldForm, OneLineFieldsGetAOneLineField) {
  testsupport::TempDir dir;
  std::string path = dir.write(
      "b.kicad_pcb",
      "(kicad_pcb (version 20240108)\n  (footprint \"R\" (layer \"F.Cu\") (uuid \"u1\") (at 1 2 45)\n"
      "    (property \"Reference\" \"R1\" (at 0 0 45) (layer \"F.SilkS\") (uuid \"r\") (effects (font (size 1 1))))\n"
      "    (property \"Value\" \"1k\" (at 0 0 45) (layer \"F.Fab\") (uuid \"v\") (effects (font (size 1 1))))\n  )\n)\n");
  ASSERT_TRUE(WriteBack(path, {{FootprintKey{"u1", "R1", 0}, "C7"}}, {}, {}).has_value());
  std::string after = base::ReadFile(path).value();
  EXPECT_NE(after.find("(effects (font (size 1 1))))\n    (property \"LCSC\" \"C7\" (at 0 0 45) (unlocked yes) "
                       "(layer \"F.Fab\") (hide yes) (uuid \""),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("\") (effects (font (size 1 1) (thickness 0.15))))\n  )"), std::string::npos) << after;
}

TEST(FieldForm, ExistingPropertiesKeepTheirFormAndOnlyTheValueChanges) {
  testsupport::TempDir dir;
  std::string extra =
      "\t\t(property \"LCSC\" \"C1\"\n\t\t\t(at 1 2 0)\n\t\t\t(layer \"F.Fab\")\n\t\t\t(uuid \"x\")\n\t\t)\n";
  std::string path = dir.write("b.kicad_pcb", board8(extra));
  ASSERT_TRUE(WriteBack(path, {{kR1, "C2"}}, {}, {}).has_value());
  std::string want = board8(extra);
  want.replace(want.find("\"C1\""), 4, "\"C2\"");
  EXPECT_EQ(base::ReadFile(path).value(), want);
}

// What older versions wrote into boards of KiCad 8 and later, and KiCad shows on the fab layer.
TEST(BareOwnProperties, AreCountedOnlyWhereKicadShowsThem) {
  struct Case {
    std::string name, version, extra;
    int want;
  } cases[] = {
      {"code and override on KiCad 8", "20240108",
       "\t\t(property \"LCSC\" \"C1\")\n\t\t(property \"taldrun_rot\" \"90\")\n", 2},
      {"offset on KiCad 10", "20260206", "\t\t(property \"taldrun_offset\" \"0.1 0\")\n", 1},
      {"first format with fields", "20230620", "\t\t(property \"LCSC\" \"C1\")\n", 1},
      {"KiCad 7 keeps them bare and hidden", "20221018", "\t\t(property \"LCSC\" \"C1\")\n", 0},
      {"another program's bare property", "20240108", "\t\t(property \"LCSC Part\" \"C1\")\n", 0},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    auto p = LoadProject(dir.write("b.kicad_pcb", board8(c.extra, c.version)));
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->Version, std::stoi(c.version)) << c.name;
    EXPECT_EQ(p->Components[0].BareOwnProperties, c.want) << c.name;
  }
}

TEST(BareOwnProperties, HideRewritesThemAsFieldsKeepingTheirValues) {
  testsupport::TempDir dir;
  std::string path = dir.write(
      "b.kicad_pcb", board8("\t\t(property \"LCSC\" \"C1\")\n\t\t(property \"taldrun_rot\" \"90\")\n"
                            "\t\t(property \"taldrun_offset\" \"0.1 0\")\n\t\t(property \"MPN\" \"RC0603\")\n"));
  // The code changes at the same time, and the offset goes: one edit each.
  auto res = WriteBack(path, {{kR1, "C2"}}, {}, {}, {}, {{kR1, std::nullopt}}, true);
  ASSERT_TRUE(res.has_value()) << res.error().Message();
  EXPECT_EQ(*res, (WriteResult{.CodesUpdated = 1, .OffsetCleared = 1, .Hidden = 2}));
  std::string after = base::ReadFile(path).value();
  auto tree = parseSexp(after);
  ASSERT_TRUE(tree.has_value());
  Node fp = footprintWithID(tree->Root(), kR1.ID);
  for (auto [name, value] : {std::pair{"LCSC", "C2"}, std::pair{"taldrun_rot", "90"}}) {
    Node p = propertyNamed(fp, name);
    ASSERT_TRUE(p) << name;
    EXPECT_EQ(p.Arg(2), value);
    EXPECT_TRUE(hidden(p)) << name;
    EXPECT_EQ(p.Child("at").Arg(3), "-90") << name;
  }
  EXPECT_FALSE(propertyNamed(fp, "taldrun_offset"));
  EXPECT_NE(after.find("\t\t(property \"MPN\" \"RC0603\")\n"), std::string::npos) << "not the program's own";
  auto p = LoadProject(path);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->Components[0].BareOwnProperties, 0);
  EXPECT_EQ(p->Components[0].LCSC, "C2");

  // Nothing bare is left: the board is up to date.
  auto again = WriteBack(path, {}, {}, {}, {}, {}, true);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, WriteResult{});
}

TEST(BareOwnProperties, KiCad7BoardsKeepTheBareForm) {
  testsupport::TempDir dir;
  std::string text = board8("\t\t(property \"LCSC\" \"C1\")\n", "20221018");
  std::string path = dir.write("b.kicad_pcb", text);
  auto res = WriteBack(path, {}, {}, {}, {}, {}, true);
  ASSERT_TRUE(res.has_value());
  EXPECT_EQ(*res, WriteResult{});
  EXPECT_EQ(base::ReadFile(path).value(), text);
}

TEST(NewUUID, IsAFreshVersion4UUIDEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string u = base::NewUUID();
    EXPECT_TRUE(std::regex_match(u, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace kicad
