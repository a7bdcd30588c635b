// The demo project that `make run` opens must stay a valid design in every form it offers.
#include <gtest/gtest.h>

#include <set>

#include "kicad/design.hpp"
#include "kicad/sch.hpp"
#include "support/fixtures.hpp"

namespace {

const std::string kDemo = testsupport::SourceDir() + "/examples/demo";

TEST(DemoProject, BoardLoadsWithItsCodesAndDNP) {
  auto d = kicad::Load(kDemo);
  ASSERT_TRUE(d) << d.error().Message();
  EXPECT_EQ(d->Name, "demo");
  EXPECT_EQ(d->Placements.size(), 13u);
  EXPECT_EQ(d->Layers, 2);
  EXPECT_NEAR(d->BoardW, 48, 0.01);
  EXPECT_NEAR(d->BoardH, 30, 0.01);
  EXPECT_FALSE(d->Nets.empty());
  int coded = 0, dnp = 0;
  for (const kicad::Item& it : d->Items) {
    coded += !it.LCSC.empty();
    dnp += it.DNP;
  }
  EXPECT_EQ(d->Items.size(), 11u);  // 10k and 100nF pairs share a line
  EXPECT_EQ(coded, 6);
  EXPECT_EQ(dnp, 1);
}

TEST(DemoProject, CsvPairLoads) {
  auto d = kicad::Load(kDemo + "/demo-bom.csv");
  ASSERT_TRUE(d) << d.error().Message();
  EXPECT_EQ(d->Items.size(), 10u);
  EXPECT_EQ(d->Placements.size(), 12u);
  EXPECT_EQ(d->CPLPath, kDemo + "/demo-pos.csv");
  // The placement file keeps the board's coordinates (millimetres, Y down).
  const kicad::Placement& r1 = d->Placements.front();
  EXPECT_EQ(r1.Designator, "R1");
  EXPECT_DOUBLE_EQ(r1.X, 12);
  EXPECT_DOUBLE_EQ(r1.Y, 8);
}

TEST(DemoProject, SchematicMatchesTheBoard) {
  auto sch = kicad::LoadSchematic(kDemo + "/demo.kicad_sch");
  ASSERT_TRUE(sch) << sch.error().Message();
  auto board = kicad::Load(kDemo);
  ASSERT_TRUE(board);
  std::set<std::string> schRefs, boardRefs;
  for (const auto& s : sch->Symbols) schRefs.insert(s.Ref);
  for (const auto& p : board->Placements) boardRefs.insert(p.Designator);
  EXPECT_EQ(schRefs, boardRefs);
}

}  // namespace
