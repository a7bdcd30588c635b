// The Verify view on copies of real projects: the last order found beside the board, a hand-edited
// BOM showing exactly its edits, the row filter, scrolling and the jump into the table, and the
// bad inputs (no BOM in the zip, a corrupt zip, no header, a missing path, an oversized entry)
// that must end as one error line with nothing else changed and no temporary file left behind.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "design_support.hpp"
#include "export/pack.hpp"
#include "export/zipwriter.hpp"
#include "kicad/pcb.hpp"
#include "support/printers.hpp"
#include "tui/verify/lastorder.hpp"
#include "tui/verify/verify.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {
namespace {

namespace fs = std::filesystem;
using kicad::DiffKind;
using tuitest::press;

// Points the system's temporary folder at `dir` for the test's lifetime.
class scopedTmp {
 public:
  explicit scopedTmp(const std::string& dir) {
    // getenv returns a pointer into the environment, which setenv may invalidate, so the old value
    // is copied before it is replaced.
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_ = old;
    // Kept apart from the value, because a variable set to an empty text must not be confused with
    // one that was not set at all.
    had_ = old != nullptr;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  // Puts the variable back even when a failed ASSERT leaves the test early, so later tests in the
  // same process see the folder they started with.
  ~scopedTmp() {
    if (had_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::string old_;
  bool had_ = false;
};

// Counts by name prefix and only at the top level of `dir`, so other files there do not disturb
// the count.
int leftovers(const std::string& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("taldrun-order-")) ++n;
  return n;
}

// The order the program would send: every line item that is neither excluded nor do-not-populate.
std::string writeOrder(const Model& m, const std::string& name) {
  std::vector<kicad::Item> items;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    if (!m.isExcluded(i) && !m.items[i].DNP && !m.items[i].ExcludeBOM) items.push_back(m.items[i]);
  // The zip goes into the board's own folder, since that is where the view looks for earlier
  // orders.
  std::string zip = base::JoinPath(base::DirName(m.pcbPath), name);
  auto st = exporter::WriteOrderZip(zip, items, m.placements, {}, {}, {});
  // ASSERT cannot be used in a function that returns a value, so a failed write is recorded here
  // and the path is returned all the same.
  EXPECT_TRUE(st.has_value()) << (st ? "" : st.error().Message());
  return zip;
}

// Returns an empty text both when the zip does not open and when it has no entry of that exact
// name. The read loop ends at 0, the end of the entry, and also at a negative count, which is a
// read error.
std::string entryText(const std::string& zipPath, const std::string& name) {
  int code = 0;
  zip_t* z = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
  if (z == nullptr) return "";
  std::string out;
  if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
    char buf[4096];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    zip_fclose(f);
  }
  zip_discard(z);
  return out;
}

// Bypasses the keys: puts the path into the field and runs the work that startDiff hands back, so
// the result or the error is in `m.diff` on return.
void compare(Model& m, const std::string& path) {
  m.diff.field.SetValue(path);
  tuitest::runTasks(m, startDiff(m));
}

// Designator → the kinds found on the bom side.
std::map<std::string, std::vector<DiffKind>> bomFindings(const kicad::SchDiff& d) {
  // A part without findings gets no entry. Comparing whole maps therefore also proves that no
  // other part was flagged.
  std::map<std::string, std::vector<DiffKind>> out;
  for (const kicad::Finding& f : d.Findings)
    if (f.Side == kicad::Side::BOM) out[f.Ref].push_back(f.Kind);
  return out;
}

// Each test works on its own copy of the project, so orders and edited files written beside the
// board cannot leak into another test. The skip in SetUp also keeps the test body from running
// when the fixtures are absent. `tmp_` is separate from the project and takes effect only in tests
// that create a scopedTmp on it.
class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::FixturesDir().empty()) GTEST_SKIP() << "real-world fixtures not found";
    board_ = tuitest::copyProject(dir_, "tt-demoboard");
    m_ = tuitest::opened(board_);
    ASSERT_EQ(m_.mode, modeTable) << m_.err;
  }
  testsupport::TempDir dir_;
  testsupport::TempDir tmp_;
  std::string board_;
  Model m_;
};

