// Choices belong to footprints, not designators: a board re-annotated between loading and saving
// still gets each code on the footprint it was chosen for, and what moved is told; footprints that
// share a designator each get their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/drift.hpp"
#include "kicad/pcb.hpp"
#include "kicad/sexp.hpp"
#include "kicad/write.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"

namespace kicad {
namespace {

// The designator element of a footprint, found the way KiCad writes it (text entry in 6 and 7,
// property in 8 and later), independently of the reader and writer under test.
Node designatorNode(Node fp) {
  for (Node k : fp.Children()) {
    if (k.Head() == "fp_text" && k.Arg(1) == "reference") {
      int i = 0;
      for (Node v : k.Children())
        if (i++ == 2) return v;
    }
  }
  for (Node k : fp.Children()) {
    if (k.Head() == "property" && base::ToLower(k.Arg(1)) == "reference") {
      int i = 0;
      for (Node v : k.Children())
        if (i++ == 2) return v;
    }
  }
  return {};
}

// The board text with the designators of its footprints replaced, in file order, by `refs`
// (one per footprint that has a designator), as another program re-annotating it would.
std::string reannotated(const std::string& text, const std::vector<std::string>& refs) {
  auto tree = parseSexp(text);
  EXPECT_TRUE(tree.has_value());
  std::string out;
  size_t cursor = 0, i = 0;
  for (Node fp : tree->Root().Children()) {
    if (fp.Head() != "footprint") continue;
    Node d = designatorNode(fp);
    if (!d || d.Atom().empty()) continue;
    out.append(text, cursor, d.Start() - cursor);
    out += quoteAtom(refs.at(i++));
    cursor = d.End();
  }
  out.append(text, cursor);
  return out;
}

// The designators of the board's footprints in file order.
std::vector<std::string> designators(const std::string& text) {
  auto tree = parseSexp(text);
  std::vector<std::string> out;
  for (Node fp : tree->Root().Children()) {
    if (fp.Head() != "footprint") continue;
    if (Node d = designatorNode(fp); d && !d.Atom().empty()) out.emplace_back(d.Atom());
  }
  return out;
}

std::map<FootprintKey, const Component*> byKey(const Project& p) {
  std::map<FootprintKey, const Component*> out;
  for (const Component& c : p.Components) out.emplace(c.Key(), &c);
  return out;
}

class Reannotated : public ::testing::TestWithParam<std::string> {};

// Two footprints of one kind swap designators after loading; the one a code was chosen for keeps
// it under its new name, the other keeps its own, and the swap is what the save is told moved.
TEST_P(Reannotated, ASwapBetweenLoadAndSaveLeavesEachCodeOnItsFootprint) {
  testsupport::TempDir dir;
  std::string board = testsupport::CopyProject(GetParam(), dir.path());
  auto loaded = LoadProject(board);
  ASSERT_TRUE(loaded) << loaded.error().Message();
  // Two footprints of the same footprint name with identities of their own.
  std::map<std::string, int> idCount;
  for (const Component& c : loaded->Components) ++idCount[c.ID];
  const Component *a = nullptr, *b = nullptr;
  for (const Component& c : loaded->Components) {
    if (c.ID.empty() || idCount[c.ID] > 1) continue;
    for (const Component& o : loaded->Components)
      if (&o != &c && !o.ID.empty() && idCount[o.ID] == 1 && o.Footprint == c.Footprint && o.Ref != c.Ref) {
        a = &c, b = &o;
        break;
      }
    if (a) break;
  }
  if (!a) GTEST_SKIP() << "no two footprints of one kind with identities";

  std::string text = base::ReadFile(board).value();
  std::vector<std::string> refs = designators(text);
  for (std::string& r : refs) r = r == a->Ref ? b->Ref : r == b->Ref ? a->Ref : r;
  ASSERT_TRUE(WriteFileAtomic(board, reannotated(text, refs)));

  auto now = LoadProject(board);
  ASSERT_TRUE(now) << now.error().Message();
  CodeMap codes{{a->Key(), "C999999"}};
  auto drift = DriftOf(FactsOf(*loaded), *now, {a->Key()}, codes);
  ASSERT_EQ(drift.size(), 1u);
  EXPECT_EQ(drift[0].Text(), a->Ref + " is now " + b->Ref);

  auto res = WriteBack(board, codes, {}, {});
  ASSERT_TRUE(res) << res.error().Message();
  auto after = LoadProject(board);
  ASSERT_TRUE(after);
  auto comps = byKey(*after);
  ASSERT_TRUE(comps.contains(a->Key()) && comps.contains(b->Key()));
  EXPECT_EQ(comps[a->Key()]->LCSC, "C999999");
  EXPECT_EQ(comps[a->Key()]->Ref, b->Ref);
  EXPECT_EQ(comps[b->Key()]->LCSC, b->LCSC) << "the other footprint keeps its own code";
  EXPECT_EQ(comps[b->Key()]->Ref, a->Ref);
}

INSTANTIATE_TEST_SUITE_P(Real, Reannotated, ::testing::ValuesIn(testsupport::KicadProjects()),
                         [](const auto& info) { return testsupport::CaseName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Reannotated);

// Property: whatever permutation of designators another program applies between loading and
// saving, every chosen code lands on the footprint identity it was chosen for and no other
// footprint's code changes.
TEST(Reannotation, RandomPermutationsNeverMoveAChoiceToAnotherFootprint) {
  REQUIRE_FIXTURES();
  for (const char* project : {"kicad/kaseta", "kicad-6-7/tkey-tk1"}) {
    testsupport::TempDir dir;
    std::string board = testsupport::CopyProject(testsupport::FixturesDir() + "/" + project, dir.path());
    const std::string original = base::ReadFile(board).value();
    auto loaded = LoadProject(board);
    ASSERT_TRUE(loaded) << loaded.error().Message();
    std::vector<std::string> refs = designators(original);
    std::mt19937 rng(20250);
    for (int round = 0; round < 12; ++round) {
      ASSERT_TRUE(WriteFileAtomic(board, original));
      CodeMap codes;
      for (const Component& c : loaded->Components)
        if (!c.ID.empty() && rng() % 3 == 0) codes[c.Key()] = "C7" + std::to_string(rng() % 100000);
      std::vector<std::string> shuffled = refs;
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      ASSERT_TRUE(WriteFileAtomic(board, reannotated(original, shuffled)));

      auto res = WriteBack(board, codes, {}, {});
      ASSERT_TRUE(res) << res.error().Message();
      auto after = LoadProject(board);
      ASSERT_TRUE(after) << after.error().Message();
      auto now = byKey(*after);
      for (const Component& was : loaded->Components) {
        ASSERT_TRUE(now.contains(was.Key())) << project << " " << was.Ref;
        auto chosen = codes.find(was.Key());
        EXPECT_EQ(now[was.Key()]->LCSC, chosen != codes.end() ? chosen->second : was.LCSC)
            << project << " round " << round << ": footprint loaded as " << was.Ref << ", now "
            << now[was.Key()]->Ref;
      }
    }
  }
}

const std::string kBoard =
    "(kicad_pcb\n"
    "\t(footprint \"R_0603\" (layer \"F.Cu\") (uuid \"a\")\n"
    "\t\t(property \"Reference\" \"R1\")\n\t\t(property \"Value\" \"1k\")\n\t\t(property \"LCSC\" \"C1\"))\n"
    "\t(footprint \"R_0603\" (layer \"F.Cu\") (uuid \"b\")\n"
    "\t\t(property \"Reference\" \"R2\")\n\t\t(property \"Value\" \"4k7\"))\n"
    "\t(footprint \"R_0603\" (layer \"F.Cu\") (uuid \"c\")\n"
    "\t\t(property \"Reference\" \"R3\")\n\t\t(property \"Value\" \"10k\"))\n"
    ")\n";

TEST(Drift, RenamedGoneAndValueOrCodeChangedUnderAChosenCode) {
  testsupport::TempDir dir;
  std::string board = dir.write("b.kicad_pcb", kBoard);
  auto loaded = LoadProject(board);
  ASSERT_TRUE(loaded);
  std::string changed = kBoard;
  auto replace = [&](const std::string& from, const std::string& to) { changed.replace(changed.find(from), from.size(), to); };
  replace("\"R1\"", "\"R9\"");      // renamed
  replace("\"C1\"", "\"C5\"");      // its code changed by someone else
  replace("\"4k7\"", "\"47k\"");    // a value changed under a chosen code
  changed.erase(changed.find("\t(footprint \"R_0603\" (layer \"F.Cu\") (uuid \"c\")"),
                changed.find(")\n", changed.find("\"10k\"")) + 2 - changed.find("\t(footprint \"R_0603\" (layer \"F.Cu\") (uuid \"c\")"));
  std::string now = dir.write("now.kicad_pcb", changed);
  auto current = LoadProject(now);
  ASSERT_TRUE(current) << current.error().Message();
  ASSERT_EQ(current->Components.size(), 2u);

  FootprintKey r1{"a", "R1", 0}, r2{"b", "R2", 0}, r3{"c", "R3", 0};
  auto drift = DriftOf(FactsOf(*loaded), *current, {r1, r2, r3}, {{r1, "C2"}, {r2, "C3"}});
  std::vector<std::string> texts;
  for (const Drift& d : drift) texts.push_back(d.Text());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "R1 is now R9",
                       "R1: code C1 was changed to C5 elsewhere; the save puts C2 there",
                       "R2: value 4k7 is now 47k, under the chosen code C3",
                       "R3 is no longer on the board: its choices are dropped",
                   }));
  EXPECT_TRUE(DriftOf(FactsOf(*loaded), *loaded, {r1, r2, r3}, {{r1, "C2"}}).empty());
  EXPECT_TRUE(DriftOf(FactsOf(*loaded), *current, {}, {}).empty()) << "changes under no choice are not told";
}

