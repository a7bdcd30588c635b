// KiCad itself loads a board the program saved and reads exactly the choices written into it:
// the part codes, exclusions and rotation overrides, and nothing else changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "kicad/pcb.hpp"
#include "kicad/write.hpp"
#include "support/fixtures.hpp"
#include "support/kicadoracle.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

using json = nlohmann::json;

std::string placeKey(const std::string& ref, double x, double y) {
  return ref + " at " + base::Sprintf("%.4f,%.4f", x, y);
}

// KiCad's reading of every footprint, keyed by designator and place (several may share "REF**");
// absent when KiCad's module is not installed.
std::optional<std::map<std::string, json>> kicadFootprints(const std::string& board) {
  auto text = testsupport::KicadDump("footprints", board);
  if (!text) return std::nullopt;
  std::map<std::string, json> out;
  for (const std::string& line : base::Split(std::string(base::TrimSpace(*text)), '\n')) {
    json fp = json::parse(line, nullptr, false);
    EXPECT_FALSE(fp.is_discarded()) << line;
    if (fp.is_discarded()) continue;
    out[placeKey(fp["ref"].get<std::string>(), fp["x"].get<double>(), fp["y"].get<double>())] = fp;
  }
  return out;
}

bool isCodeProperty(const std::string& name) {
  std::string lower = base::ToLower(name);
  return lower.find("lcsc") != std::string::npos || lower.find("jlc") != std::string::npos;
}

class KicadBoards : public ::testing::TestWithParam<const char*> {};

TEST_P(KicadBoards, KicadReadsExactlyTheChoicesWritten) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad-6-7/" + GetParam(), dir.path());
  auto read = kicadFootprints(board);
  REQUIRE_KICAD(read);
  std::map<std::string, json> before = std::move(*read);
  ASSERT_FALSE(before.empty());

  auto project = LoadProject(board);
  ASSERT_TRUE(project.has_value()) << project.error().Message();
  // A spread of choices over the board: codes (new and replacing), exclusions both ways, and
  // rotation overrides set.
  CodeMap codes;
  ExclusionMap exclusions;
  RotationMap rotations;
  std::map<std::string, const Component*> chosen;
  for (size_t i = 0; i < project->Components.size(); ++i) {
    const Component& c = project->Components[i];
    std::string key = placeKey(c.Ref, c.X, c.Y);
    ASSERT_TRUE(before.contains(key)) << key << " is not a footprint KiCad reads";
    if (i % 3 == 0) codes[c.Key()] = "C" + std::to_string(100000 + i);
    if (i % 4 == 1) exclusions[c.Key()] = !c.ExcludeBOM;
    if (i % 5 == 2) rotations[c.Key()] = static_cast<int>(i % 4) * 90 - 90;
    if (i % 3 == 0 || i % 4 == 1 || i % 5 == 2) chosen[key] = &c;
  }
  auto written = WriteBack(board, codes, exclusions, rotations);
  ASSERT_TRUE(written.has_value()) << written.error().Message();

  std::map<std::string, json> after = kicadFootprints(board).value_or(std::map<std::string, json>{});
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [key, was] : before) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(after.contains(key)) << "KiCad no longer reads this footprint";
    json now = after.at(key);
    json expected = was;
    if (auto c = chosen.find(key); c != chosen.end()) {
      FootprintKey fk = c->second->Key();
      if (auto code = codes.find(fk); code != codes.end()) {
        // The code lands in one part-code property, an existing one or a new one; no other moves.
        std::string changed;
        for (const auto& [name, value] : now["properties"].items())
          if (!was["properties"].contains(name) || was["properties"][name] != value) {
            ASSERT_TRUE(changed.empty() || name == "taldrun_rot") << "properties " << changed << " and " << name;
            if (name != "taldrun_rot") changed = name;
          }
        ASSERT_TRUE(isCodeProperty(changed)) << "the code went into \"" << changed << '"';
        ASSERT_EQ(now["properties"][changed], code->second);
        expected["properties"][changed] = code->second;
      }
      if (auto ex = exclusions.find(fk); ex != exclusions.end()) {
        expected["exclude_from_bom"] = ex->second;
        expected["exclude_from_pos_files"] = ex->second;
      }
      if (auto rot = rotations.find(fk); rot != rotations.end())
        expected["properties"]["taldrun_rot"] = std::to_string(*rot->second);
    }
    ASSERT_EQ(now, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Real, KicadBoards, ::testing::Values("smartknob-view-base", "bitaxe-max-v2"),
                         [](const auto& info) { return testsupport::CaseName(info.param); });

}  // namespace
}  // namespace kicad
