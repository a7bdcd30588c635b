/*
 * Drives the view that picks and opens a design, from the listing of a typed path to the model
 * left after a load. Listing and completion are tested as plain functions on temporary folders.
 * Key tests send messages to a fresh Model and read back its cursor, focus and screen. The load
 * tests open fixture boards and a BOM, checking that a success fills and resets the model while a
 * failure leaves the open design alone. A cursor of -1 in the load view means that no entry is
 * picked.
 */
#include <gtest/gtest.h>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "design_support.hpp"
#include "kicad/design.hpp"
#include "support/printers.hpp"
#include "tui/components/table.hpp"
#include "tui/load/load.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {
namespace {

using testsupport::TempDir;
using tuitest::press;

std::vector<std::string> names(const dirListing& l) {
  std::vector<std::string> out;
  for (const fsEntry& e : l.entries) out.push_back(e.name);
  return out;
}

// A project folder with every kind of entry.
struct browseFolder {
  TempDir dir;
  std::string proj;
  browseFolder() {
    for (const char* f : {"proj/other.txt", "proj/bo.txt", "proj/bom.csv", "proj/Board_b.kicad_pcb",
                          "proj/board_a.kicad_pcb", "proj/.bohidden", "proj/boards/inner.kicad_pcb"})
      dir.write(f, "x");
    proj = dir.file("proj");
  }
};

TEST(LoadListing, PrefixMatchesAnyCaseFoldersFirstThenBoardsBomsOthers) {
  browseFolder f;
  dirListing l = listDir(f.proj + "/bo", listingLimit);
  EXPECT_EQ(l.folder, f.proj);
  EXPECT_EQ(l.prefix, "bo");
  // Kind comes before name: by name alone, bo.txt would precede bom.csv. Within a kind case is
  // ignored, since plain byte order would put Board_b ahead of board_a.
  EXPECT_EQ(names(l), (std::vector<std::string>{"boards", "board_a.kicad_pcb", "Board_b.kicad_pcb", "bom.csv", "bo.txt"}));
  EXPECT_TRUE(l.entries[0].isDir);
  EXPECT_EQ(l.entries[1].kind, entryBoard);
  EXPECT_EQ(l.entries[3].kind, entryBOM);

  // Hidden entries only for a prefix that starts with a full stop; a trailing slash lists the inside.
  EXPECT_EQ(names(listDir(f.proj + "/.b", listingLimit)), std::vector<std::string>{".bohidden"});
  EXPECT_EQ(names(listDir(f.proj + "/boards/", listingLimit)), std::vector<std::string>{"inner.kicad_pcb"});

  dirListing here = listDir("  ", listingLimit);
  EXPECT_EQ(here.folder, ".");
  EXPECT_EQ(here.prefix, "");

  // A folder that does not exist gives an empty listing rather than an error, as this is a normal
  // state while a path is being typed.
  dirListing missing = listDir(f.proj + "/nowhere/x", listingLimit);
  EXPECT_TRUE(missing.entries.empty());
  text::Block shown = renderListing(f.proj + "/nowhere/x", -1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Plain(), "  (no matches)");
}

TEST(LoadListing, ShowsNineButCompletesBeyond) {
  TempDir dir;
  for (int i = 10; i < 30; ++i) dir.write(base::Sprintf("b%d.kicad_pcb", i), "x");
  dir.write("zz-only.kicad_pcb", "x");
  // The twenty b names sort before zz-only, so the nine entries shown cannot include it, yet
  // completion must still find it.
  EXPECT_EQ(listDir(dir.path() + "/", listingLimit).entries.size(), 9u);
  completion c = complete(dir.path() + "/zz");
  EXPECT_TRUE(c.completed);
  EXPECT_EQ(c.path, dir.path() + "/zz-only.kicad_pcb");
}

TEST(LoadListing, CompletionStopsWhereNamesDisagree) {
  browseFolder f;
  completion c = complete(f.proj + "/boa");  // "boards/", "board_a…" and "Board_b…" agree on "board"
  EXPECT_TRUE(c.completed);
  EXPECT_EQ(c.path, f.proj + "/board");
  completion partial = complete(f.proj + "/board_");
  EXPECT_FALSE(partial.completed);  // the common prefix equals what is typed

  TempDir two;
  two.write("board_a.kicad_pcb", "x");
  two.write("Board_b.kicad_pcb", "x");
  completion first = complete(two.path() + "/b");
  ASSERT_TRUE(first.completed);
  // Matching ignores case, but the added text takes the spelling of the first entry, board_a. A
  // second completion adds nothing, since the names part right after the underscore.
  EXPECT_EQ(first.path, two.path() + "/board_");
  EXPECT_FALSE(complete(first.path).completed);

  completion folder = complete(f.proj + "/boards");
  // A completed folder gets a slash, so that the next listing shows its inside.
  EXPECT_EQ(folder.path, f.proj + "/boards/");
}

TEST(LoadListing, CommonPrefixNeverEndsInsideACharacter) {
  auto entries = [](std::initializer_list<const char*> names) {
    std::vector<fsEntry> out;
    for (const char* n : names) out.push_back({n, false, entryBoard});
    return out;
  };
  // In UTF-8 é is C3 A9 and è is C3 A8, so a byte-wise comparison would keep the shared C3 and
  // leave half a character. The prefix has to step back to "caf".
  EXPECT_EQ(commonPrefix(entries({"café_a.kicad_pcb", "cafè_b.kicad_pcb"})), "caf");
  EXPECT_EQ(commonPrefix(entries({"Board_a", "board_b"})), "Board_");
  EXPECT_EQ(commonPrefix(entries({"ü1", "ü2"})), "ü");
  EXPECT_EQ(commonPrefix(entries({"x", "y"})), "");
  EXPECT_EQ(commonPrefix({}), "");
}

TEST(LoadKeys, BrowsingPickingAndTyping) {
  browseFolder f;
  Model m = tuitest::fresh(f.proj + "/");
  Update(m, tuitest::size(120, 40));
  // Picking takes the focus off the field, which is what lets G and g move the cursor instead of
  // being typed.
  press(m, "down");
  EXPECT_EQ(m.load.cursor, 0);
  EXPECT_FALSE(m.load.field.Focused());
  press(m, "G");
  EXPECT_EQ(m.load.cursor, 5);  // boards, two boards, bom.csv, bo.txt, other.txt
  press(m, "g");
  EXPECT_EQ(m.load.cursor, 0);
  press(m, "up");  // from the first entry back to the field
  EXPECT_TRUE(m.load.field.Focused());
  EXPECT_EQ(m.load.cursor, -1);

  // enter on a picked folder moves into it instead of loading.
  press(m, "down");
  press(m, "enter");
  EXPECT_EQ(m.load.field.Value(), f.proj + "/boards/");
  EXPECT_TRUE(m.load.field.Focused());
  EXPECT_FALSE(m.loading);
  EXPECT_NE(text::Plain(View(m)).find("◆ inner.kicad_pcb"), std::string::npos);

  // Typing edits the field and drops the pick; esc leaves the field; tab comes back to it.
  press(m, "down");
  ASSERT_EQ(m.load.cursor, 0);
  press(m, "esc");
  EXPECT_EQ(m.load.cursor, -1);
  press(m, "tab");
  EXPECT_TRUE(m.load.field.Focused());
  Update(m, tuitest::typed("x"));
  EXPECT_EQ(m.load.field.Value(), f.proj + "/boards/x");
  press(m, "esc");
  EXPECT_FALSE(m.load.field.Focused());
  press(m, "2");  // a tab key once the field has no focus
  EXPECT_EQ(m.mode, modeTable);
}

TEST(LoadStart, EmptyPathAndTheStatusByKind) {
  Model m = tuitest::fresh("   ");
  Cmd c = Update(m, tuitest::key("enter"));
  EXPECT_EQ(c.Kind(), term::CmdKind::Tick);  // nothing is read; only the error's expiry is timed
  EXPECT_EQ(m.err, "enter a board or BOM path");
  EXPECT_FALSE(m.loading);

  for (auto [path, status] : {std::pair{"x/bom.CSV", "Reading BOM…"}, {"x/board.kicad_pcb", "Reading KiCad project…"}}) {
    Model n = tuitest::fresh(path);
    n.err = "old";
    // The command is checked but not run, so the paths need not exist and loading is still set
    // afterwards. The suffix picks the status in either case of letters: .CSV counts as a BOM.
    EXPECT_TRUE(Update(n, tuitest::key("enter")));
    EXPECT_TRUE(n.loading);
    EXPECT_EQ(n.status, status);
    EXPECT_EQ(n.err, "");
  }
}

TEST(LoadDone, ABoardFillsTheModelAndOpensTheTable) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-hmi"));
  ASSERT_EQ(m.err, "");
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.mode, modeTable);
  EXPECT_FALSE(m.load.field.Focused());
  EXPECT_EQ(m.name, "Module17-HMI");
  EXPECT_EQ(m.items.size(), 35u);
  EXPECT_EQ(m.placements.size(), 59u);
  EXPECT_EQ(m.status, "Module17-HMI · board · 59 components in 35 line items");
  EXPECT_EQ(m.flash, "loaded Module17-HMI — 35 line items · 4 excluded restored");
  EXPECT_EQ(m.view.size(), m.items.size());
  EXPECT_EQ(m.assigned.size(), m.items.size());
  int excluded = 0;
  for (size_t i = 0; i < m.items.size(); ++i) {
    // Exclusions are restored from the board itself: an item is out when it is marked as excluded
    // from the BOM or as not populated, which gives the 4 in the message above.
    EXPECT_EQ(m.isExcluded(static_cast<int>(i)), m.items[i].ExcludeBOM || m.items[i].DNP);
    excluded += m.isExcluded(static_cast<int>(i));
  }
  EXPECT_EQ(excluded, 4);
  EXPECT_FALSE(m.designLands.empty());
  EXPECT_TRUE(m.board.has_value());
}