// Two footprints that share the designator R1, as KiCad writes them: the first with a code, the
// second without, each with its own identity (`idA`, `idB`).
std::string sharedDesignatorBoard(bool kicad8, const std::string& idA, const std::string& idB) {
  auto footprint = [kicad8](const std::string& id, const std::string& code, const std::string& at) {
    if (kicad8) {
      auto field = [](const std::string& name, const std::string& value, const char* layer) {
        return "\t\t(property \"" + name + "\" \"" + value + "\"\n\t\t\t(at 0 0 0)\n\t\t\t(layer \"" + layer +
               "\")\n\t\t\t(uuid \"0f0f0f0f-0000-4000-8000-" + std::string(12 - name.size(), '0') + name +
               "\")\n\t\t\t(effects\n\t\t\t\t(font\n\t\t\t\t\t(size 1 1)\n\t\t\t\t\t(thickness 0.15)\n\t\t\t\t)\n"
               "\t\t\t)\n\t\t)\n";
      };
      return "\t(footprint \"Resistor_SMD:R_0603_1608Metric\"\n\t\t(layer \"F.Cu\")\n\t\t(uuid \"" + id +
             "\")\n\t\t(at " + at + ")\n" + field("Reference", "R1", "F.SilkS") + field("Value", "10k", "F.Fab") +
             (code.empty() ? "" : field("LCSC", code, "F.Fab")) + "\t\t(attr smd)\n\t)\n";
    }
    return "  (footprint \"Resistor_SMD:R_0603_1608Metric\" (layer \"F.Cu\")\n    (tedit 5F68FEEE) (tstamp " + id +
           ")\n    (at " + at + ")\n" + (code.empty() ? "" : "    (property \"LCSC\" \"" + code + "\")\n") +
           "    (property \"Sheetfile\" \"amp.kicad_sch\")\n    (attr smd)\n"
           "    (fp_text reference \"R1\" (at 0 -1.43) (layer \"F.SilkS\")\n"
           "      (effects (font (size 1 1) (thickness 0.15)))\n    )\n"
           "    (fp_text value \"10k\" (at 0 1.43) (layer \"F.Fab\"))\n  )\n";
  };
  std::string head = kicad8 ? "(kicad_pcb\n\t(version 20240108)\n\t(generator \"pcbnew\")\n"
                            : "(kicad_pcb (version 20211014) (generator pcbnew)\n";
  return head + footprint(idA, "C1", "10 20") + footprint(idB, "", "30 20") + ")\n";
}

