// Case-insensitive ordering: the net list and the file picker sort by it.
#include <gtest/gtest.h>

#include "base/strings.hpp"

TEST(LessFold, OrdersAsTheLowerCaseTexts) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"GND", "gnd", false},       {"gnd", "GND", false},     // equal apart from case
      {"Abc", "abd", true},        {"abd", "ABC", false},     // the first letter that differs decides
      {"VCC", "vcc_3v3", true},    {"vcc_3v3", "VCC", false},  // a prefix comes first
      {"", "a", true},             {"a", "", false},           {"", "", false},
      {"Z", "_", false},           {"_", "Z", true},           // '_' before every letter: letters compare in lower case
      {"net-(\xc3\xa9)", "net-(z)", false},                     // bytes above ASCII after every ASCII one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::LessFold(c.a, c.b), c.less) << c.a << " < " << c.b;
    EXPECT_EQ(base::LessFold(c.a, c.b), base::ToLower(c.a) < base::ToLower(c.b)) << c.a << " < " << c.b;
  }
}