TEST(LoadDone, DoNotPopulateItemsAreExcludedAndSaySo) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-mainboard"));
  ASSERT_EQ(m.err, "");
  EXPECT_EQ(m.flash, "loaded Module17-Mainboard — 98 line items · 6 DNP · 16 excluded restored");
  int dnp = 0;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    if (!m.items[i].DNP) continue;
    ++dnp;
    EXPECT_EQ(stateOf(m, i), stateExcluded);
    m.cursor = i + 1;  // keep the cursor off the row so it is drawn with its cell styles
    text::Line row = rowView(m, i, text::Line(" │ "));
    int note = tuitest::columnOf(row, "do not populate");
    // The note's column must be found before its style can be read, so a missing note stops the
    // test here.
    ASSERT_GE(note, 0) << m.items[i].ID();
    EXPECT_EQ(tuitest::styleAt(row, note), faintStyle);
    EXPECT_TRUE(row.Plain().starts_with("∅ "));
  }
  EXPECT_EQ(dnp, 6);
}

TEST(LoadDone, ACsvDesignFindsItsPlacementFile) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-hmi/production/bom.csv"));
  ASSERT_EQ(m.err, "");
  EXPECT_EQ(m.mode, modeTable);
  // This design has no board file behind it, so the placements come from positions.csv, the file
  // the flash names. The 49 components in the status match those placements.
  EXPECT_EQ(m.pcbPath, "");
  EXPECT_FALSE(m.fromBoard());
  EXPECT_EQ(m.placements.size(), 49u);
  EXPECT_EQ(m.status, base::Sprintf("bom · bom csv · 49 components in %d line items", static_cast<int>(m.items.size())));
  EXPECT_EQ(m.flash, base::Sprintf("loaded bom — %d line items · cpl positions.csv", static_cast<int>(m.items.size())));
}

