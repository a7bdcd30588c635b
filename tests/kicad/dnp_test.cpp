// How a footprint is read as not fitted: the attribute, a DNP field holding a yes, or its value.
#include <gtest/gtest.h>

#include "kicad/dnp.hpp"
#include "kicad/pcb.hpp"

namespace {

kicad::Component footprint(const std::string& body) {
  std::string text = "(kicad_pcb (version 20240108)\n(footprint \"L:R\" (property \"Reference\" \"R1\") " + body + "))";
  auto p = kicad::parseProject(text, "/x/test.kicad_pcb");
  EXPECT_TRUE(p) << (p ? "" : p.error().Message());
  return p && !p->Components.empty() ? p->Components.front() : kicad::Component{};
}

}  // namespace

TEST(NotFitted, FieldsMarkWithAYesOnly) {
  struct Case {
    std::string name, text, reason;
  };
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
    EXPECT_EQ(got.DNP, !c.reason.empty()) << c.body;
  }
}
