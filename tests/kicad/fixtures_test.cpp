// Every real board loads, and what the reader makes of it agrees with a plain text scan of the file.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/pcb.hpp"
#include "support/fixtures.hpp"

namespace {

struct Scanned {
  std::string ref;
  std::string layer = "top";
  std::string lcsc;
  bool dnp = false, exclude = false;
  auto operator<=>(const Scanned&) const = default;
};

// Reads footprints from the text by lines, the way a person would with grep: KiCad writes each
// top-level footprint starting on its own line with one tab of indentation.
std::vector<Scanned> scanFootprints(const std::string& text) {
  static const std::regex prop(R"re(^\t\t\(property "([^"]*)" "((?:[^"\\]|\\.)*)")re");
  static const std::regex layer(R"re(^\t\t\(layer "([^"]*)"\))re");
  static const std::regex attr(R"re(^\t\t\(attr ([^)]*)\))re");
  std::vector<Scanned> out;
  Scanned cur;
  bool in = false;
  auto flush = [&] {
    if (in && !cur.ref.empty()) out.push_back(cur);
    in = false;
  };
  for (const std::string& line : base::Split(text, '\n')) {
    if (line.starts_with("\t(")) {
      flush();
      in = line.starts_with("\t(footprint ");
      cur = Scanned{};
      continue;
    }
    if (!in) continue;
    std::smatch m;
    if (std::regex_search(line, m, prop)) {
      std::string name = base::ToLower(m[1].str());
      if (name == "reference") cur.ref = m[2];
      else if ((name.find("lcsc") != std::string::npos || name.find("jlc") != std::string::npos) && m[2].length() > 0)
        cur.lcsc = m[2];
    } else if (std::regex_search(line, m, layer)) {
      cur.layer = m[1].str().starts_with("B.") ? "bottom" : "top";
    } else if (std::regex_search(line, m, attr)) {
      for (const auto& w : base::Split(m[1].str(), ' ')) {
        if (w == "dnp") cur.dnp = true;
        if (w == "exclude_from_bom") cur.exclude = true;
      }
    }
  }
  flush();
  return out;
}

}  // namespace

TEST(RealBoards, EveryFootprintAgreesWithATextScan) {
  REQUIRE_FIXTURES();
  auto projects = testsupport::KicadProjects();
  ASSERT_GE(projects.size(), 6u);
  for (const auto& dir : projects) {
    std::string path = testsupport::BoardOf(dir);
    auto p = kicad::LoadProject(path);
    ASSERT_TRUE(p) << path << ": " << p.error().Message();
    auto scanned = scanFootprints(*base::ReadFile(path));
    std::vector<Scanned> read;
    for (const auto& c : p->Components) read.push_back({c.Ref, c.Layer, c.LCSC, c.DNP, c.ExcludeBOM});
    // Designators may repeat (panel copies), so compare as sorted lists.
    std::sort(read.begin(), read.end());
    std::sort(scanned.begin(), scanned.end());
    ASSERT_EQ(read.size(), scanned.size()) << path;
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], scanned[i]) << path << " " << scanned[i].ref;
    for (size_t i = 1; i < p->Components.size(); ++i)
      EXPECT_FALSE(kicad::refLess(p->Components[i].Ref, p->Components[i - 1].Ref)) << path;
    EXPECT_GE(p->Layers, 2) << path;
  }
}

TEST(RealBoards, FactsReadByHand) {
  REQUIRE_FIXTURES();
  const std::string kicad = testsupport::FixturesDir() + "/kicad/";
  struct Case {
    std::string dir;
    size_t components, bottom;
    double w, h;  // outline bounding box, mm
  };
  const Case cases[] = {
      {"m17-hmi", 59, 50, 97.0, 80.9},
      {"thunderscope-back-endcap", 9, 4, 103.0, 30.5},
      {"kaseta", 71, 41, 99.1, 109.2},
      {"tt-demoboard", 321, 5, 99.5, 78.0},
  };
  for (const auto& c : cases) {
    auto p = kicad::LoadProject(kicad + c.dir);
    ASSERT_TRUE(p) << c.dir;
    size_t bottom = std::count_if(p->Components.begin(), p->Components.end(),
                                  [](const auto& x) { return x.Layer == "bottom"; });
    EXPECT_EQ(p->Components.size(), c.components) << c.dir;
    EXPECT_EQ(bottom, c.bottom) << c.dir;
    EXPECT_NEAR(p->BoardW, c.w, 0.05) << c.dir;
    EXPECT_NEAR(p->BoardH, c.h, 0.05) << c.dir;
  }

  auto hmi = *kicad::LoadProject(kicad + "m17-hmi");
  auto byRef = [](const kicad::Project& p, const std::string& ref) {
    for (const auto& c : p.Components)
      if (c.Ref == ref) return c;
    ADD_FAILURE() << "no " << ref;
    return kicad::Component{};
  };
  EXPECT_EQ(hmi.Name, "Module17-HMI");
  auto tt = *kicad::LoadProject(kicad + "tt-demoboard/tinytapeout-demo.kicad_pcb");
  EXPECT_TRUE(byRef(tt, "R53").DNP);
  EXPECT_TRUE(byRef(tt, "TTLOGO1").DNP);
}

TEST(RealBoards, ThunderscopeOutlineOfArcsAndCirclesIsClosed) {
  REQUIRE_FIXTURES();
  auto p = kicad::LoadProject(testsupport::FixturesDir() + "/kicad/thunderscope-back-endcap");
  ASSERT_TRUE(p);
  // 32 lines, 3 circles of 48 segments, and at least two segments for each of the 40 arcs.
  EXPECT_GE(p->Outline.size(), 32u + 3 * 48 + 40 * 2);
  // A closed outline: every end point meets the end point of another segment.
  std::vector<kicad::Point> ends;
  for (const auto& s : p->Outline) ends.push_back(s.A), ends.push_back(s.B);
  for (size_t i = 0; i < ends.size(); ++i) {
    size_t partners = 0;
    for (size_t j = 0; j < ends.size(); ++j)
      if (j != i && std::hypot(ends[i].X - ends[j].X, ends[i].Y - ends[j].Y) < 1e-6) ++partners;
    EXPECT_GE(partners, 1u) << "loose end at " << ends[i].X << "," << ends[i].Y;
  }
  // The extent holds the outline and every footprint.
  EXPECT_LE(p->Min.X, p->Outline.front().A.X);
  EXPECT_GE(p->Max.X - p->Min.X, p->BoardW - 1e-9);
}
