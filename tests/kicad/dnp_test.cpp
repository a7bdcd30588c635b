// How a footprint is read as not fitted: the attribute, a DNP field holding a yes, or its value;
// and as no part at all, with nothing for the assembler to place.
#include <gtest/gtest.h>

#include "kicad/design.hpp"
#include "kicad/dnp.hpp"
#include "kicad/pcb.hpp"

namespace {

// Feeds small hand-written boards and single name and value pairs to the KiCad reader and checks
// the reason it gives for not fitting or not placing a footprint. An empty reason means that no
// such mark was found. The field and value rules are tried alone first, then together on a
// footprint, where footprint() wraps a body into a board with just R1 and returns an empty
// component if nothing was read. The reason for having nothing to place is kept apart from the
// not-fitted one and carried on into the BOM, where a catalog code can outweigh it.
kicad::Component footprint(const std::string& body) {
  std::string text = "(kicad_pcb (version 20240108)\n(footprint \"L:R\" (property \"Reference\" \"R1\") " + body + "))";
  auto p = kicad::parseProject(text, "/x/test.kicad_pcb");
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
  // cannot be used in a function that returns one.
  EXPECT_TRUE(p) << (p ? "" : p.error().Message());
  return p && !p->Components.empty() ? p->Components.front() : kicad::Component{};
}

}  // namespace

