// Automatic assignment of whole real boards against the generated catalog, on copies whose
// resistors carry bare-number values; then every table change taken back and redone, and the
// board saved.
#include <gmock/gmock.h>

#include <cmath>
#include <regex>

#include "assign_support.hpp"
#include "base/paths.hpp"
#include "support/passivereadings.hpp"
#include "tui/components/undo.hpp"
#include "value/value.hpp"

namespace {

using namespace assigntest;

// The catalog states each passive's value as a parameter ("27Ω", "100nF", "4.7uH"): read it
// here with a reader of that one regular form, independent of the program's own.
std::optional<double> statedValue(const part::Part& p, value::Kind kind) {
  const char* name = kind == value::Resistance ? "Resistance" : kind == value::Capacitance ? "Capacitance" : "Inductance";
  for (const part::Param& param : p.Params) {
    if (param.Name != name) continue;
    static const std::regex form(R"(^([0-9]+(?:\.[0-9]+)?)(p|n|u|µ|m|k|M|G)?(Ω|F|H)$)");
    std::smatch m;
    if (!std::regex_match(param.Value, m, form)) return std::nullopt;
    static const std::map<std::string, double> prefix = {{"", 1},     {"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"µ", 1e-6},
                                                         {"m", 1e-3}, {"k", 1e3},   {"M", 1e6},  {"G", 1e9}};
    return std::stod(m[1].str()) * prefix.at(m[2].str());
  }
  return std::nullopt;
}

char kindLetter(value::Kind k) { return k == value::Resistance ? 'R' : k == value::Capacitance ? 'C' : 'L'; }

class FixtureAssign : public AssignTest {
 protected:
  // A copy of the fixture project; with `fresh`, the table starts with no codes at all, as on a
  // board no one has ordered yet, so every line item asks for a part.
  tui::Model openCopy(const std::string& project, bool fresh = false) {
    dirs.push_back(std::make_unique<testsupport::TempDir>());
    board = testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/" + project, dirs.back()->path());
    tui::Model m = model();
    m.mode = tui::modeLoad;
    m.load.field.SetValue(board);
    m.load.focusPath();
    settle(m, tui::route(m, key("enter")));
    if (fresh)
      for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
        m.items[i].LCSC.clear();
        m.assigned[i].reset();
      }
    return m;
  }
  std::vector<std::unique_ptr<testsupport::TempDir>> dirs;
  std::string board;
};

TEST_F(FixtureAssign, EveryReadyPassiveHasAPartOfTheDesignsValue) {
  REQUIRE_FIXTURES();
  for (const char* project : {"m17-mainboard", "tt-demoboard"}) {
    SCOPED_TRACE(project);
    tui::Model m = openCopy(project, true);
    ASSERT_FALSE(m.items.empty()) << m.err;
    settle(m, tui::route(m, key("a", "a")));
    ASSERT_TRUE(m.review.open);
    int checked = 0, bare = 0;
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
      const kicad::Item& it = m.items[i];
      value::Kind implied = value::ImpliedKind(it.ID());
      if (tui::stateOf(m, i) != tui::stateOK || implied == value::None || !m.assigned[i]) continue;
      auto want = testsupport::ExpectedReadings().find({kindLetter(implied), it.Value});
      ASSERT_NE(want, testsupport::ExpectedReadings().end()) << it.ID() << " " << it.Value;
      ASSERT_NE(want->second.kind, value::None) << it.ID() << " \"" << it.Value << "\" is ready without a value";
      std::optional<double> got = statedValue(*m.assigned[i], want->second.kind);
      ASSERT_TRUE(got) << it.ID() << " got " << m.assigned[i]->Code << " which states no " << value::String(want->second.kind);
      EXPECT_NEAR(*got, want->second.magnitude, want->second.magnitude * 1e-9)
          << it.ID() << " \"" << it.Value << "\" got " << m.assigned[i]->Code << " " << m.assigned[i]->Description();
      ++checked;
      bare += std::all_of(it.Value.begin(), it.Value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    }
    EXPECT_GT(checked, 5) << "auto-assign gave too few passives a part to judge by";
    EXPECT_GT(bare, 0) << "no resistor written as a bare number was assigned";
  }
}

TEST_F(FixtureAssign, UndoingEveryChangeLeavesTheBoardByteIdenticalAfterASave) {
  REQUIRE_FIXTURES();
  tui::Model m = openCopy("tt-demoboard");
  ASSERT_FALSE(m.items.empty()) << m.err;
  std::string original = base::ReadFile(board).value_or("");
  ASSERT_FALSE(original.empty());
  settle(m, tui::route(m, key("a", "a")));
  tui::route(m, key("esc"));
  ASSERT_GT(m.autoOK, 0);
  // One of each change the table makes, on rows that are not do-not-populate.
  int row = 0;
  while (row < static_cast<int>(m.view.size()) && m.items[m.view[row]].DNP) ++row;
  ASSERT_LT(row + 1, static_cast<int>(m.view.size()));
  m.cursor = row;
  tui::route(m, key("x", "x"));
  tui::route(m, key("o", "o"));
  tui::route(m, key("o", "o"));
  m.cursor = row + 1;
  tui::route(m, key("c", "c"));
  std::vector<tui::itemSnap> changed;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) changed.push_back(tui::snapOf(m, i));
  int steps = static_cast<int>(m.undo.done.size());
  EXPECT_GE(steps, 4);

  for (int k = 0; k < steps; ++k) tui::route(m, key("u", "u"));
  EXPECT_EQ(m.flash.rfind("undone: ", 0), 0u) << m.flash;
  tui::route(m, key("u", "u"));
  EXPECT_EQ(m.flash, "nothing to undo");
  settle(m, tui::route(m, key("w", "w")));
  EXPECT_TRUE(m.err.empty()) << m.err;
  std::string after = base::ReadFile(board).value_or("");
  EXPECT_TRUE(after == original) << "the board changed although every change was taken back";

  for (int k = 0; k < steps; ++k) tui::route(m, key("U", "U"));
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    EXPECT_EQ(tui::snapOf(m, i).choice, changed[i].choice) << m.items[i].ID();
  }
  settle(m, tui::route(m, key("w", "w")));
  EXPECT_FALSE(base::ReadFile(board).value_or("") == original) << "the redone changes were not saved";
}

}  // namespace