TEST(LoadDone, AFailedLoadShowsTheErrorAndKeepsTheDesign) {
  REQUIRE_FIXTURES();
  TempDir dir;
  dir.write("empty/readme.txt", "no boards here");
  // The text stops with two lists still open, kicad_pcb and footprint, so the parser runs out of
  // input.
  std::string corrupt = dir.write("corrupt.kicad_pcb", "(kicad_pcb (version 20240108) (footprint \"R\" (at 1 2)");
  for (const std::string& path : {dir.file("missing.kicad_pcb"), dir.file("empty"), corrupt}) {
    Model m = tuitest::opened(tuitest::fixture("m17-hmi"));
    ASSERT_EQ(m.err, "");
    gotoTab(m, modeLoad);
    m.cursor = 3;
    tuitest::open(m, path);
    // The same path is loaded directly to get the expected text: the view must pass the loader's
    // message on unchanged.
    auto direct = kicad::Load(path);
    ASSERT_FALSE(direct) << path;
    EXPECT_EQ(m.err, direct.error().Message()) << path;
    EXPECT_FALSE(m.err.empty());
    EXPECT_FALSE(m.loading);
    EXPECT_EQ(m.mode, modeLoad) << path;
    EXPECT_EQ(m.name, "Module17-HMI");
    EXPECT_EQ(m.items.size(), 35u);
    EXPECT_EQ(m.cursor, 3);
    EXPECT_NE(bottomBar(m).Plain().find("✗ " + m.err), std::string::npos);
  }
}