TEST_F(Verify, TheLastOrderIsFoundAndAHandEditedBomShowsExactlyItsEdits) {
  scopedTmp tmp(tmp_.path());
  std::string older = writeOrder(m_, "demo-order-old.zip");
  // Both zips are written within moments of each other, so the first is dated back two hours to
  // leave no doubt about which one is newest.
  fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(2));
  std::string zip = writeOrder(m_, "tinytapeout-demo-order.zip");
  openVerify(m_);
  EXPECT_EQ(m_.mode, modeDiff);
  EXPECT_EQ(m_.diff.field.Value(), zip);
  EXPECT_FALSE(m_.diff.field.Focused());
  EXPECT_FALSE(m_.diff.ran);  // entering compares nothing yet
  std::vector<std::string> rows = tuitest::rows(viewDiff(m_, 196, 56));
  // Only the first 47 characters are compared, which ends the check in the middle of the board's
  // name.
  EXPECT_EQ(rows[2].substr(0, 47), "schematic will be found beside tinytapeout-demo");
  EXPECT_TRUE(rows[55].starts_with("  o tinytapeout-demo-order.zip  (")) << rows[55];

  press(m_, "o");
  ASSERT_TRUE(m_.diff.ran) << m_.diff.err;
  EXPECT_EQ(m_.flash, m_.diff.res.Summary());
  kicad::SchDiff base = m_.diff.res;
  EXPECT_EQ(base.BOMPath, zip);
  EXPECT_EQ(base.PCBPath, board_);
  EXPECT_TRUE(bomFindings(base).empty()) << base.Summary();  // the order is the board's own
  EXPECT_EQ(leftovers(tmp_.path()), 0);

  // "O" steps to the older order and stays on the oldest.
  press(m_, "O");
  EXPECT_EQ(m_.diff.field.Value(), older);
  press(m_, "O");
  EXPECT_EQ(m_.diff.field.Value(), older);

  // Three single-designator lines edited by hand: a code changed, a line removed, a value changed.
  std::string csv = entryText(zip, "bom.csv");
  std::vector<std::string> lines = base::Split(csv, '\n');
  std::map<std::string, std::string> edited;  // designator → what was done
  std::string out;
  for (const std::string& line : lines) {
    std::vector<std::string> f = base::Split(line, ',');
    // Splitting at commas breaks quoted fields, so lines holding a quote are left alone. The
    // fourth field must be "1", which also lets the header row through unchanged.
    bool plain = f.size() == 5 && line.find('"') == std::string::npos && f[3] == "1";
    // The size of `edited` says which edit comes next: 0 changes a code, 1 removes a line, 2
    // changes a value, and at 3 the rest is copied. The first edit needs a line that already has a
    // code, so that it replaces one instead of adding one.
    if (plain && !f[4].empty() && !edited.contains(f[1]) && edited.size() == 0) {
      edited[f[1]] = "code";
      out += f[0] + "," + f[1] + "," + f[2] + "," + f[3] + ",C999999\n";
      continue;
    }
    // Nothing is added to `out` here, which is what removes the line. The `continue` after each
    // edit keeps one line from getting two.
    if (plain && edited.size() == 1) {
      edited[f[1]] = "removed";
      continue;
    }
    if (plain && edited.size() == 2) {
      edited[f[1]] = "value";
      out += "999k," + f[1] + "," + f[2] + "," + f[3] + "," + f[4] + "\n";
      continue;
    }
    if (!line.empty()) out += line + "\n";
  }
  // Without this, a BOM with too few plain lines would pass with fewer kinds of edit tried.
  ASSERT_EQ(edited.size(), 3u);
  std::string handCsv = dir_.write("edited-bom.csv", out);
  compare(m_, handCsv);
  ASSERT_TRUE(m_.diff.ran) << m_.diff.err;
  std::map<std::string, std::vector<DiffKind>> got = bomFindings(m_.diff.res);
  std::map<std::string, std::vector<DiffKind>> want;
  for (const auto& [ref, what] : edited)
    want[ref] = {what == "code" ? DiffKind::PartCode : what == "removed" ? DiffKind::Missing : DiffKind::Value};
  EXPECT_EQ(got, want);
  for (const kicad::Row& r : m_.diff.res.Rows)
    if (edited.contains(r.Designator)) {
      // All three kinds of edit count as severe, so the second "s" filter below must keep these
      // rows.
      EXPECT_TRUE(r.Severe()) << r.Designator;
      EXPECT_EQ(diffMark(r).Plain(), "! ");
    }

  // The rows the filters keep, and the jump into the Components table.
  press(m_, "s");
  EXPECT_EQ(m_.diff.show, showDiffering);
  std::vector<int> shown = diffShown(m_);
  // diffShown gives indexes into `res.Rows`, not rows, and the filter leaves `res` itself
  // untouched.
  for (int i : shown) EXPECT_FALSE(m_.diff.res.Rows[i].Agrees());
  press(m_, "s");
  for (int i : diffShown(m_)) EXPECT_TRUE(m_.diff.res.Rows[i].Severe());
  rows = tuitest::rows(viewDiff(m_, 196, 56));
  EXPECT_NE(rows[4].find("bom: 1 missing, 1 value, 1 part code"), std::string::npos) << rows[4];
  std::string first = m_.diff.res.Rows[diffShown(m_)[0]].Designator;
  press(m_, "enter");
  EXPECT_EQ(m_.mode, modeTable);
  // One line item can stand for several designators, so the jump is right when the selected item
  // contains the row's designator, not when it equals it.
  int i = m_.sel();
  ASSERT_GE(i, 0);
  EXPECT_NE(std::find(m_.items[i].Designators.begin(), m_.items[i].Designators.end(), first),
            m_.items[i].Designators.end());
}