// The text of the footprint whose identity is `id`, the `nth` of those that carry it.
std::string footprintText(const std::string& board, const std::string& id, int nth) {
  auto tree = parseSexp(board);
  EXPECT_TRUE(tree.has_value());
  for (Node fp : tree->Root().Children()) {
    if (fp.Head() != "footprint") continue;
    bool carries = fp.Child("uuid").Arg(1) == id || fp.Child("tstamp").Arg(1) == id;
    if (carries && nth-- == 0) return board.substr(fp.Start(), fp.End() - fp.Start());
  }
  ADD_FAILURE() << "no footprint " << id;
  return "";
}

// Footprints that share a designator (a part placed twice, holes and logos left at "REF**") are
// footprints of their own: each gets the code chosen for its uuid (KiCad 8 and later) or tstamp
// (KiCad 6 and 7), one replacing the code it had, the other getting its first; footprints that
// share the identity too (a copied uuid) are told apart by their place in the file.
TEST(WriteBackIdentity, FootprintsSharingADesignatorEachGetTheirOwnCode) {
  const std::string uuidA = "3e0d5a52-6c1b-4b8e-9a49-1c2f4e5d6a7b", uuidB = "8b7c6d5e-4f3a-4b2c-8d1e-0f9a8b7c6d5e";
  const std::string tstampA = "5f3e2d1c-0000-0000-0000-00005f3e2d1c", tstampB = "5f3e2d1c-0000-0000-0000-00005f3e2d1d";
  struct Case {
    const char* name;
    bool kicad8;
    std::string idA, idB;
    int nthB;  // the second footprint's place among those with its identity
  };
  const Case cases[] = {
      {"KiCad 8 and later, their own uuids", true, uuidA, uuidB, 0},
      {"KiCad 6 and 7, their own tstamps", false, tstampA, tstampB, 0},
      {"KiCad 8 and later, a copied uuid", true, uuidA, uuidA, 1},
      {"KiCad 6 and 7, a copied tstamp", false, tstampA, tstampA, 1},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    std::string path = dir.write("b.kicad_pcb", sharedDesignatorBoard(c.kicad8, c.idA, c.idB));
    auto loaded = LoadProject(path);
    ASSERT_TRUE(loaded) << c.name << ": " << loaded.error().Message();
    ASSERT_EQ(loaded->Components.size(), 2u) << c.name;
    // The reader keys them as the writer is asked to find them.
    std::vector<std::tuple<std::string, std::string, int>> keys;
    for (const Component& k : loaded->Components) keys.emplace_back(k.ID, k.Ref, k.Nth);
    EXPECT_EQ(keys, (std::vector<std::tuple<std::string, std::string, int>>{{c.idA, "R1", 0}, {c.idB, "R1", c.nthB}}))
        << c.name;

    const FootprintKey a{c.idA, "R1", 0}, b{c.idB, "R1", c.nthB};
    auto res = WriteBack(path, {{a, "C11"}, {b, "C22"}}, {}, {});
    ASSERT_TRUE(res) << c.name << ": " << res.error().Message();
    EXPECT_EQ(*res, (WriteResult{.CodesUpdated = 1, .CodesInserted = 1})) << c.name;
    std::string written = base::ReadFile(path).value_or("");
    std::string first = footprintText(written, c.idA, 0), second = footprintText(written, c.idB, c.nthB);
    EXPECT_NE(first.find("\"C11\""), std::string::npos) << c.name << "\n" << first;
    EXPECT_EQ(first.find("\"C22\""), std::string::npos) << c.name << "\n" << first;
    EXPECT_NE(second.find("\"C22\""), std::string::npos) << c.name << "\n" << second;
    EXPECT_EQ(second.find("\"C11\""), std::string::npos) << c.name << "\n" << second;
  }
}

TEST(WriteBackIdentity, ABoardChangedSinceItWasShownIsLeftAlone) {
  testsupport::TempDir dir;
  std::string board = dir.write("b.kicad_pcb", kBoard);
  auto loaded = LoadProject(board);
  ASSERT_TRUE(loaded);
  std::string other = kBoard;
  other.replace(other.find("\"1k\""), 4, "\"2k\"");
  ASSERT_TRUE(WriteFileAtomic(board, other));
  auto res = WriteBack(board, {{FootprintKey{"b", "R2", 0}, "C9"}}, {}, {}, loaded->Stamp);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), kChangedMeanwhile);
  EXPECT_EQ(base::ReadFile(board).value(), other);

  auto now = LoadProject(board);
  auto ok = WriteBack(board, {{FootprintKey{"b", "R2", 0}, "C9"}}, {}, {}, now->Stamp);
  ASSERT_TRUE(ok) << ok.error().Message();
  EXPECT_EQ(ok->CodesInserted, 1);
  EXPECT_EQ(ok->Board, LoadProject(board)->Stamp) << "the result tells the board as written";
}

}  // namespace
}  // namespace kicad