TEST(LoadDone, AnotherDesignResetsTableButKeepsTheFilterAndCaches) {
  REQUIRE_FIXTURES();
  Model m = tuitest::opened(tuitest::fixture("m17-hmi"));
  m.sort = sortQty;
  m.sortAsc = true;
  m.cursor = 5;
  m.hoff = 16;
  // Even an empty Part makes the slot hold a value, so its absence after the second load shows a
  // reset.
  m.assigned[0] = part::Part();
  // Begin counts as one attempt for C1, and finding that count after the second load shows that
  // the cache outlived the design.
  m.pads.Begin("C1");
  m.filter.field.SetValue("kept");
  gotoTab(m, modeCheck);
  // Opening the Export tab has filled in the output path. The test insists on it here, because
  // otherwise there would be no old path for the second design to replace.
  ASSERT_TRUE(m.check.out.Value().ends_with("/Module17-HMI-order.zip")) << m.check.out.Value();
  tuitest::open(m, tuitest::fixture("kaseta"));
  ASSERT_EQ(m.err, "");
  // The next export goes beside the design now open, never over the first design's zip.
  EXPECT_EQ(m.check.out.Value(), base::JoinPath(base::DirName(m.pcbPath), "Module-order.zip"));
  EXPECT_EQ(m.name, "Module");
  EXPECT_EQ(m.sort, sortNone);
  EXPECT_FALSE(m.sortAsc);
  EXPECT_EQ(m.cursor, 0);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.hoff, 0);
  EXPECT_FALSE(m.assigned[0].has_value());
  EXPECT_EQ(m.pads.Tried("C1"), 1);
  EXPECT_EQ(m.filter.field.Value(), "kept");
}

TEST(LoadView, FormShowsTheFieldListingAndHint) {
  browseFolder f;
  Model m = tuitest::fresh(f.proj + "/bo");
  Update(m, tuitest::size(120, 40));
  std::string screen = text::Plain(View(m));
  for (const char* want : {"KiCad Fabrication tool", "▪ folder   ◆ board   ▤ bom csv", "Project  ▸ › ", "▪ boards/",
                           "◆ board_a.kicad_pcb", "▤ bom.csv", "· bo.txt",
                           "↓ browse · tab complete · enter open · ^a select all · ^w delete word"})
    EXPECT_NE(screen.find(want), std::string::npos) << want << "\n" << screen;
  // Picking an entry changes the hint line too, because the keys mean something else once the list
  // has the focus.
  press(m, "down");
  screen = text::Plain(View(m));
  EXPECT_NE(screen.find("▶ ▪ boards/"), std::string::npos) << screen;
  EXPECT_NE(screen.find("↑↓ pick · enter open · tab types the path · esc clears the pick"), std::string::npos);
}

}  // namespace
}  // namespace tui