TEST_F(Verify, EnterComparesTheFilledInOrderAndTabCompletesOrderZips) {
  scopedTmp tmp(tmp_.path());
  std::string zip = writeOrder(m_, "tinytapeout-demo-order.zip");
  openVerify(m_);
  ASSERT_EQ(m_.diff.field.Value(), zip);
  press(m_, "enter");
  ASSERT_TRUE(m_.diff.ran) << m_.diff.err;
  EXPECT_EQ(m_.diff.res.BOMPath, zip);

  // The first tab only moves the focus into the field. Completion is what tab does once the field
  // has it, hence the second press.
  press(m_, "tab");
  ASSERT_TRUE(m_.diff.field.Focused());
  // Cut off within "order", so that the file name has to be completed from what is in the folder.
  m_.diff.field.SetValue(base::JoinPath(base::DirName(zip), "tinytapeout-demo-or"));
  press(m_, "tab");
  EXPECT_EQ(m_.diff.field.Value(), zip);
  EXPECT_NE(diffCandidateLine(m_, 120).Plain().find("tinytapeout-demo-order.zip"), std::string::npos);
}

TEST_F(Verify, ScrollingPagesColumnsFiltersAndTheReferenceSide) {
  std::string zip = writeOrder(m_, "x-order.zip");
  openVerify(m_);
  press(m_, "o");
  ASSERT_TRUE(m_.diff.ran) << m_.diff.err;
  // 120 columns: the table (C = 22 + 3×36 + 23 = 153) scrolls sideways 8 cells at a time.
  Update(m_, tuitest::size(124, 30));
  EXPECT_EQ(diffMaxHoff(m_), 153 + 1 - 120);
  // Ten steps of 8 would reach 80, but the offset stops at the maximum of 34; one step back then
  // gives 26.
  for (int k = 0; k < 10; ++k) press(m_, "right");
  EXPECT_EQ(m_.diff.hoff, 34);
  press(m_, "left");
  EXPECT_EQ(m_.diff.hoff, 26);
  int r = diffPage(m_);
  EXPECT_EQ(r, 17);
  int n = static_cast<int>(diffShown(m_).size());
  ASSERT_GT(n, r);
  // The cursor moves a whole page, from 0 to 17, while the view scrolls only as far as needed to
  // show it: rows 1 to 17, so `top` is 1.
  press(m_, "pgdown");
  EXPECT_EQ(m_.diff.cursor, r);
  EXPECT_EQ(m_.diff.top, 1);
  press(m_, "G");
  EXPECT_EQ(m_.diff.cursor, n - 1);
  EXPECT_EQ(m_.diff.top, n - r);
  // Four steps of 8 from 26 would pass the left edge; the offset stops at 0.
  for (int k = 0; k < 4; ++k) press(m_, "h");
  EXPECT_EQ(m_.diff.hoff, 0);
  text::Block body = viewDiff(m_, 120, 26);
  ASSERT_EQ(body.size(), 26u);
  for (const text::Line& l : body) EXPECT_EQ(l.Width(), 120);
  std::vector<std::string> rows = tuitest::rows(body);
  EXPECT_TRUE(rows[7 + r - 1].starts_with("▶")) << rows[7 + r - 1];  // the selected row is drawn
  press(m_, "g");
  EXPECT_EQ(m_.diff.top, 0);
  // A wide terminal shows every column: nothing scrolls.
  Update(m_, tuitest::size(204, 40));
  EXPECT_EQ(diffMaxHoff(m_), 0);
  press(m_, "right");
  EXPECT_EQ(m_.diff.hoff, 0);

  // Three presses of "s" come back to every part; "m" cycles the reference and compares again.
  for (int k = 0; k < 3; ++k) press(m_, "s");
  EXPECT_EQ(m_.diff.show, showEvery);
  press(m_, "m");
  EXPECT_EQ(m_.diff.ref, kicad::Side::BOM);
  // `ref` is the choice made in the view and `res.Ref` the one the result was computed with, so
  // this second check shows that the comparison ran again.
  EXPECT_EQ(m_.diff.res.Ref, kicad::Side::BOM);
  press(m_, "m");
  EXPECT_EQ(m_.diff.res.Ref, kicad::Side::Sch);
  rows = tuitest::rows(viewDiff(m_, 200, 36));
  EXPECT_NE(rows[5].find("SCHEMATIC ◆"), std::string::npos) << rows[5];
  press(m_, "m");
  EXPECT_EQ(m_.diff.res.Ref, kicad::Side::PCB);
  press(m_, "esc");
  EXPECT_EQ(m_.mode, modeCheck);
}