TEST(NotFitted, FieldsMarkWithAYesOnly) {
  struct Case {
    std::string name, text, reason;
  };
  // Name and text both ignore case, and the name may use spaces or underscores. The reason repeats
  // the name as written but the text trimmed, so " Yes " is reported as "=Yes". A text such as
  // "R12 only" is no yes, and a yes under "DNPX" or "Populate" marks nothing.
  const Case cases[] = {
      {"DNP", "T", "field DNP=T"},
      {"dnp", "1", "field dnp=1"},
      {"DNP", "true", "field DNP=true"},
      {"DNP", "YES", "field DNP=YES"},
      {"DNP", "dnp", "field DNP=dnp"},
      {"Do not populate", "yes", "field Do not populate=yes"},
      {"Do_Not_Populate", " Yes ", "field Do_Not_Populate=Yes"},
      {"DNP", "", ""},
      {"DNP", "F", ""},
      {"DNP", "0", ""},
      {"DNP", "no", ""},
      {"DNP", "R12 only", ""},
      {"DNPX", "T", ""},
      {"Populate", "yes", ""},
      {"Notes", "DNP", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kicad::dnpField(c.name, c.text), c.reason) << c.name << "=" << c.text;
}

TEST(NotFitted, ValuesThatSayTheWholePartIsLeftOff) {
  struct Case {
    std::string value, reason;
  };
  // The whole value must say it, so "1nF" and "10k DNP" remain ordinary parts although they
  // contain a marker. Spaces, dashes and underscores may join the words, but the slash in "N/F"
  // may not.
  const Case cases[] = {
      {"DNP", "value DNP"},          {"dnp", "value dnp"},        {"DNI", "value DNI"},
      {"NF", "value NF"},            {"nf", "value nf"},          {"No Fit", "value No Fit"},
      {"no-fit", "value no-fit"},    {"NOT FITTED", "value NOT FITTED"}, {"Not_fitted", "value Not_fitted"},
      {" DNP ", "value DNP"},        {"10k", ""},                 {"100nF", ""},
      {"1nF", ""},                   {"10k DNP", ""},             {"", ""},
      {"DNPX", ""},                  {"fitted", ""},              {"N/F", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kicad::dnpValue(c.value), c.reason) << '"' << c.value << '"';
}

// One reason per footprint, the attribute before a field before the value.
TEST(NotFitted, ABoardFootprintSaysWhy) {
  struct Case {
    std::string body, reason;
  };
  // The first body carries all three marks and gives the attribute. In the second the value stands
  // before the field in the text and the field still wins, so the rank decides and not the
  // position. In the third the empty DNP field marks nothing and the value is used.
  const Case cases[] = {
      {R"((attr smd dnp) (property "DNP" "T") (property "Value" "DNP"))", "dnp attribute"},
      {R"((property "Value" "DNI") (property "DNP" "1"))", "field DNP=1"},
      {R"((property "Value" "NF") (property "DNP" ""))", "value NF"},
      {R"((fp_text reference "R1") (fp_text value "not fitted"))", "value not fitted"},
      {R"((property "Value" "10k") (property "DNP" "no"))", ""},
      {R"((property "Value" "10k"))", ""},
  };
  for (const Case& c : cases) {
    kicad::Component got = footprint(c.body);
    EXPECT_EQ(got.DNPReason, c.reason) << c.body;
    // The flag and the reason must agree: a footprint is not fitted exactly when a reason is
    // given.
    EXPECT_EQ(got.DNP, !c.reason.empty()) << c.body;
  }
}

// Footprints that stand for no part: the assembler has nothing to place on them, and the reason
// says what they are. Anything that may carry a part reads as one.
TEST(NothingToPlace, FootprintsThatAreCopperRatherThanAPart) {
  // Two bodies shared by many cases below: a pair of surface pads, and one plated through hole.
  // Because the same pads occur with and without a reason, the outcome has to come from the name,
  // the designator, the pad groups or the attributes.
  const std::string smd = R"((pad "1" smd rect (at -0.5 0) (size 0.6 0.6)) (pad "2" smd rect (at 0.5 0) (size 0.6 0.6)))";
  const std::string plated = R"((pad "1" thru_hole circle (at 0 0) (size 6 6) (drill 3.2)))";
  struct Case {
    std::string name, id, ref, body, reason;
  };
  // Some neighbours differ in one respect only. SJ3 is a solder jumper by its designator, while
  // JP2 on a pin header is a real part. The connector mentions mounting holes late in its name and
  // is still placed. A fiducial that is also excluded from position files is reported as a
  // fiducial, so the more telling reason comes first.
  const Case cases[] = {
      {"a plated mounting hole", "MountingHole:MountingHole_3.2mm_M3_Pad_Via", "H1", plated, "mounting hole"},
      {"a mounting hole of another library", "ThunderScope:Mounting_Hole_#6", "H2", plated, "mounting hole"},
      {"a bare mounting hole", "MountingHole:MountingHole_3.2mm_M3", "H3",
       R"((pad "" np_thru_hole circle (at 0 0) (size 3.2 3.2) (drill 3.2)))", "holes only"},
      {"a net tie by name", "NetTie:NetTie-2_SMD_Pad0.5mm", "NT1", smd, "net tie"},
      {"a net tie by its pad groups", "Board:Star_Point", "NT2", smd + R"((net_tie_pad_groups "1, 2"))", "net tie"},
      {"a solder jumper by name", "Jumper:SolderJumper-2_P1.3mm_Open_RoundedPad1.0x1.5mm", "JP1", smd,
       "solder jumper"},
      {"a solder jumper by designator", "Board:Bridge_2", "SJ3", smd, "solder jumper"},
      {"a wire pad", "Connector_Wire:SolderWire-0.5sqmm_1x01_D0.9mm_OD2.1mm", "W1", plated, "solder-wire pad"},
      {"a wire pad on the surface", "Connector_Wire:SolderWirePad_1x01_SMD_1x2mm", "W2", smd, "solder-wire pad"},
      {"a test point kept out of position files", "TestPoint:TestPoint_Pad_D1.0mm", "TP1",
       R"((attr smd exclude_from_pos_files) (pad "1" smd circle (at 0 0) (size 1 1)))", "not in position files"},
      {"a fiducial before its exclusion", "Fiducial:Fiducial_1mm_Mask2mm", "FID1",
       R"((attr smd exclude_from_pos_files) (pad "" smd circle (at 0 0) (size 1 1)))", "fiducial"},
      {"a test point the assembler places", "TestPoint:TestPoint_Keystone_5015_Micro-Minature", "TP2", smd, ""},
      {"a connector named for its mounting holes",
       "Connector_Dsub:DSUB-9_Female_Horizontal_P2.77x2.84mm_EdgePinOffset7.70mm_Housed_MountingHolesOffset9.12mm",
       "J1", plated, ""},
      {"a jumper header", "Connector_PinHeader_2.54mm:PinHeader_1x02_P2.54mm_Vertical", "JP2", plated, ""},
      {"a resistor", "Resistor_SMD:R_0603_1608Metric", "R1", smd, ""},
  };
  for (const Case& c : cases) {
    std::string text = "(kicad_pcb (version 20240108)\n(footprint \"" + c.id + "\" (property \"Reference\" \"" + c.ref +
                       "\") (property \"Value\" \"x\") " + c.body + "))";
    auto p = kicad::parseProject(text, "/x/test.kicad_pcb");
    ASSERT_TRUE(p) << c.name << ": " << p.error().Message();
    ASSERT_EQ(p->Components.size(), 1u) << c.name;
    EXPECT_EQ(p->Components.front().NothingToPlace, c.reason) << c.name;
  }
}

// The designer's code says there is a part after all: such a footprint goes into the order.
TEST(NothingToPlace, ACodeTheDesignerGaveKeepsItInTheOrder) {
  // Two footprints of the same kind, of which only JP2 carries an LCSC code.
  std::string text = R"((kicad_pcb (version 20240108)
(footprint "Jumper:SolderJumper-2_P1.3mm_Open_Pad1.0x1.5mm" (property "Reference" "JP1") (property "Value" "Jumper")
  (pad "1" smd rect (at -0.65 0) (size 1 1.5)) (pad "2" smd rect (at 0.65 0) (size 1 1.5)))
(footprint "Jumper:SolderJumper-2_P1.3mm_Open_Pad1.0x1.5mm" (property "Reference" "JP2") (property "Value" "0R")
  (property "LCSC" "C17168") (pad "1" smd rect (at -0.65 0) (size 1 1.5)) (pad "2" smd rect (at 0.65 0) (size 1 1.5)))))";
  auto p = kicad::parseProject(text, "/x/test.kicad_pcb");
  ASSERT_TRUE(p) << p.error().Message();
  std::vector<kicad::Item> items = p->BOM();
  // JP1 is still listed in the BOM; it is marked as excluded, not removed.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].NothingToPlace, "solder jumper");
  EXPECT_TRUE(items[0].ExcludedByDesign());
  // The code does not erase the reason. It only changes the answer of ExcludedByDesign, so code
  // that decides what is ordered has to ask that method and not test the reason text.
  EXPECT_EQ(items[1].NothingToPlace, "solder jumper");
  EXPECT_FALSE(items[1].ExcludedByDesign());
}
