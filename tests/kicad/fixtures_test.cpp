// Every real board loads, and what the reader makes of it agrees with a plain text scan of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/pcb.hpp"
#include "support/compare.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace {

struct Scanned {
  std::string ref;
  std::string value;
  std::string layer = "top";
  std::string lcsc;
  bool dnp = false, exclude = false;
  // No pads, only bare holes, a fiducial mark, copper that is no part (a mounting hole, net tie,
  // solder jumper or wire pad), or kept out of the position files.
  bool nothingToPlace = false;
  auto operator<=>(const Scanned&) const = default;
};

std::string describe(const Scanned& s) {
  return s.ref + ": value \"" + s.value + "\", " + s.layer + ", code \"" + s.lcsc + "\"" + (s.dnp ? ", dnp" : "") +
         (s.exclude ? ", excluded from the bom" : "") + (s.nothingToPlace ? ", nothing to place" : "");
}

// Reads footprints from the text by lines, the way a person would with grep. KiCad starts each
// top-level element on its own line with one step of indentation: a tab since KiCad 8, two spaces
// in KiCad 6 and 7 (whose files may also end their lines with CR LF). KiCad 6 and 7 write the layer
// on the footprint's first line and the designator and value as text entries; a property called
// "Value" there is the designer's own field.
struct Scan {
  std::vector<Scanned> footprints;
  std::set<std::string> nets;  // every named net a footprint's pad is on
};

