/*
 * Checks by example how KiCad board text becomes a Project with components, pads, nets, outline
 * and extent. Tests of board content mostly pass their items and footprints through board(), which
 * wraps them in one kicad_pcb list and parses it, and then read the result directly or through
 * only(). Tests of path choice, damaged input and file kinds go through resolvePCB, LoadProject or
 * ReadFile instead, mostly on files in a TempDir. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "base/paths.hpp"
#include "kicad/pcb.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

using kicad::parseProject;
using kicad::Project;
using testsupport::TempDir;

namespace {

// A board holding the given top-level items plus one footprint so it is never empty.
Project board(const std::string& items, const std::string& footprints = R"((footprint "L:R" (property "Reference" "R1")))") {
  // Items go in before the footprints, so a net table passed as items stands ahead of the pads
  // that refer to it.
  std::string text = "(kicad_pcb (version 20240108)\n" + items + "\n" + footprints + ")";
  auto p = parseProject(text, "/x/test.kicad_pcb");
  EXPECT_TRUE(p) << (p ? "" : p.error().Message());
  // ASSERT_ macros need a function that returns void, so a failed parse is recorded with
  // EXPECT_TRUE above and an empty Project lets the caller continue.
  return p ? *p : Project{};
}

// The reference points into p, so callers keep the Project in a named variable for as long as they
// use the component.
const kicad::Component& only(const Project& p) {
  EXPECT_EQ(p.Components.size(), 1u);
  return p.Components.front();
}

}  // namespace

// One footprint exercises many fields at once. The library prefix is split off at the colon, the
// spaces around the rotation value are trimmed, and the empty "JLC Part" does not displace the
// LCSC number that precedes it.
TEST(Board, FootprintFields) {
  Project p = board("(net 3 \"GND\")", R"(
    (footprint "Resistor_SMD:R_0603_1608Metric" (layer "B.Cu") (at 10.5 -3 90)
      (attr smd dnp exclude_from_bom)
      (property "Reference" "R7") (property "Value" "10k")
      (property "LCSC" "C1234") (property "JLC Part" "")
      (property "taldrun_rot" " 90 ")
      (pad "1" smd roundrect (at -0.8 0 90) (size 1.0 0.6) (net 3))
      (pad "2" thru_hole oval (at 0.8 0 90) (size 1.0 0.6) (net 4 "VCC"))
      (pad "3" smd rect (at 0 1) (size 0.2 0.2) (net 3 "GND"))))");
  const auto& c = only(p);
  EXPECT_EQ(c.Ref, "R7");
  EXPECT_EQ(c.Value, "10k");
  EXPECT_EQ(c.Footprint, "R_0603_1608Metric");
  EXPECT_EQ(c.FootprintLib, "Resistor_SMD");
  EXPECT_EQ(c.Layer, "bottom");
  EXPECT_DOUBLE_EQ(c.X, 10.5);
  EXPECT_DOUBLE_EQ(c.Y, -3);
  EXPECT_DOUBLE_EQ(c.Rot, 90);
  EXPECT_TRUE(c.DNP);
  EXPECT_TRUE(c.ExcludeBOM);
  EXPECT_EQ(c.LCSC, "C1234");
  EXPECT_TRUE(c.HasRotOverride);
  EXPECT_EQ(c.RotOverride, 90);
  ASSERT_EQ(c.Lands.size(), 3u);
  EXPECT_EQ(c.Lands[0].Net, "GND");  // from the board-level net table
  // The pad is 1.0 by 0.6 and turned by 90 degrees, so width and height trade places.
  EXPECT_DOUBLE_EQ(c.Lands[0].W, 0.6);
  EXPECT_DOUBLE_EQ(c.Lands[0].H, 1.0);
  EXPECT_TRUE(c.Lands[0].First);
  EXPECT_TRUE(c.Lands[1].Hole);
  // An oval pad counts as round, while the roundrect pad checked next does not.
  EXPECT_TRUE(c.Lands[1].Round);
  EXPECT_FALSE(c.Lands[0].Round);
  // A net is listed once, in the order pads first use it: pads 1 and 3 share GND. VCC is missing
  // from the board-level table, so its name comes from the pad itself.
  EXPECT_EQ(c.Nets, (std::vector<std::string>{"GND", "VCC"}));
  // Box around the pads after the swap: x from -1.1 to 1.1, y from -0.5 to 1.1.
  EXPECT_NEAR(c.BodyW, 2.2, 1e-9);
  // Pads 1 and 2 reach 0.5 either side of y 0, and pad 3, centred on y 1 and 0.2 high, reaches
  // 1.1, which gives 0.5 + 1.1 = 1.6.
  EXPECT_NEAR(c.BodyH, 1.6, 1e-9);
}

TEST(Board, PropertyRules) {
  struct Case {
    std::string props;
    std::string lcsc;
    bool hasRot;
    int rot;
  };
  // An empty part number does not replace a filled one, and of two filled ones the JLCPCB entry,
  // here also the later, is taken. The rotation key matches in either case, but its value must be
  // a whole number with an optional sign: "90.0", "abc" and a missing value leave the override
  // unset.
  const Case cases[] = {
      {R"((property "LCSC" "C1234") (property "JLC Part" ""))", "C1234", false, 0},
      {R"((property "LCSC Part #" "C1") (property "JLCPCB Part #" "C2"))", "C2", false, 0},
      {R"((property "taldrun_rot" "90.0"))", "", false, 0},
      {R"((property "taldrun_rot" "abc"))", "", false, 0},
      {R"((property "TALDRUN_ROT" "-180"))", "", true, -180},
      {R"((property "taldrun_rot" "+45"))", "", true, 45},
      {R"((property "taldrun_rot"))", "", false, 0},
  };
  for (const auto& c : cases) {
    Project p = board("", R"((footprint "R" (property "Reference" "R1") )" + c.props + ")");
    const auto& comp = only(p);
    EXPECT_EQ(comp.LCSC, c.lcsc) << c.props;
    // Checked apart from the number because RotOverride is 0 when unset, so the number alone could
    // not tell an absent override from a rotation of zero.
    EXPECT_EQ(comp.HasRotOverride, c.hasRot) << c.props;
    EXPECT_EQ(comp.RotOverride, c.rot) << c.props;
  }
}

// Width and height swap when the angle is an odd multiple of 90, counting negative angles and full
// turns: 450 is 360 + 90 and swaps, 45 and 135 do not. Pin one is recognised by exact name: "1"
// and "A1" match, "01", "a1" and "P1" do not.
TEST(Board, PadRotationSwapAndPinOne) {
  struct Case {
    std::string name;
    double angle;
    bool swapped;
    bool first;
  };
  const Case cases[] = {{"1", 90, true, true},   {"A1", 270, true, true}, {"01", -90, true, false},
                        {"a1", 45, false, false}, {"P1", 135, false, false}, {"2", 0, false, false},
                        {"3", 450, true, false}};
  for (const auto& c : cases) {
    Project p = board("", R"((footprint "R" (property "Reference" "R1") (pad ")" + c.name + R"(" smd rect (at 0 0 )" +
                                  std::to_string(c.angle) + ") (size 1.0 0.6)))");
    // at() throws when no pad was parsed, which fails the test instead of reading past the end of
    // an empty vector.
    const auto& l = only(p).Lands.at(0);
    EXPECT_DOUBLE_EQ(l.W, c.swapped ? 0.6 : 1.0) << c.name;
    EXPECT_EQ(l.First, c.first) << c.name;
  }
}

TEST(Board, ReferenceAndValueOfEachFormat) {
  struct Case {
    const char* footprint;
    const char* ref;  // "" when the footprint is skipped
    const char* value;
  };
  // Rows with an empty reference describe footprints the parser drops. The fp_text entries may
  // come in either order, and the "user" text in the sixth row must not be mistaken for the
  // reference.
  const Case cases[] = {
      // KiCad 8 and later: properties.
      {R"((footprint "A" (property "Reference" "R1") (property "Value" "10k")))", "R1", "10k"},
      {R"((footprint "A" (property "reference" "R1") (property "VALUE" "10k")))", "R1", "10k"},
      {R"((footprint "A" (property "Reference" "")))", "", ""},
      // KiCad 6 and 7: text entries; a user property called "Value" is not the value.
      {R"((footprint "A" (layer "F.Cu") (fp_text reference "R9" (at 0 0)) (fp_text value "4k7")))", "R9", "4k7"},
      {R"((footprint "A" (property "Value" "311-3342-1-ND") (fp_text reference "C7") (fp_text value "0.1uF")))", "C7",
       "0.1uF"},
      {R"((footprint "A" (fp_text value "1k") (fp_text user "${REFERENCE}") (fp_text reference "R3")))", "R3", "1k"},
      {R"((footprint "A" (fp_text reference "") (fp_text value "1k")))", "", ""},
      {R"((footprint "A" (fp_text value "1k")))", "", ""},
      // KiCad 5 modules keep being read from properties only.
      {R"((module "B" (fp_text reference "U2") (fp_text value "X")))", "", ""},
      {R"((module "B" (property "reference" "U2")))", "U2", ""},
  };
  for (const auto& c : cases) {
    // The extra footprint Z1 keeps the board from being empty when the case's own footprint is
    // skipped, since a board without components is an error.
    std::string text = std::string("(kicad_pcb ") + c.footprint + R"( (footprint "Z" (property "Reference" "Z1"))))";
    auto p = parseProject(text, "/a/b.kicad_pcb");
    ASSERT_TRUE(p) << c.footprint;
    // A kept footprint gives two components, itself and Z1; a skipped one leaves just Z1.
    ASSERT_EQ(p->Components.size(), *c.ref ? 2u : 1u) << c.footprint;
    if (!*c.ref) continue;
    // The case's footprint stands first in the file and its reference also sorts before Z1, so the
    // front element is the right one under either order.
    const auto& got = p->Components.front();
    EXPECT_EQ(got.Ref, c.ref) << c.footprint;
    EXPECT_EQ(got.Value, c.value) << c.footprint;
  }

  // Without the extra footprint, a skipped module leaves nothing and the whole parse fails. The
  // message carries the file name without its folder.
  auto none = parseProject(R"((kicad_pcb (module "A" (fp_text reference "R9"))))", "/a/old.kicad_pcb");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(), "no components found in old.kicad_pcb");
}

// Letters are compared first. Within R, names that are not the prefix plus a plain integer (R,
// R1_1, R1_2, R3A) come ahead of the numbered ones, which follow by value, so R2 precedes R10.
TEST(Board, NaturalDesignatorOrder) {
  std::vector<std::string> refs = {"R10", "R1_2", "C5", "R2", "R1", "R1_1", "U1", "R", "R3A"};
  std::stable_sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) { return kicad::refLess(a, b); });
  EXPECT_EQ(refs, (std::vector<std::string>{"C5", "R", "R1_1", "R1_2", "R3A", "R1", "R2", "R10", "U1"}));
  // A sort comparator must say false for equal items; std::stable_sort has undefined behaviour
  // otherwise.
  EXPECT_FALSE(kicad::refLess("R1", "R1"));
  EXPECT_TRUE(kicad::refLess("R99999999999999999999", "R1"));  // overflow is not a plain integer
}

// num() trims spaces and needs the entire text to be one finite number; anything else reads as 0.
// That covers trailing units, doubled signs, a decimal comma, and 1e999, which is too large for a
// double.
TEST(Board, Numbers) {
  EXPECT_DOUBLE_EQ(kicad::num(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(kicad::num("-3e2"), -300);
  EXPECT_DOUBLE_EQ(kicad::num("+4"), 4);
  for (const char* bad : {"", "abc", "1.5mm", "--1", "+-1", "1,5", "nan", "-nan", "inf", "-infinity", "1e999"})
    EXPECT_EQ(kicad::num(bad), 0) << bad;
  // Nothing that is not a number reaches the outline, extent or pad arithmetic.
  Project p = board(R"((gr_arc (start nan 0) (mid inf 1) (end 2 -inf) (layer "Edge.Cuts"))
                       (gr_arc (start 1e300 0) (mid 0 1e300) (end -1e300 0) (layer "Edge.Cuts")))",
                    R"((footprint "R" (at nan inf) (property "Reference" "R1") (pad "1" smd rect (at inf 0) (size nan 1))))");
  // One infinite or NaN coordinate makes the sum non-finite, so a single check covers both ends.
  // In the second arc 1e300 is a valid double, but its square passes the limit of about 1.8e308,
  // so circle arithmetic can overflow even on numbers that parsed well.
  for (const auto& seg : p.Outline)
    EXPECT_TRUE(std::isfinite(seg.A.X + seg.A.Y + seg.B.X + seg.B.Y));
  EXPECT_EQ(only(p).X, 0);
  EXPECT_EQ(only(p).Y, 0);
  EXPECT_TRUE(std::isfinite(only(p).BodyW + only(p).BodyH));
  EXPECT_TRUE(std::isfinite(p.Min.X + p.Max.Y + p.BoardW));
}

TEST(Board, PadNetsInEveryFormKiCadWrites) {
  Project p = board(R"((net 0 "") (net 3 "VCC"))", R"(
    (footprint "A" (property "Reference" "R1") (pad "1" smd rect (net 3 "GND")) (pad "2" smd rect (net 3))
                   (pad "3" smd rect (net "SDA")) (pad "4" smd rect (net "3")) (pad "5" smd rect (net 7)) (pad "6" smd rect)))");
  std::vector<std::string> nets;
  for (const auto& l : only(p).Lands) nets.push_back(l.Net);
  // In pad order: a name on the pad wins over the table's VCC, a bare 3 is looked up, and a quoted
  // "SDA" is a name. A quoted "3" is also a name and is not looked up; the unknown number 7 and
  // the pad without a net both give an empty name.
  EXPECT_EQ(nets, (std::vector<std::string>{"GND", "VCC", "SDA", "3", "", ""}));
}

// A board large enough to be read on two threads: pads that name their net by number alone are
// named from the whole net table, wherever in the file a net is declared, and every footprint
// keeps its nets in pad order.
TEST(Board, LargeBoardsNamePadNetsFromTheWholeTable) {
  std::string text = "(kicad_pcb\n\t(net 1 \"GND\")\n\t(net 2 \"VCC\")\n";
  const int parts = 6000;
  for (int i = 1; i <= parts; ++i)
    text += "\t(footprint \"R\" (property \"Reference\" \"R" + std::to_string(i) +
            "\") (path \"/x\")\n\t\t(pad \"1\" smd rect (at 0 0) (size 1 1) (net 2))\n"
            "\t\t(pad \"2\" smd rect (at 1 0) (size 1 1) (net 9))\n\t\t(pad \"3\" smd rect (at 2 0) (size 1 1) (net 1 \"GND\"))\n"
            "\t\t(fp_line (start 0 0) (end 1 1) (stroke (width 0.1) (type solid)) (layer \"F.SilkS\"))\n\t)\n";
  // Net 9 is declared after the last footprint, so pad 2 cannot be named while the footprints are
  // being read in file order.
  text += "\t(net 9 \"LATE\")\n)\n";
  // Guards the test's purpose: if the threshold grew past this text, the test would stop here
  // instead of passing on a smaller-board path.
  ASSERT_GE(text.size(), kicad::kHalvesFrom);
  auto p = parseProject(text, "big.kicad_pcb");
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_EQ(p->Components.size(), static_cast<size_t>(parts));
  for (const kicad::Component& c : p->Components) {
    ASSERT_EQ(c.Lands.size(), 3u) << c.Ref;
    EXPECT_EQ(c.Lands[0].Net, "VCC") << c.Ref;
    EXPECT_EQ(c.Lands[1].Net, "LATE") << c.Ref;
    // GND is named on its pad while VCC and LATE need the table, yet the order stays that of the
    // pads. Sorting by net number would give GND, VCC, LATE instead.
    EXPECT_EQ(c.Nets, (std::vector<std::string>{"VCC", "LATE", "GND"})) << c.Ref;
  }
}

// Shapes become straight segments on Edge.Cuts, and the board size comes from those segments. The
// silkscreen line to (99, 99) would make the first board 99 wide if it were counted.
TEST(Board, OutlineShapes) {
  Project rect = board(R"((gr_rect (start 0 0) (end 10 5) (layer "Edge.Cuts")) (gr_line (start 0 0) (end 99 99) (layer "F.SilkS")))");
  ASSERT_EQ(rect.Outline.size(), 4u);
  EXPECT_EQ(rect.Outline[1].A, (kicad::Point{10, 0}));
  EXPECT_EQ(rect.Outline[1].B, (kicad::Point{10, 5}));
  EXPECT_DOUBLE_EQ(rect.BoardW, 10);
  EXPECT_DOUBLE_EQ(rect.BoardH, 5);

  // The end point lies on the circle, so the radius is 7 - 5 = 2 and the width 4. The 48 segments
  // start at that point.
  Project circle = board(R"((gr_circle (center 5 5) (end 7 5) (layer "Edge.Cuts")))");
  ASSERT_EQ(circle.Outline.size(), 48u);
  EXPECT_EQ(circle.Outline.front().A, (kicad::Point{7, 5}));
  // The closing point is compared with a tolerance because it may carry rounding from the circle
  // arithmetic.
  EXPECT_NEAR(circle.Outline.back().B.X, 7, 1e-9);
  EXPECT_NEAR(circle.Outline.back().B.Y, 5, 1e-9);
  EXPECT_NEAR(circle.BoardW, 4, 1e-9);

  // 100 degrees of a radius-10 circle centred on the origin.
  auto at = [](double deg) {
    // std::to_string keeps six decimals, so the points fed to the parser are slightly off the true
    // circle; the radius check on the arc allows 1e-5 for that.
    double r = deg * 3.14159265358979323846 / 180;
    return std::to_string(10 * std::cos(r)) + " " + std::to_string(10 * std::sin(r));
  };
  Project arc = board("(gr_arc (start " + at(0) + ") (mid " + at(50) + ") (end " + at(100) + R"() (layer "Edge.Cuts")))");
  EXPECT_EQ(arc.Outline.size(), 15u);
  EXPECT_EQ(arc.Outline.front().A, (kicad::Point{10, 0}));
  for (const auto& s : arc.Outline) EXPECT_NEAR(std::hypot(s.B.X, s.B.Y), 10, 1e-5);

  // Half circles from (-10,0) to (10,0): the side is the mid point's.
  for (double midY : {10.0, -10.0}) {
    Project half = board("(gr_arc (start -10 0) (mid 0 " + std::to_string(midY) + R"() (end 10 0) (layer "Edge.Cuts")))");
    // The product is positive when a point lies on the same side as the mid point and would fall
    // towards -100 on the wrong side. The small allowance is for the end point, where y is 0.
    for (const auto& s : half.Outline) EXPECT_GE(s.B.Y * midY, -1e-9);
  }
  // 270 degrees the long way round, through its mid point at 135 degrees.
  Project longArc = board("(gr_arc (start " + at(0) + ") (mid " + at(135) + ") (end " + at(270) + R"() (layer "Edge.Cuts")))");
  EXPECT_EQ(longArc.Outline.size(), 38u);
  // The leftmost point of the circle, at 180 degrees, need not fall on a segment end, so the width
  // may come out slightly under 20.
  EXPECT_NEAR(longArc.BoardW, 20, 0.2);

  // Three points in a line lie on no circle, and the second arc has no mid point at all. Neither
  // is dropped or treated as an error: together they give two segments.
  Project straight = board(R"((gr_arc (start 0 0) (mid 1 1) (end 2 2) (layer "Edge.Cuts")) (gr_arc (start 0 0) (end 1 1) (layer "Edge.Cuts")))");
  EXPECT_EQ(straight.Outline.size(), 2u);

  // A polygon is closed back to its first corner; polygons on other layers are not outline.
  Project poly = board(R"((gr_poly (pts (xy 0 0) (xy 8 0) (xy 8 6) (xy 0 6)) (layer "Edge.Cuts") (width 0.1) (fill none))
                          (gr_poly (pts (xy 0 0) (xy 50 50) (xy 0 50)) (layer "F.Cu")))");
  ASSERT_EQ(poly.Outline.size(), 4u);
  EXPECT_EQ(poly.Outline.back().A, (kicad::Point{0, 6}));
  EXPECT_EQ(poly.Outline.back().B, (kicad::Point{0, 0}));
  EXPECT_DOUBLE_EQ(poly.BoardW, 8);
  EXPECT_DOUBLE_EQ(poly.BoardH, 6);
  // A rounded side among the corners bulges through its mid point; an already closed polygon
  // gets no zero-length closing segment.
  Project rounded = board(R"((gr_poly (pts (xy 0 0) (xy 10 0) (arc (start 10 0) (mid 15 5) (end 10 10)) (xy 0 10) (xy 0 0))
                             (layer "Edge.Cuts")))");
  // The arc has its centre at (10, 5) and radius 5, so it reaches x = 15. It adds no height, as
  // its ends at y 0 and 10 are already its extremes in y.
  EXPECT_NEAR(rounded.BoardW, 15, 1e-9);
  EXPECT_DOUBLE_EQ(rounded.BoardH, 10);
  // Two points repeat here: the arc starts on the corner before it, and the last corner equals the
  // first. Neither may produce a segment of no length.
  for (const auto& s : rounded.Outline) EXPECT_NE(s.A, s.B);
  EXPECT_EQ(rounded.Outline.back().B, (kicad::Point{0, 0}));
}

TEST(Board, ExtentTracksViasAndLayers) {
  Project p = board(R"((layers (0 "F.Cu" signal) (31 "B.Cu" signal) (1 "In1.Cu" signal) (44 "Edge.Cuts" user))
                       (segment (start 1 2) (end 30 4) (width 0.2) (layer "F.Cu") (net 1))
                       (segment (start 0 0) (layer "B.Cu"))
                       (segment (start -5 1) (end 0 1) (layer "In1.Cu"))
                       (via (at 100 100) (size 0.6)) (via (size 0.6)))",
                    R"((footprint "R" (at 10 20) (property "Reference" "R1")))");
  // The three copper layers count; Edge.Cuts is in the same table but does not.
  EXPECT_EQ(p.Layers, 3);
  EXPECT_EQ(p.BoardW, 0);
  // With no outline, the extent comes from tracks and footprint positions. The inner track gives
  // the minimum (-5, 1); the track without an end is ignored, or y would drop to 0. The first
  // track gives x 30 and the footprint y 20, while the via at (100, 100) and the track width do
  // not widen it.
  EXPECT_EQ(p.Min, (kicad::Point{-5, 1}));
  EXPECT_EQ(p.Max, (kicad::Point{30, 20}));
  auto b = p.Board();
  // Front copper, inner copper and vias. Bottom copper gets no layer because its one track has no
  // end.
  ASSERT_EQ(b.Layers.size(), 3u);
  std::map<std::string, std::string> functions;
  // Looking up a missing file name in the map yields an empty string, so an absent layer shows up
  // as a failed comparison.
  for (const auto& l : b.Layers) functions[l.File] = l.Function + "/" + l.Role;
  EXPECT_EQ(functions["F.Cu"], "Top/copper");
  EXPECT_EQ(functions["In1.Cu"], "Inner/copper");
  EXPECT_EQ(functions["vias"], "/via");
  // The via without a position is left out.
  EXPECT_EQ(b.Layers.back().Pads.size(), 1u);
  EXPECT_EQ(b.Layers.back().Pads[0].W, 0.4);
  EXPECT_TRUE(b.Layers.back().Pads[0].Round);
  EXPECT_FALSE(b.Empty());
}

// Nets with more components come first: gnd has three, while A and b have one each and are ordered
// by name.
TEST(Board, NetsOrderedByMembershipThenName) {
  Project p = board("", R"(
    (footprint "A" (property "Reference" "R10") (pad "1" smd rect (net 1 "gnd")) (pad "2" smd rect (net 2 "b")))
    (footprint "A" (property "Reference" "R2") (pad "1" smd rect (net 1 "gnd")) (pad "2" smd rect (net 3 "A")))
    (footprint "A" (property "Reference" "C1") (pad "1" smd rect (net 1 "gnd")) (pad "2" smd rect (net 1 "gnd"))))");
  auto nets = p.Nets();
  ASSERT_EQ(nets.size(), 3u);
  EXPECT_EQ(nets[0].Name, "gnd");
  // C1 has both pads on gnd but is listed once, and the references follow natural order, so R2
  // comes before R10.
  EXPECT_EQ(nets[0].Refs, (std::vector<std::string>{"C1", "R2", "R10"}));
  EXPECT_EQ(nets[1].Name, "A");
  EXPECT_EQ(nets[2].Name, "b");
}

TEST(Board, ResolvingWhatTheUserTyped) {
  TempDir dir;
  const std::string body = R"((kicad_pcb (footprint "A" (property "Reference" "R1"))))";
  dir.write("b.kicad_pcb", body);
  dir.write("a.kicad_pcb", body);
  dir.write("x.kicad_pro", "{}");
  // Two separate files that differ just in case, which needs a case-sensitive file system.
  dir.write("x.KICAD_PRO", "{}");
  dir.write("y.kicad_sch", "(kicad_sch)");
  dir.write("y.kicad_pcb", body);
  dir.write("empty/readme.txt", "");

  // A folder with several boards and no better hint gives the first by name. A schematic leads to
  // the board of the same stem, and spaces around a typed path are dropped.
  EXPECT_EQ(*kicad::resolvePCB(dir.path()), dir.file("a.kicad_pcb"));
  EXPECT_EQ(*kicad::resolvePCB(dir.file("y.kicad_sch")), dir.file("y.kicad_pcb"));
  EXPECT_EQ(*kicad::resolvePCB("  " + dir.file("b.kicad_pcb") + " "), dir.file("b.kicad_pcb"));
  // An upper-case extension is not recognised as a project file, so the path comes back unchanged
  // and loading it later fails in the parser. The lower-case twin is recognised and reports the
  // board missing next to it.
  EXPECT_EQ(*kicad::resolvePCB(dir.file("x.KICAD_PRO")), dir.file("x.KICAD_PRO"));
  EXPECT_EQ(kicad::resolvePCB(dir.file("x.kicad_pro")).error().Message(), "no matching .kicad_pcb next to x.kicad_pro");
  EXPECT_EQ(kicad::resolvePCB(dir.file("empty")).error().Message(), "no .kicad_pcb in empty");
  EXPECT_FALSE(kicad::resolvePCB(dir.file("missing.kicad_pcb")));

  auto loaded = kicad::LoadProject(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Name, "a");
  EXPECT_EQ(loaded->PCBPath, dir.file("a.kicad_pcb"));
  EXPECT_EQ(kicad::LoadProject(dir.file("x.KICAD_PRO")).error().Message(), "parse pcb: x.KICAD_PRO: line 1, column 1: expected '('");

  // KiCad's autosave copy is never the board; the project's own board comes first, then the one
  // named like the folder.
  struct Case {
    std::vector<std::string> files;
    std::string want;
  };
  // In the second row main wins over a because main.kicad_pro is there. In the fourth neither rule
  // applies, so the first name that is not a temporary copy is taken. An empty want means that no
  // board may be found.
  const Case cases[] = {
      {{"_autosave-board.kicad_pcb", "board.kicad_pcb"}, "board.kicad_pcb"},
      {{"_autosave-a.kicad_pcb", "a.kicad_pcb", "main.kicad_pcb", "main.kicad_pro"}, "main.kicad_pcb"},
      {{"a.kicad_pcb", "proj.kicad_pcb"}, "proj.kicad_pcb"},
      {{"~b.kicad_pcb", "b.kicad_pcb", "c.kicad_pcb"}, "b.kicad_pcb"},
      {{"_autosave-board.kicad_pcb"}, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each case gets a folder of its own, so files from earlier cases cannot affect the choice,
    // yet the last part stays "proj" for the folder-name rule.
    std::string folder = "case" + std::to_string(i) + "/proj/";
    for (const std::string& f : cases[i].files) dir.write(folder + f, f.ends_with(".kicad_pro") ? "{}" : body);
    auto got = kicad::resolvePCB(dir.file(folder));
    if (cases[i].want.empty()) {
      EXPECT_EQ(got.error().Message(), "no .kicad_pcb in proj");
    } else {
      // value_or turns an unexpected error into a plain mismatch instead of dereferencing a result
      // that holds no path.
      EXPECT_EQ(got.value_or("?"), dir.file(folder + cases[i].want)) << i;
    }
  }
}

TEST(Board, MalformedInputFailsCleanly) {
  TempDir dir;
  // Both unclosed cases report the first unclosed list inside the outermost one: column 12 in the
  // second row, and column 6 in the last although more lists open at 7 and 8. The binary rows pass
  // their length explicitly because a plain C string would end at the first zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", "parse pcb: bad.kicad_pcb: line 1, column 1: expected '('"},
      {"(kicad_pcb (footprint \"A\" (property \"Reference\" \"R1\")",
       "parse pcb: bad.kicad_pcb: line 1, column 12: unexpected eof: the list that opens here is never closed"},
      {"(kicad_pcb))) (", "parse pcb: bad.kicad_pcb: line 1, column 11: unbalanced ')': the outermost list ends here, but the file goes on"},
      {"(kicad_sch (symbol \"R1\"))", "no components found in bad.kicad_pcb"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "parse pcb: bad.kicad_pcb: line 1, column 1: expected '('"},
      {std::string("(\xff\xfe\x00\x01(((", 8), "parse pcb: bad.kicad_pcb: line 1, column 6: unexpected eof: the list that opens here is never closed"},
  };
  for (const auto& [text, want] : cases) {
    auto p = kicad::LoadProject(dir.write("bad.kicad_pcb", text));
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().Message(), want);
  }
}

TEST(Board, NumbersReadExactlyAsTheGeneralParser) {
  // The fast path for plain decimals must give the very same double as a full decimal parse.
  const char* texts[] = {"0", "-0", "0.1", "-12.7", "100.000001", "123456789012345", "0.000000000000000000001",
                         "1234567890.12345", "3.14159265358979", "00012.500", "-0.0001", "7.", ".5",
                         "1234567890123456", "0.1234567890123456789", "1e3", "-2.5E-2"};
  // EXPECT_EQ demands the identical value, where EXPECT_DOUBLE_EQ would accept a neighbouring
  // double. The texts include digit strings beyond 2^53, about 9.0e15, past which a double no
  // longer holds every whole number.
  for (const char* t : texts) EXPECT_EQ(kicad::num(t), std::strtod(t, nullptr)) << t;
  EXPECT_EQ(kicad::num("."), 0);
  EXPECT_EQ(kicad::num("-"), 0);
  // strtod would stop after 1.2 and return that; num() rejects text with anything left over.
  EXPECT_EQ(kicad::num("1.2.3"), 0);
  // Negative zero compares equal to zero, so the loop above would not notice a lost sign.
  EXPECT_TRUE(std::signbit(kicad::num("-0")));
}

TEST(Board, OnlyRegularFilesOfASaneSizeAreRead) {
  TempDir dir;
  std::string fifo = dir.file("pipe.kicad_pcb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto piped = kicad::LoadProject(fifo);  // returns at once although nobody writes to the pipe
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error().Message(), "read " + fifo + ": not a regular file");
  // This device supplies zero bytes without end, so reading until end of file would not finish.
  auto device = kicad::LoadProject("/dev/zero");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().Message(), "read /dev/zero: not a regular file");

  std::string big = dir.write("big.kicad_pcb", std::string(3 << 20, ' '));
  auto refused = base::ReadFile(big, 1 << 20);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "read " + big + ": 3 MB is far more than any design file holds; not reading it");
  // The limit is inclusive: a file of exactly the allowed size is read.
  EXPECT_TRUE(base::ReadFile(big, 3 << 20));
}