TEST_F(Verify, BadInputsEndAsOneErrorLineAndLeaveNoTemporaryFile) {
  scopedTmp tmp(tmp_.path());
  std::string good = writeOrder(m_, "good-order.zip");
  openVerify(m_);
  compare(m_, good);
  ASSERT_TRUE(m_.diff.ran);
  // Remembered to show below that a failed comparison does not replace the last good result.
  size_t rows = m_.diff.res.Rows.size();

  // Builds a zip with a single entry in the test's folder. The patching of header bytes further
  // down relies on there being just one.
  auto zipWith = [&](const std::string& name, const std::string& entry, const std::string& data) {
    std::string path = dir_.file(name);
    auto z = exporter::ZipWriter::Create(path);
    EXPECT_TRUE(z);
    EXPECT_TRUE(z->Add(entry, data).has_value());
    EXPECT_TRUE(z->Close().has_value());
    return path;
  };
  std::string noBOM = zipWith("nobom-order.zip", "positions.csv", "Designator,Mid X\nR1,1\n");
  // The text begins with the signature of a zip's local header, so looking at the first bytes is
  // not enough to reject it; the central directory is absent.
  std::string corrupt = dir_.write("corrupt-order.zip", "PK\x03\x04 this is not really a zip archive");
  std::string headless = dir_.write("headless.csv", "\n\n");
  struct Case {
    std::string path;
    std::string err;  // the error's start
  };
  for (const Case& c : std::vector<Case>{
           {noBOM, "no bom csv inside that zip"},
           {corrupt, "open corrupt-order.zip: "},
           {headless, ""},
           {dir_.file("missing.csv"), ""},
           {dir_.file("missing-order.zip"), "open missing-order.zip: "},
           {"", "type the path to a bom csv or an order zip"},
       }) {
    compare(m_, c.path);
    EXPECT_FALSE(m_.diff.load);
    EXPECT_FALSE(m_.diff.err.empty()) << c.path;
    EXPECT_TRUE(m_.diff.err.starts_with(c.err)) << m_.diff.err;
    EXPECT_EQ(m_.diff.res.Rows.size(), rows) << c.path;  // the last good comparison stays
    std::string status = tuitest::rows(viewDiff(m_, 160, 30))[3];
    // The whole row is compared, padding included, so the error has to fit on this one line with
    // nothing else beside it.
    EXPECT_EQ(status, pad("✗ " + m_.diff.err, 160)) << c.path;
    EXPECT_EQ(leftovers(tmp_.path()), 0) << c.path;
  }
  EXPECT_FALSE(hasBOM(noBOM));
  EXPECT_FALSE(hasBOM(corrupt));

  // An order whose BOM has another name is found; one with a bom entry over 64 MiB is refused.
  std::string named = zipWith("named-order.zip", "out/Board-BOM.CSV", entryText(good, "bom.csv"));
  EXPECT_EQ(zipBOM(named), "out/Board-BOM.CSV");
  compare(m_, named);
  EXPECT_TRUE(m_.diff.ran) << m_.diff.err;
  // 64 << 20 is 67,108,864 bytes, so this entry is just ten bytes over the limit.
  std::string big = zipWith("big-order.zip", "bom.csv", std::string((64 << 20) + 10, ','));
  compare(m_, big);
  EXPECT_EQ(m_.diff.err, "the bom csv inside that zip is larger than 64 MiB");
  EXPECT_EQ(leftovers(tmp_.path()), 0);

  // The same entry with sizes that claim 100 bytes: refused while it inflates, not trusted.
  std::string data;
  {
    std::ifstream in(big, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Overwrites four bytes in little-endian order, as zip headers store numbers: 100 becomes 64 00
  // 00 00 in hex.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) data[at + k] = static_cast<char>((v >> (8 * k)) & 0xff);
  };
  // Offset 22 counts from the start of the file, which works because the only entry's local header
  // is the first thing in the archive.
  put32(22, 100);  // local header: uncompressed size
  // Searching from the end finds the directory record without running into the same four bytes by
  // chance inside the compressed data.
  size_t central = data.rfind(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  put32(central + 24, 100);  // central directory: uncompressed size
  std::string liar = dir_.file("liar-order.zip");
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // compare opens it.
  std::ofstream(liar, std::ios::binary) << data;
  compare(m_, liar);
  EXPECT_FALSE(m_.diff.ran);
  EXPECT_FALSE(m_.diff.err.empty());
  EXPECT_EQ(leftovers(tmp_.path()), 0);
}

TEST(VerifyNoDesign, SaysSoAndRefusesToCompare) {
  Model m = tuitest::fresh();
  Update(m, tuitest::size(160, 40));
  openVerify(m);
  std::vector<std::string> rows = tuitest::rows(viewDiff(m, 156, 36));
  EXPECT_EQ(rows[2], pad("no design open — load a board or bom first", 156));
  // The path contains "m" and "s", which are commands of this view outside the field, so the field
  // has to take the keys before the typing starts.
  press(m, "i");
  for (char c : std::string("/tmp/x.csv")) press(m, std::string(1, c));
  press(m, "enter");
  // The missing design is reported, not the path, so that check comes before the file is looked
  // at.
  EXPECT_EQ(m.diff.err, "open a design first — the schematic is found beside it");
  // An empty result means there is no work to run; the reason is left in `err`, replacing the
  // message from before.
  EXPECT_FALSE(static_cast<bool>(pickOrder(m, 0)));
  EXPECT_EQ(m.diff.err, "no exported order beside this design to compare against");
}

TEST(VerifyGlasgow, ANestedHierarchyWithASheetUsedTwiceAgreesWithItsOwnOrder) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  Model m = tuitest::opened(tuitest::copyProject(dir, "glasgow-revc3"));
  ASSERT_EQ(m.mode, modeTable) << m.err;
  std::string zip = writeOrder(m, "glasgow-order.zip");
  openVerify(m);
  press(m, "o");
  ASSERT_TRUE(m.diff.ran) << m.diff.err;
  // Checked before the findings, because an empty list of differences says little if some sheets
  // could not be read.
  EXPECT_TRUE(m.diff.res.Unread.empty());
  EXPECT_TRUE(m.diff.res.Findings.empty()) << m.diff.res.Summary();
}

TEST(VerifySaved, TheBoardIsComparedAsSavedOnDisk) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  std::string board = tuitest::copyProject(dir, "tt-demoboard");
  Model m = tuitest::opened(board);
  ASSERT_EQ(m.mode, modeTable) << m.err;
  // The order is written from the design as opened, so it keeps the old 10k when the board file
  // changes below.
  std::string zip = writeOrder(m, "demo-order.zip");
  // The value of R1 changed on disk after the design was opened.
  auto text = base::ReadFile(board);
  ASSERT_TRUE(text);
  auto proj = kicad::LoadProject(board);
  ASSERT_TRUE(proj);
  std::string ref, value;
  // The part must be one that the order includes, with the value to be replaced; otherwise the
  // change on disk would not show up against the BOM.
  for (const kicad::Component& c : proj->Components)
    if (c.Ref.starts_with("R") && !c.DNP && !c.ExcludeBOM && c.Value == "10k") {
      ref = c.Ref;
      break;
    }
  ASSERT_FALSE(ref.empty());
  std::string needle = "\"Reference\" \"" + ref + "\"";
  size_t at = text->find(needle);
  ASSERT_NE(at, std::string::npos);
  // The search starts at the part's own reference, so earlier footprints with the same value are
  // passed over. This counts on the value following the reference within a footprint.
  size_t v = text->find("\"Value\" \"10k\"", at);
  ASSERT_NE(v, std::string::npos);
  text->replace(v, std::string("\"Value\" \"10k\"").size(), "\"Value\" \"22k\"");
  std::ofstream(board) << *text;
  openVerify(m);
  press(m, "o");
  ASSERT_TRUE(m.diff.ran) << m.diff.err;
  bool found = false;
  // Only a comparison that reads the board again can report this: the model in memory still holds
  // 10k, the same as the order.
  for (const kicad::Finding& f : m.diff.res.Findings)
    if (f.Ref == ref && f.Kind == DiffKind::Value) found = true;
  EXPECT_TRUE(found) << m.diff.res.Summary();
}

}  // namespace
}  // namespace tui
