// Every resistor, capacitor and inductor value the real boards carry, read with the kind its
// designator implies, against the reading written down here by hand.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kicad/design.hpp"
#include "support/fixtures.hpp"
#include "support/passivereadings.hpp"
#include "value/value.hpp"

using namespace value;

namespace {

// Whatever is neither Resistance nor Capacitance comes out as 'L', None included, so a caller has
// to drop None first, as the test below does before it inserts.
char kindLetter(Kind k) { return k == Resistance ? 'R' : k == Capacitance ? 'C' : 'L'; }

}  // namespace

TEST(FixtureValues, EveryPassiveValueOfTheRealBoardsReadsAsWrittenDownByHand) {
  REQUIRE_FIXTURES();
  // A set checks each letter and text once, however many boards repeat it. The letter is part of
  // the key because the same text can stand on an R and on a C.
  std::set<std::pair<char, std::string>> seen;
  for (const std::string& dir : testsupport::KicadProjects()) {
    auto design = kicad::Load(testsupport::BoardOf(dir));
    ASSERT_TRUE(design) << dir;
    for (const kicad::Item& item : design->Items)
      for (const std::string& ref : item.Designators)
        if (Kind k = ImpliedKind(ref); k != None) seen.insert({kindLetter(k), item.Value});
  }
  ASSERT_GT(seen.size(), 100u) << "the fixture boards carry far more passive values than this";
  for (const auto& [letter, text] : seen) {
    auto want = testsupport::ExpectedReadings().find({letter, text});
    if (want == testsupport::ExpectedReadings().end()) {
      ADD_FAILURE() << "no reading written down for " << letter << " \"" << text << "\"";
      // Without this, the lines below would read through the end iterator; going on also reports
      // every absent reading in one run.
      continue;
    }
    Kind implied = letter == 'R' ? Resistance : letter == 'C' ? Capacitance : Inductance;
    Parsed got = ExtractValueAs(text, implied);
    EXPECT_EQ(got.Kind, want->second.kind) << letter << " \"" << text << "\"";
    EXPECT_EQ(got.Found, want->second.kind != None) << letter << " \"" << text << "\"";
    if (want->second.kind != None) {
      // The tolerance scales with the value: 10000 may be off by 0.00001.
      EXPECT_NEAR(got.Magnitude, want->second.magnitude, want->second.magnitude * 1e-9) << letter << " \"" << text << "\"";
    }
  }
}