Scan scanBoard(const std::string& text) {
  const bool tabs = text.find("\n\t(") != std::string::npos;
  const std::string step = tabs ? "\t" : "  ";
  const std::string child = "^" + step + step + R"(\()";
  const std::regex prop(child + R"re(property "([^"]*)" "((?:[^"\\]|\\.)*)")re");
  const std::regex fpText(child + R"re(fp_text (reference|value) "((?:[^"\\]|\\.)*)")re");
  const std::regex layer(R"re(\(layer "([^"]*)"\))re");
  const std::regex attr(child + R"re(attr ([^)]*)\))re");
  // Pad nets as KiCad writes them: (net 3 "GND") or, since KiCad 10, (net "GND").
  const std::regex net(R"re(\(net (?:\d+ )?"((?:[^"\\]|\\.)+)"\))re");
  // Designers mark a part not fitted with a yes in a DNP field, or with the value itself.
  const std::regex dnpName(R"(dnp|do[ _-]?not[ _-]?populate)", std::regex::icase);
  const std::regex dnpYes(R"(1|t|true|yes|dnp)", std::regex::icase);
  const std::regex dnpValue(R"(\s*(dnp|dni|nf|no[ _-]+fit|not[ _-]+fitted)\s*)", std::regex::icase);
  const std::regex pad(child + R"re(pad "[^"]*" ([a-z_]+))re");
  // The footprint's name after its library, by what it starts with.
  const std::regex copperName(R"re(^\s*\((?:footprint|module) "(?:[^"]*:)?(mountinghole|mounting_hole|nettie|net_tie|solderjumper|solder_jumper|solderwire))re",
                              std::regex::icase);
  Scan out;
  Scanned cur;
  int pads = 0, bareHoles = 0, fiducials = 0;
  bool fiducialName = false, copperOnly = false, netTieGroups = false, notPositioned = false;
  std::string textRef, textValue;
  bool in = false, hasTextRef = false, hasTextValue = false;
  auto flush = [&] {
    if (hasTextRef) cur.ref = textRef;
    if (hasTextValue) cur.value = textValue;
    if (std::regex_match(cur.value, dnpValue)) cur.dnp = true;
    bool solderJumperRef = base::ToLower(cur.ref).starts_with("sj") && cur.ref.size() > 2 &&
                           std::isdigit(static_cast<unsigned char>(cur.ref[2]));
    cur.nothingToPlace = pads == 0 || bareHoles == pads || fiducials == pads || fiducialName || copperOnly ||
                         netTieGroups || solderJumperRef || notPositioned;
    if (in && !cur.ref.empty()) out.footprints.push_back(cur);
    in = false;
  };
  for (std::string line : base::Split(text, '\n')) {
    if (line.ends_with('\r')) line.pop_back();
    std::smatch m;
    if (line.starts_with(step + "(")) {
      flush();
      in = line.starts_with(step + "(footprint ");
      cur = Scanned{};
      hasTextRef = hasTextValue = false;
      pads = bareHoles = fiducials = 0;
      fiducialName = in && base::ToLower(line).find("fiducial") != std::string::npos;
      copperOnly = in && std::regex_search(line, copperName);
      netTieGroups = notPositioned = false;
      if (in && std::regex_search(line, m, layer)) cur.layer = m[1].str().starts_with("B.") ? "bottom" : "top";
      continue;
    }
    if (!in) continue;
    if (std::smatch n; std::regex_search(line, n, net)) out.nets.insert(n[1]);
    if (std::smatch n; std::regex_search(line, n, pad)) ++pads, bareHoles += n[1] == "np_thru_hole";
    if (line.find("(property pad_prop_fiducial") != std::string::npos) ++fiducials;
    if (line.starts_with(step + step + "(net_tie_pad_groups")) netTieGroups = true;
    if (std::regex_search(line, m, prop)) {
      std::string name = base::ToLower(m[1].str());
      if (name == "reference") cur.ref = m[2];
      else if (name == "value") cur.value = m[2];
      else if ((name.find("lcsc") != std::string::npos || name.find("jlc") != std::string::npos) && m[2].length() > 0)
        cur.lcsc = m[2];
      else if (std::regex_match(name, dnpName) && std::regex_match(m[2].str(), dnpYes))
        cur.dnp = true;
    } else if (std::regex_search(line, m, fpText)) {
      bool isRef = m[1] == "reference";
      if (isRef && !hasTextRef) textRef = m[2], hasTextRef = true;
      if (!isRef && !hasTextValue) textValue = m[2], hasTextValue = true;
    } else if (line.starts_with(step + step + "(layer ") && std::regex_search(line, m, layer)) {
      cur.layer = m[1].str().starts_with("B.") ? "bottom" : "top";
    } else if (std::regex_search(line, m, attr)) {
      for (const auto& w : base::Split(m[1].str(), ' ')) {
        if (w == "dnp") cur.dnp = true;
        if (w == "exclude_from_bom") cur.exclude = true;
        if (w == "exclude_from_pos_files") notPositioned = true;
      }
    }
  }
  flush();
  return out;
}

kicad::Component byRef(const kicad::Project& p, const std::string& ref) {
  for (const auto& c : p.Components)
    if (c.Ref == ref) return c;
  ADD_FAILURE() << "no " << ref;
  return kicad::Component{};
}

}  // namespace

// One case per board, so every board's disagreements are reported.
class EveryBoard : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryBoard, FootprintsAndNetsAgreeWithATextScan) {
  REQUIRE_FIXTURES();
  std::string path = testsupport::BoardOf(GetParam());
  auto p = kicad::LoadProject(path);
  ASSERT_TRUE(p) << path << ": " << p.error().Message();
  Scan scan = scanBoard(*base::ReadFile(path));
  std::vector<Scanned> read;
  for (const auto& c : p->Components)
    read.push_back({c.Ref, c.Value, c.Layer, c.LCSC, c.DNP, c.ExcludeBOM, !c.NothingToPlace.empty()});
  // Designators may repeat (panel copies), so compare as sorted lists.
  std::sort(read.begin(), read.end());
  std::sort(scan.footprints.begin(), scan.footprints.end());
  ASSERT_TRUE(testsupport::SameItems<Scanned>(scan.footprints, read, describe));
  for (size_t i = 1; i < p->Components.size(); ++i)
    EXPECT_FALSE(kicad::refLess(p->Components[i].Ref, p->Components[i - 1].Ref));
  EXPECT_GE(p->Layers, 2);

  std::set<std::string> nets;
  for (const kicad::Net& n : p->Nets()) nets.insert(n.Name);
  EXPECT_FALSE(scan.nets.empty());
  std::vector<std::string> missing, extra;
  std::set_difference(scan.nets.begin(), scan.nets.end(), nets.begin(), nets.end(), std::back_inserter(missing));
  std::set_difference(nets.begin(), nets.end(), scan.nets.begin(), scan.nets.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << missing.size() << " nets of the file not read, first \"" << missing.front() << '"';
  EXPECT_TRUE(extra.empty()) << extra.size() << " nets read that the file lacks, first \"" << extra.front() << '"';
}

INSTANTIATE_TEST_SUITE_P(Real, EveryBoard, ::testing::ValuesIn(testsupport::KicadProjects()),
                         [](const auto& info) { return testsupport::CaseName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryBoard);

TEST(RealBoards, AllFixtureBoardsAreThere) {
  REQUIRE_FIXTURES();
  EXPECT_GE(testsupport::KicadProjects().size(), 10u);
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
  EXPECT_EQ(hmi.Name, "Module17-HMI");
  // KiCad 10 writes pad nets by name alone.
  auto kaseta = *kicad::LoadProject(kicad + "kaseta");
  EXPECT_EQ(kaseta.Nets().size(), 82u);
  size_t pads = 0, onNets = 0;
  for (const auto& c : kaseta.Components)
    for (const auto& l : c.Lands) ++pads, onNets += !l.Net.empty();
  EXPECT_EQ(pads, 301u);
  EXPECT_EQ(onNets, 262u);
  auto tt = *kicad::LoadProject(kicad + "tt-demoboard/tinytapeout-demo.kicad_pcb");
  EXPECT_TRUE(byRef(tt, "R53").DNP);
  EXPECT_TRUE(byRef(tt, "TTLOGO1").DNP);
}

TEST(RealBoards, KiCad6And7FactsReadByHand) {
  REQUIRE_FIXTURES();
  const std::string older = testsupport::FixturesDir() + "/kicad-6-7/";
  struct Case {
    std::string dir;
    size_t components, bottom, coded, distinctCodes, excluded;
    double w, h;  // outline bounding box, mm
  };
  const Case cases[] = {
      // KiCad 7; the outline is one polygon, the codes sit in "JLCPCB Part #" properties.
      {"ctf2023-badge", 44, 8, 34, 15, 9, 89.2, 99.8},
      // KiCad 6; no catalog codes, four silkscreen labels excluded from the BOM.
      {"bitaxe-max-v2", 151, 17, 0, 0, 4, 56.5, 99.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    auto p = kicad::LoadProject(older + c.dir);
    ASSERT_TRUE(p) << p.error().Message();
    size_t bottom = 0, coded = 0, excluded = 0;
    std::set<std::string> codes;
    for (const auto& x : p->Components) {
      bottom += x.Layer == "bottom";
      excluded += x.ExcludeBOM;
      if (!x.LCSC.empty()) ++coded, codes.insert(x.LCSC);
    }
    EXPECT_EQ(p->Components.size(), c.components);
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_EQ(coded, c.coded);
    EXPECT_EQ(codes.size(), c.distinctCodes);
    EXPECT_EQ(excluded, c.excluded);
    EXPECT_NEAR(p->BoardW, c.w, 0.05);
    EXPECT_NEAR(p->BoardH, c.h, 0.05);
  }

  auto bitaxe = *kicad::LoadProject(older + "bitaxe-max-v2");
  // C19 carries a distributor number in a user property called "Value" beside its real value.
  EXPECT_EQ(byRef(bitaxe, "C19").Value, "0.1uF");
  EXPECT_EQ(byRef(bitaxe, "U12").Layer, "bottom");
  EXPECT_EQ(byRef(bitaxe, "kibuzzard-6387EEBE").ExcludeBOM, true);
  auto ctf = *kicad::LoadProject(older + "ctf2023-badge/rp-micro.kicad_pcb");
  EXPECT_EQ(byRef(ctf, "C15").LCSC, "C307331");
  EXPECT_EQ(byRef(ctf, "C15").Value, "100nF");
  EXPECT_TRUE(byRef(ctf, "J3").ExcludeBOM);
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

// KiCad 6 has no "dnp" attribute; this board marks its not-fitted parts with a field DNP = "T".
TEST(RealBoards, KiCad6DNPFieldsMarkPartsNotFitted) {
  REQUIRE_FIXTURES();
  std::string path = testsupport::BoardOf(testsupport::FixturesDir() + "/kicad-6-7/bitaxe-max-v2");
  std::string text = *base::ReadFile(path);
  // The footprints are cut apart at their opening lines, and each piece names its designator.
  std::set<std::string> marked;
  const std::regex ref(R"re(\(fp_text reference "([^"]*)")re");
  size_t at = text.find("\n  (footprint ");
  while (at != std::string::npos) {
    size_t next = text.find("\n  (footprint ", at + 1);
    std::string piece = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::smatch m;
    if (piece.find("(property \"DNP\" \"T\")") != std::string::npos && std::regex_search(piece, m, ref))
      marked.insert(m[1]);
    at = next;
  }
  ASSERT_EQ(marked.size(), 43u);

  auto p = kicad::LoadProject(path);
  ASSERT_TRUE(p);
  std::set<std::string> read;
  for (const auto& c : p->Components) {
    if (!c.DNP) continue;
    read.insert(c.Ref);
    EXPECT_EQ(c.DNPReason, "field DNP=T") << c.Ref;
  }
  ASSERT_TRUE(testsupport::SameItems<std::string>(std::vector<std::string>(marked.begin(), marked.end()),
                                                  std::vector<std::string>(read.begin(), read.end()),
                                                  [](const std::string& ref) { return ref; }));
}

// Counted by hand in the files: Glasgow marks twelve footprints with a field DNP = "DNP" (five of
// them also valued "DNP", the field comes first) and carries an empty "dnp" field that marks
// nothing; the M17 main board uses the attribute alone, on seven footprints.
TEST(RealBoards, NotFittedPartsGiveTheirReason) {
  REQUIRE_FIXTURES();
  struct Case {
    std::string board;
    std::map<std::string, int> reasons;
  };
  const Case cases[] = {
      {"glasgow-revc3", {{"field DNP=DNP", 12}}},
      {"m17-mainboard", {{"dnp attribute", 7}}},
  };
  for (const Case& c : cases) {
    auto p = kicad::LoadProject(testsupport::FixturesDir() + "/kicad/" + c.board);
    ASSERT_TRUE(p) << c.board;
    std::map<std::string, int> reasons;
    for (const auto& fp : p->Components) {
      EXPECT_EQ(fp.DNP, !fp.DNPReason.empty()) << fp.Ref;
      if (fp.DNP) ++reasons[fp.DNPReason];
    }
    EXPECT_EQ(reasons, c.reasons) << c.board;
  }
}
