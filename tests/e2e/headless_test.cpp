// The check and export commands run as a CI job runs them: the real binary, no terminal, output
// on pipes, the vendors played by the fake vendor serving records for copies of real boards.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/paths.hpp"
#include "e2e/app_fixture.hpp"
#include "e2e/piped.hpp"
#include "e2e/ready_parts.hpp"
#include "easyeda/easyeda.hpp"
#include "export/ziptest.hpp"
#include "fakevendor/harness.hpp"
#include "jlcpcb/client.hpp"
#include "kicad/landfit.hpp"
#include "kicad/write.hpp"
#include "lcsc/provider.hpp"
#include "support/fixtures.hpp"
#include "support/printers.hpp"
#include "value/value.hpp"
#include "verdict/issues.hpp"
#include "verdict/order.hpp"
#include "verdict/placement.hpp"
#include "verdict/pricing.hpp"
#include "verdict/rotation.hpp"
#include "verdict/stock.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::HasSubstr;

// The pre-flight lines that pass on what a vendor said: none may stand on data not checked.
bool claimsOnVendorData(const std::string& line) {
  // The match is by wording, so these phrases must follow the report's own text: a passed line
  // worded differently counts as no claim, and the tests that use this would no longer notice it.
  for (const char* claim : {"in stock", "values match", "stock covers", "assembly library"})
    if (line.find(claim) != std::string::npos) return true;
  return false;
}

// The passed lines of a text report.
std::vector<std::string> passedLines(const std::string& out) {
  std::vector<std::string> got;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("  ✓ ")) got.push_back(line);
  return got;
}

// The states as the commands name them.
const char* stateName(verdict::ItemState s) {
  // Indexed by the numeric value of the state, so the order must follow the enum exactly. A new
  // state needs its name at the same position here, or each later state is compared under the
  // wrong name.
  static const char* names[] = {"unassigned",     "not_in_assembly_library", "out_of_stock",     "short",
                                "wrong_footprint", "placement",               "package_mismatch", "value_mismatch",
                                "unchecked",       "ok",                      "excluded"};
  return names[s];
}

// Base for tests that run the real binary against the vendor server held by AppTest. A test
// typically prepares a board with copyBoard or readyBoard, changes what the vendor answers through
// vendor(), then calls run and compares the exit status, standard output and standard error.
// Boards and written files stay in work_, so no test touches the shared fixtures.
class Headless : public e2e::AppTest {
 protected:
  void SetUp() override {
    // The set-up of libcurl goes first, ahead of the server and of the clients that the JSON test
    // creates in this process.
    fakevendor::InitCurlOnce();
    serveCatalog(std::chrono::milliseconds(0), false);
  }
  fakevendor::Server& vendor() { return *vendor_; }

  // The binary runs inside the work folder, so a relative name such as "order.zip" in the
  // arguments is the file that tests look up with work_.file("order.zip").
  e2e::Options program(const std::vector<std::string>& args) { return appOptions(args, work_.path()); }
  e2e::Piped run(const std::vector<std::string>& args,
                 std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
    // The status is optional and stays empty when the run had to be killed at the timeout.
    // Comparing an empty status with a number fails the test, so a hang is never taken for a
    // result.
    return e2e::RunPiped(program(args), timeout);
  }

  // The fixture board copied into the work folder; its path.
  std::string copyBoard(const std::string& project) {
    // A copy is needed because assign writes codes into the board file.
    return testsupport::CopyProject(testsupport::FixturesDir() + "/kicad/" + project, work_.path());
  }

  // Gives line items in the order the codes of `codes` (by index) through the board writer, and
  // reads the board again.
  kicad::Design assign(const std::string& board, const std::map<int, std::string>& codes) {
    // Takes indices into the items as loaded from this file. The returned design is a fresh read,
    // so tests compare the program's output with what is really in the file, not with what they
    // meant to write.
    auto d = kicad::Load(board);
    EXPECT_TRUE(d) << d.error().Message();
    kicad::CodeMap map;
    // The board writer wants one entry per designator, so a line item holding R1 and R2 becomes
    // two entries with the same code.
    for (const auto& [i, code] : codes)
      for (const std::string& ref : d->Items[i].Designators) map[ref] = code;
    auto w = kicad::WriteBack(board, map, {}, {});
    EXPECT_TRUE(w) << w.error().Message();
    auto again = kicad::Load(board);
    EXPECT_TRUE(again) << again.error().Message();
    return *again;
  }

  // Every line item in the order that has no code gets a fresh one.
  kicad::Design readyBoard(const std::string& project) {
    std::string board = copyBoard(project);
    auto d = kicad::Load(board);
    std::map<int, std::string> codes;
    // The index makes the new codes distinct: item 7 gets "C8" followed by 10007, that is C810007.
    // Items that already carry a code keep it, and items excluded by design get none.
    for (size_t i = 0; i < d->Items.size(); ++i)
      if (d->Items[i].LCSC.empty() && !d->Items[i].ExcludedByDesign()) codes[static_cast<int>(i)] = "C8" + std::to_string(10000 + i);
    kicad::Design ready = assign(board, codes);
    // The vendor is filled from the reread design, because its records must be filed under the
    // codes now on the board, both old and new.
    e2e::serveReady(vendor(), ready);
    return ready;
  }

  testsupport::TempDir work_;
};

TEST_F(Headless, ReadyBoardChecksCleanAndExportsItsOrder) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");

  auto check = run({"check", "-boards", "10", d.PCBPath});
  ASSERT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_TRUE(check.err.empty()) << "no progress when standard error is not a terminal: " << check.err;
  EXPECT_EQ(check.out.find("\033["), std::string::npos) << "no colour into a pipe";
  EXPECT_THAT(check.out, HasSubstr("\nready: "));
  EXPECT_THAT(check.out, HasSubstr(" for 10 boards\n"));
  EXPECT_THAT(check.out, testing::Not(HasSubstr("Issues")));

  auto exp = run({"export", d.PCBPath, "-o", "order.zip", "-boards", "10"});
  ASSERT_EQ(exp.status, 0) << exp.out << exp.err;
  EXPECT_THAT(exp.out, HasSubstr("wrote order.zip"));
  auto entries = exporter::testing::readZip(work_.file("order.zip"));
  auto bom = exporter::testing::entryData(entries, "bom.csv");
  ASSERT_TRUE(bom);
  auto positions = exporter::testing::entryData(entries, "positions.csv");
  ASSERT_TRUE(positions);
  int inOrder = 0;
  for (const kicad::Item& it : d.Items) {
    if (it.ExcludedByDesign()) {
      // An excluded item must have no row in the bill of materials. If it carries no code, the
      // text searched for is a comma and a line end, so a row with an empty code fails here too.
      EXPECT_THAT(*bom, testing::Not(HasSubstr("," + it.LCSC + "\n"))) << it.ID();
      continue;
    }
    ++inOrder;
    // The quantity and the code are the last two columns. An item of 3 pieces with code C810007
    // must end its row with ",3,C810007".
    EXPECT_THAT(*bom, HasSubstr("," + std::to_string(it.Quantity) + "," + it.LCSC + "\n")) << it.ID();
    // The line break in front ties the designator to the first column, and the comma after it
    // keeps R1 from matching R10.
    EXPECT_THAT(*positions, HasSubstr("\n" + it.Designators.front() + ",")) << it.ID();
  }
  // One line for the header and one for each item in the order, so neither a missing row nor an
  // extra one goes unseen.
  EXPECT_EQ(std::count(bom->begin(), bom->end(), '\n'), inOrder + 1);
  for (const auto& e : fs::directory_iterator(work_.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "no temporary left: " << e.path();
}

// A ready board but for one part whose vendor draws its pads 1.5 mm to the right of the part's
// centre: every line item is ready, the pads fit the land, yet the part would be placed off its
// lands. That alone makes the order not ready: status 1, the summary counts the one thing wrong,
// and the export is refused naming the part, with no zip written.
TEST_F(Headless, APartPlacedOffItsLandsAloneRefusesTheExport) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");
  const kicad::Item* off = nullptr;
  for (const kicad::Item& it : d.Items) {
    // The part must be able to go wrong in one way only. A single designator gives one name to
    // report, two pads keep the land simple, and a rotation correction of 0 means that the
    // sideways shift is not mixed with a turn.
    auto lands = d.Lands.find(it.Footprint);
    if (it.ExcludedByDesign() || it.Designators.size() != 1 || lands == d.Lands.end() || lands->second.size() != 2 ||
        exporter::correctRotation(it.Footprint, "", false, 0) != 0)
      continue;
    off = &it;
    std::vector<kicad::Land> shifted = lands->second;
    // Each pad moves by the same amount, so the spacing is kept and only the centre is off. Pads
    // at -0.5 and 0.5 move to 1.0 and 2.0, still 1.0 apart.
    for (kicad::Land& l : shifted) l.X += 1.5;
    // This has to come after readyBoard, which already served a fitting footprint for the same
    // code; the shifted one must take its place.
    vendor().AddEasyEDA(it.LCSC, e2e::footprintResult(shifted));
    break;
  }
  ASSERT_NE(off, nullptr) << "no two-pad part on the board";
  const std::string ref = off->Designators.front();

  auto r = run({"export", d.PCBPath, "-o", "order.zip"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The pattern accepts any wording after the count but insists on exactly one problem, so a
  // second verdict caused by the same shift would fail the test.
  EXPECT_THAT(r.out, testing::ContainsRegex("\nnot ready: 1 [^\n]+\n"));
  EXPECT_THAT(r.out, testing::Not(HasSubstr("nothing to order")));
  // The indent and the blank after the name tie the match to a report line for this very part, not
  // one whose designator merely begins the same way.
  EXPECT_THAT(r.out, HasSubstr("\n  " + ref + " ")) << "the part is named in the report";
  EXPECT_THAT(r.err, testing::StartsWith("export refused: 1 "));
  EXPECT_THAT(r.err, testing::EndsWith(" — " + ref + " (pass -force to export anyway)\n"));
  EXPECT_THAT(r.err, testing::Not(HasSubstr("nothing to order")));
  EXPECT_FALSE(fs::exists(work_.file("order.zip")));
}

TEST_F(Headless, OnATerminalProgressShowsOnStandardErrorThenGoesAndTheTextHasColour) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");
  e2e::Options o = program({"check", d.PCBPath});
  // A large screen keeps the whole report in view, since Contains sees only what is on the screen
  // at the end and not what scrolled away.
  o.Cols = 120;
  o.Rows = 80;
  auto p = e2e::Program::Start(o);
  ASSERT_TRUE(p) << p.error().Message();
  ASSERT_EQ((*p)->WaitExit(std::chrono::seconds(60)), 0) << (*p)->ScreenText();
  // Output keeps every byte written, while Contains looks at the final screen. A progress line
  // that was shown and then wiped is therefore found by the first and missed by the second.
  EXPECT_THAT((*p)->Output(), HasSubstr("asking the vendors about the parts… "));
  EXPECT_FALSE((*p)->Contains("asking the vendors")) << "the progress line is wiped before the report";
  EXPECT_TRUE((*p)->Contains("ready: ")) << (*p)->ScreenText();
  EXPECT_THAT((*p)->Output(), HasSubstr("\033[32m✓\033[0m"));
}

// Adds a board with six different problems on six different line items, each known by its index,
// so that a test can tell which item must get which state. Set-up picks the items, writes the
// codes, serves a good record for each coded item and then spoils one property per chosen item.
class HeadlessIssues : public Headless {
 protected:
  // A copy of a real board where each kind of issue strikes one line item for a run of 100 boards.
  void SetUp() override {
    Headless::SetUp();
    // Without fixtures the design stays empty and the indices stay 0, so each test needs
    // REQUIRE_FIXTURES before it touches either.
    if (testsupport::FixturesDir().empty()) return;
    std::string board = copyBoard("kaseta");
    auto d = kicad::Load(board);
    ASSERT_TRUE(d);
    std::vector<int> active, withLands;
    for (size_t i = 0; i < d->Items.size(); ++i) {
      if (d->Items[i].ExcludedByDesign()) continue;
      active.push_back(static_cast<int>(i));
      // One piece per board makes the need for 100 boards exactly 100, which the stock figures
      // below rely on. The land pattern is needed because the pad count of one of these items is
      // looked up later.
      if (d->Lands.contains(d->Items[i].Footprint) && d->Items[i].Quantity == 1) withLands.push_back(static_cast<int>(i));
    }
    ASSERT_GE(withLands.size(), 5u);
    unassigned = withLands[0];
    noAsm = withLands[1];
    outOfStock = withLands[2];
    shortOne = withLands[3];
    wrongFootprint = withLands[4];
    // A value the value reader understands, so a part of another value is a mismatch.
    mismatch = -1;
    // Picks the first item in the order whose own value does not agree with 4.7uF, the description
    // that its part is given below.
    for (int i : active)
      if (mismatch < 0 && i != unassigned && !value::Check(d->Items[i].Value, "4.7uF").OK) mismatch = i;
    ASSERT_GE(mismatch, 0);
    // The five items above are distinct by position, and this makes sure the sixth is none of
    // them. Two faults on one item would leave fewer than six issues and break the counts in the
    // tests.
    ASSERT_EQ(std::count(withLands.begin(), withLands.begin() + 5, mismatch), 0);
    std::map<int, std::string> codes;
    // The unassigned item is left out of the map, so the board writer gets no code for it.
    for (int i : active)
      if (i != unassigned) codes[i] = "C7" + std::to_string(10000 + i);
    // A line item that had a code keeps it on the board unless given another; this one must have none.
    if (!d->Items[unassigned].LCSC.empty()) GTEST_SKIP() << "the fixture's chosen line item already has a code";
    // The indices were chosen on the first load but are used on the reread design from here on, so
    // writing the codes must leave the number and order of line items as they were.
    design = assign(board, codes);

    for (int i : active) {
      const kicad::Item& it = design.Items[i];
      if (i == unassigned) continue;
      // Each coded item starts from a record with nothing wrong, so the one change made below is
      // the only reason for its verdict.
      fakevendor::CatalogPart p = e2e::readyPart(it, it.LCSC);
      if (i == outOfStock) p.Stock = 0;
      // With 100 needed, 50 is some but not enough, which is a different state from the stock of 0
      // above.
      if (i == shortOne) p.Stock = 50;
      if (i == mismatch) p.Desc = "4.7uF";
      // The last argument is false for a single item, the one the report must name as not in the
      // assembly library.
      e2e::serve(vendor(), p, i != noAsm);
    }
    int boardPads = static_cast<int>(design.Lands.at(design.Items[wrongFootprint].Footprint).size());
    // Three pads more than the board has can't fit: a two-pad land is answered with five. It is
    // set after the loop so that it replaces the good footprint served there.
    vendor().AddEasyEDA(design.Items[wrongFootprint].LCSC, e2e::padRowResult(boardPads + 3));
  }

  kicad::Design design;
  // Positions in design.Items. SetUp asserts that no two of them are the same.
  int unassigned = 0, noAsm = 0, outOfStock = 0, shortOne = 0, mismatch = 0, wrongFootprint = 0;
};

TEST_F(HeadlessIssues, EachIssueIsNamedAndTheExportRefusedUnlessForced) {
  REQUIRE_FIXTURES();
  auto check = run({"check", "-boards", "100", design.PCBPath});
  ASSERT_EQ(check.status, 1) << check.out << check.err;
  // The expected state of each chosen item; the same list is used for the check report and for the
  // refusal message.
  std::vector<std::pair<int, verdict::ItemState>> want = {
      {unassigned, verdict::stateUnassigned}, {noAsm, verdict::stateNoAsm},
      {outOfStock, verdict::stateOutOfStock}, {shortOne, verdict::stateShort},
      {mismatch, verdict::stateMismatch},     {wrongFootprint, verdict::stateWrongFootprint}};
  for (const auto& [i, state] : want) {
    std::string id = design.Items[i].ID();
    bool named = false;
    std::istringstream lines(check.out);
    for (std::string line; std::getline(lines, line);)
      named |= line.starts_with("  " + id + " ") && line.find(stateName(state)) != std::string::npos;
    EXPECT_TRUE(named) << id << " as " << stateName(state) << " in:\n" << check.out;
  }
  // Comes from the short item: one piece per board for 100 boards against a stock of 50.
  EXPECT_THAT(check.out, HasSubstr("assembly stock 50, the order needs 100"));
  EXPECT_THAT(check.out, HasSubstr("\nnot ready: 6 issues\n"));

  auto refused = run({"export", "-boards", "100", design.PCBPath, "-o", "order.zip"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("export refused: 6 open issues — "));
  for (const auto& [i, state] : want) EXPECT_THAT(refused.err, HasSubstr(design.Items[i].ID())) << stateName(state);
  // A refused export must leave no file behind. This also proves that the zip read further down
  // was written by the forced run.
  EXPECT_FALSE(fs::exists(work_.file("order.zip")));

  auto forced = run({"export", "-boards", "100", "-force", design.PCBPath, "-o", "order.zip"});
  EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
  auto bom = exporter::testing::entryData(exporter::testing::readZip(work_.file("order.zip")), "bom.csv");
  ASSERT_TRUE(bom);
  EXPECT_THAT(*bom, HasSubstr(design.Items[noAsm].LCSC)) << "the order holds what the user chose, issues and all";
}

// The document against the verdict functions themselves, fed the same vendor answers through the
// same clients.
TEST_F(HeadlessIssues, JSONAgreesFieldByFieldWithTheVerdicts) {
  REQUIRE_FIXTURES();
  // The program runs first. The same verdicts are then worked out in this process, and the two are
  // compared with the same 100 boards throughout.
  auto r = run({"check", "-json", "-boards", "100", design.PCBPath});
  ASSERT_EQ(r.status, 1) << r.err;
  json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;

  // Points the clients below at the cache folder the program used, so it must be set before they
  // are made and stay in scope while they fetch.
  fakevendor::ScopedEnv cacheEnv("XDG_CACHE_HOME", cache_.path());
  auto catalog = lcsc::NewProvider(lcsc::Client(webjson::New("lcsc", ""), vendor().URL()));
  auto library = jlcpcb::New(webjson::New("jlcpcb", ""), vendor().URL());
  auto eda = easyeda::New(vendor().URL(), "");
  // The lines keep raw pointers to these records. A deque leaves its elements in place when it
  // grows at the end; a vector would move them and leave the earlier pointers dangling. All three
  // must outlive the lines.
  std::deque<part::Part> parts;
  std::deque<verdict::AsmRecord> recs;
  std::deque<std::vector<kicad::Land>> vendorLands;
  verdict::Lines lines;
  for (const kicad::Item& it : design.Items) {
    verdict::Line l;
    l.Item = &it;
    l.Excluded = it.ExcludedByDesign();
    // Excluded items and items without a code get no vendor data, yet their line is still added at
    // the end, so index i means the same item in the design, in the lines and in the document.
    if (!l.Excluded && !it.LCSC.empty()) {
      if (auto p = catalog->Detail(it.LCSC)) l.Assigned = &parts.emplace_back(*p);
      auto a = library->Detail(it.LCSC);
      // A lookup without a result still sets a record, an empty one. That differs from a null
      // pointer, which stays for items that were not looked up at all.
      l.AsmRec = &recs.emplace_back(a ? verdict::AsmRecord{true, a->Stock, a->Lib, a->MPN} : verdict::AsmRecord{});
      if (auto fp = eda->Fetch(it.LCSC)) {
        kicad::Fit fit = kicad::LandFit(design.Lands.at(it.Footprint), fp->Lands);
        l.Fit = {fit.Fits, fit.Reason};
        if (!fp->Lands.empty()) l.VendorLands = &vendorLands.emplace_back(fp->Lands);
      }
      if (auto board = design.Lands.find(it.Footprint); board != design.Lands.end() && !board->second.empty())
        l.BoardLands = &board->second;
    }
    lines.push_back(l);
  }
  // Seating needs the full list of lines together with the placements, so it follows the loop. It
  // must be applied before states and issues are asked for, because a badly placed part is one of
  // the states.
  std::vector<verdict::ItemSeating> seating = verdict::SeatItems(lines, design.Placements);
  verdict::ApplySeating(lines, seating);

  EXPECT_EQ(doc["status"], "issues");
  EXPECT_EQ(doc["exit"], 1);
  // The library did answer for this item, saying that it has no such part. That is a finding, so
  // the item belongs under the issues and not under what could not be checked.
  for (const json& u : doc["unchecked"])
    EXPECT_NE(u["id"], design.Items[noAsm].ID()) << "an issue is not also unknown";
  EXPECT_EQ(doc["boards"], 100);
  EXPECT_EQ(doc["source"], "lcsc");
  EXPECT_EQ(doc["design"]["kind"], "board");
  EXPECT_EQ(doc["design"]["line_items"], design.Items.size());
  // A mismatch stops the test here, since the loop below pairs the entries by index.
  ASSERT_EQ(doc["items"].size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const json& item = doc["items"][i];
    const verdict::Line& l = lines[i];
    std::string at = l.Item->ID();
    EXPECT_EQ(item["id"], at);
    EXPECT_EQ(item["state"], stateName(verdict::StateOf(l, 100))) << at;
    EXPECT_EQ(item["quantity"], l.Item->Quantity) << at;
    EXPECT_EQ(item["excluded"], l.Excluded) << at;
    if (l.Assigned) {
      EXPECT_EQ(item["part"]["code"], l.Assigned->Code) << at;
      EXPECT_EQ(item["part"]["stock"], l.Assigned->Stock) << at;
      EXPECT_EQ(item["part"]["prices"].size(), l.Assigned->Prices.size()) << at;
    } else {
      EXPECT_TRUE(item["part"].is_null()) << at;
    }
    // The short item shows the three fields: 50 available, 100 needed, taken from the assembly
    // stock. Where the verdict gives no figure the document must hold null, not zero.
    if (auto s = verdict::StockFor(l, 100)) {
      EXPECT_EQ(item["stock"]["available"], s->Stock) << at;
      EXPECT_EQ(item["stock"]["needed"], s->Need) << at;
      EXPECT_EQ(item["stock"]["from"], s->Assembly ? "assembly" : "shop") << at;
    } else {
      EXPECT_TRUE(item["stock"].is_null()) << at;
    }
    if (l.AsmRec) {
      EXPECT_EQ(item["assembly"]["found"], l.AsmRec->Found) << at;
    }
    // Compares only whether the item fails to fit; which other word the document uses for the
    // remaining cases is not tested.
    EXPECT_EQ(item["fit"]["status"] == "does_not_fit", !l.Fit.Fits) << at;
  }
  std::vector<verdict::Issue> issues = verdict::Issues(lines, 100);
  ASSERT_EQ(doc["issues"].size(), issues.size());
  for (size_t k = 0; k < issues.size(); ++k) {
    EXPECT_EQ(doc["issues"][k]["id"], issues[k].Ref);
    EXPECT_EQ(doc["issues"][k]["state"], stateName(issues[k].Kind));
    EXPECT_EQ(doc["issues"][k]["issue"], issues[k].Label);
    // The same label must also stand on the line item itself, reached through the index the issue
    // carries.
    EXPECT_EQ(doc["items"][issues[k].Idx]["issue"], issues[k].Label);
  }
  verdict::RunCost cost = verdict::CostAt(lines, 100);
  EXPECT_DOUBLE_EQ(doc["totals"]["parts_usd"].get<double>(), cost.Total);
  EXPECT_EQ(doc["totals"]["complete"], cost.Complete);
  std::vector<exporter::RotationFix> fixes = verdict::OrderRotations(lines, design.Placements);
  // The review runs parallel to the fixes: entry k tells what the k-th rotation rests on. The size
  // checks below guard that pairing before the loop relies on it.
  verdict::RotationReview review = verdict::ReviewRotations(lines, design.Placements);
  ASSERT_EQ(doc["rotations"].size(), fixes.size());
  ASSERT_EQ(review.Checks.size(), fixes.size());
  for (size_t k = 0; k < fixes.size(); ++k) {
    const json& rot = doc["rotations"][k];
    EXPECT_EQ(rot["designator"], fixes[k].Designator);
    EXPECT_DOUBLE_EQ(rot["cpl_deg"].get<double>(), fixes[k].To);
    // What each rests on: the vendor's pads wherever both lands are known, else the rule or a guess.
    const verdict::RotationCheck& c = review.Checks[k];
    EXPECT_EQ(rot["pads_deg"].is_null(), !c.Pads) << fixes[k].Designator;
    if (c.Pads) {
      EXPECT_DOUBLE_EQ(rot["pads_deg"].get<double>(), *c.Pads) << fixes[k].Designator;
    }
    EXPECT_EQ(rot["basis"] == "guess", c.Basis == verdict::RotationBasis::Guess) << fixes[k].Designator;
  }
  std::vector<verdict::PriceRow> rows = verdict::PricingRows(lines, 100, 0);
  ASSERT_EQ(doc["pricing"].size(), rows.size());
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(doc["pricing"][k]["boards"], rows[k].Boards);
}

TEST_F(Headless, OfflineUsesOnlyTheCacheAndNamesWhatItCouldNotCheck) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");

  // The cache is still empty here, because readyBoard only fills the vendor and never runs the
  // program.
  auto cold = run({"check", "-offline", d.PCBPath});
  EXPECT_EQ(cold.status, 3) << cold.out << cold.err;
  EXPECT_EQ(vendor().Count(), 0) << "offline asks no vendor";
  EXPECT_THAT(cold.out, HasSubstr("offline, only cached replies were used"));
  // A set, since several line items may share one code.
  std::set<std::string> codes;
  for (const kicad::Item& it : d.Items)
    if (!it.ExcludedByDesign()) codes.insert(it.LCSC);
  for (const std::string& code : codes) EXPECT_THAT(cold.out, HasSubstr(" " + code + " ")) << code;
  EXPECT_THAT(cold.out, HasSubstr("\nnot checked: "));

  auto refused = run({"export", "-offline", d.PCBPath, "-o", "order.zip"});
  EXPECT_EQ(refused.status, 3);
  EXPECT_THAT(refused.err, HasSubstr("could not be verified"));
  EXPECT_FALSE(fs::exists(work_.file("order.zip")));

  // This run does the real work: it fills the cache that the last run depends on. The vendor's
  // request count is taken right after it, and an unchanged count at the end proves that the
  // offline run checked everything from the cache.
  auto online = run({"check", d.PCBPath});
  ASSERT_EQ(online.status, 0) << online.out;
  int asked = vendor().Count();
  auto warm = run({"check", "-offline", d.PCBPath});
  EXPECT_EQ(warm.status, 0) << warm.out;
  EXPECT_EQ(vendor().Count(), asked);
}

TEST_F(Headless, UnreachableVendorsCannotCheckButANewDesignStillLoads) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");
  // The board is prepared first, and nothing has been cached yet, so no older record can stand in
  // for the missing answers.
  vendor().Stop();
  auto r = run({"check", "-json", d.PCBPath});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["status"], "unchecked");
  EXPECT_FALSE(doc["unchecked"].empty());
  for (const json& item : doc["items"])
    if (!item["excluded"].get<bool>()) {
      EXPECT_EQ(item["state"], "unchecked") << "a code with no record is never ready";
      EXPECT_TRUE(item["part"].is_null());
    }
  for (const json& line : doc["preflight"])
    if (line["result"] == "passed") {
      EXPECT_FALSE(claimsOnVendorData(line["text"])) << "nothing was checked, so nothing passes: " << line["text"];
    }
  EXPECT_TRUE(doc["issues"].empty()) << "what could not be checked is not an issue found";

  // The same as text, into a log: one line per vendor that failed, no claim on standard output.
  auto text = run({"check", d.PCBPath});
  EXPECT_EQ(text.status, 3);
  for (const std::string& line : passedLines(text.out)) EXPECT_FALSE(claimsOnVendorData(line)) << line;
  EXPECT_THAT(text.err, HasSubstr("taldrun check: lcsc: "));
  EXPECT_THAT(text.err, HasSubstr("taldrun check: jlcpcb: "));
  EXPECT_THAT(text.err, HasSubstr("taldrun check: easyeda: "));
  // Exactly three line ends: one message for each vendor, not one for each part that could not be
  // looked up.
  EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 3) << text.err;
}

// The assembler's library answering HTTP 500 while the shop answers: the parts are not confirmed,
// so no line item is "ok" and none is both a state and unknown; the run cannot vouch for them.
TEST_F(Headless, WithTheAssemblersLibraryDownNoPartIsReady) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");
  // The fault is tied to the path of the assembler's search, so the shop and the footprint source
  // go on answering.
  vendor().AddFault(fakevendor::Fault::Reply(500, "server error").On(
      "/api/overseas-pcb-order/v1/shoppingCart/smtGood/selectSmtComponentList"));
  auto r = run({"check", "-json", d.PCBPath});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  std::set<std::string> unknown;
  for (const json& u : doc["unchecked"]) unknown.insert(u["id"].get<std::string>());
  int active = 0;
  for (const json& item : doc["items"]) {
    if (item["excluded"].get<bool>()) continue;
    ++active;
    EXPECT_EQ(item["state"], "unchecked") << item["id"];
    EXPECT_TRUE(unknown.contains(item["id"].get<std::string>())) << item["id"];
  }
  // Guards the loop above, which would pass without testing anything if each item were excluded.
  EXPECT_GT(active, 0);
  EXPECT_EQ(doc["totals"]["assigned"], active) << "every line item has its code, whatever the vendors said";

  // The flag turns status 3 into 0, but the report still has to say that the parts were not
  // verified.
  auto forced = run({"check", "-allow-unchecked", d.PCBPath});
  EXPECT_EQ(forced.status, 0) << forced.out;
  EXPECT_THAT(forced.out, HasSubstr("not verified, allowed by -allow-unchecked"));
}

// Vendors down and line items without a code: what could not be checked is reported first, the
// issues found beside it are counted, and no cost is made up.
TEST_F(HeadlessIssues, VendorsDownAreReportedEvenWithIssuesOpen) {
  REQUIRE_FIXTURES();
  vendor().Stop();
  auto r = run({"check", "-boards", "100", design.PCBPath});
  EXPECT_EQ(r.status, 3) << r.out;
  // Of the six prepared problems only the missing code can be seen without a vendor. The other
  // five depend on vendor answers, so they count as not verified and one issue remains.
  EXPECT_THAT(r.out, HasSubstr(" could not be verified · 1 issue among the rest\n"));
  EXPECT_THAT(r.out, HasSubstr("100 boards: — (no line item could be priced)"));
  EXPECT_THAT(r.out, testing::Not(HasSubstr("$0.00")));

  // Allowing unchecked parts lifts status 3 only. The open issue is still there and now decides
  // the result, which shows that 3 goes before 1 when both apply.
  auto allowed = run({"check", "-boards", "100", "-allow-unchecked", design.PCBPath});
  EXPECT_EQ(allowed.status, 1) << allowed.out;
}

// Records cached 40 days ago stand in when the vendor is down: their figures carry their age, they
// earn no ✓, and the check says it could not vouch for them unless stale data is accepted.
TEST_F(Headless, StaleRecordsShowTheirAgeAndConfirmNothingUnlessAllowed) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");
  // This run must succeed, for it writes the cache entries that are made old below.
  ASSERT_EQ(run({"check", d.PCBPath}).status, 0);
  // The spare hour keeps the age above 40 full days, so it reads as "40 d old". Only the shop's
  // and the assembler's records are aged; cached footprints keep their time.
  for (const char* source : {"lcsc", "jlcpcb"})
    for (const auto& e : fs::directory_iterator(cache_.path() + "/taldrun/" + source))
      fakevendor::Age(e.path().string(), std::chrono::hours(24 * 40 + 1));
  // Stopping the vendor after the ageing leaves the old records as the only source: the program
  // can neither refresh them nor find newer ones.
  vendor().Stop();

  auto r = run({"check", "-json", d.PCBPath});
  EXPECT_EQ(r.status, 3) << r.err;
  json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["status"], "unchecked");
  EXPECT_EQ(doc["exit"], 3);
  int coded = 0;
  for (const json& item : doc["items"]) {
    if (item["excluded"].get<bool>()) continue;
    ++coded;
    ASSERT_FALSE(item["part"].is_null()) << item["id"];
    // The old record is still shown, with its age, while the state stays unchecked: stale data may
    // inform the reader but may not confirm a part.
    EXPECT_TRUE(item["part"]["stale"].get<bool>()) << item["id"];
    EXPECT_TRUE(item["part"]["fetched_at"].is_string()) << item["id"];
    EXPECT_EQ(item["state"], "unchecked") << item["id"];
  }
  ASSERT_GT(coded, 0);
  for (const json& u : doc["unchecked"]) EXPECT_TRUE(u["stale"].get<bool>()) << u["id"];

  auto text = run({"check", d.PCBPath});
  EXPECT_EQ(text.status, 3);
  EXPECT_THAT(text.out, HasSubstr(" · 40 d old — the vendor could not be asked"));
  for (const std::string& line : passedLines(text.out)) EXPECT_FALSE(claimsOnVendorData(line)) << line;

  // With the flag the same records are accepted and the status becomes 0, yet the age and the
  // remark about stale data stay in the report.
  auto allowed = run({"check", "-allow-stale", d.PCBPath});
  EXPECT_EQ(allowed.status, 0) << allowed.out;
  EXPECT_THAT(allowed.out, HasSubstr("40 d old"));
  EXPECT_THAT(allowed.out, HasSubstr("on stale catalog data"));

  auto offline = run({"check", "-offline", d.PCBPath});
  EXPECT_EQ(offline.status, 3) << "offline, old records are still old";
}

// A vendor that never answers keeps no run waiting past its time limit; what is left is named.
TEST_F(Headless, TheTimeLimitEndsTheLookupsAndTheRestIsNotChecked) {
  REQUIRE_FIXTURES();
  kicad::Design d = readyBoard("kaseta");
  vendor().AddFault(fakevendor::Fault::Held());
  // The program's own limit of 2 seconds is far below the 60 seconds granted here, so a run that
  // ignores its limit is killed and shows an empty status instead of a late 3.
  auto r = run({"check", "-json", "-timeout", "2", d.PCBPath}, std::chrono::seconds(60));
  ASSERT_TRUE(r.status) << "killed: the run did not end by itself";
  EXPECT_EQ(*r.status, 3) << r.err;
  json doc = json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  EXPECT_EQ(doc["exit"], 3);
  EXPECT_FALSE(doc["unchecked"].empty());
  EXPECT_THAT(r.err, HasSubstr("taldrun check: lcsc: "));

  // A value that can't be read as a time is a usage mistake with status 2, kept apart from the 3
  // of a run that could not check.
  auto bad = run({"check", "-timeout", "soon", d.PCBPath});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("invalid value \"soon\" for -timeout"));
}

// What the JSON says of the exit is the exit, and the manifest counts the rows the zip holds.
TEST_F(HeadlessIssues, ForcedExportSaysSoAndTheManifestMatchesTheZip) {
  REQUIRE_FIXTURES();
  auto forced = run({"export", "-json", "-force", "-boards", "100", design.PCBPath, "-o", "order.zip"});
  ASSERT_TRUE(forced.status);
  json doc = json::parse(forced.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << forced.out;
  EXPECT_EQ(doc["exit"], *forced.status);
  EXPECT_EQ(*forced.status, 0);
  EXPECT_EQ(doc["status"], "forced");
  EXPECT_TRUE(doc["export"]["written"].get<bool>());

  // Writes to another name, so the order.zip read below is still the one from the forced run.
  auto refused = run({"export", "-json", "-boards", "100", design.PCBPath, "-o", "other.zip"});
  json no = json::parse(refused.out, nullptr, false);
  ASSERT_FALSE(no.is_discarded()) << refused.out;
  EXPECT_EQ(no["exit"], *refused.status);
  EXPECT_EQ(no["status"], "issues");

  auto entries = exporter::testing::readZip(work_.file("order.zip"));
  auto positions = exporter::testing::entryData(entries, "positions.csv");
  auto bom = exporter::testing::entryData(entries, "bom.csv");
  ASSERT_TRUE(positions && bom);
  std::set<std::string> rows;
  std::istringstream in(*positions);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line))
    if (!line.empty()) rows.insert(line.substr(0, line.find(',')));
  EXPECT_EQ(doc["manifest"]["placed"], rows.size());
  // One line end belongs to the header.
  EXPECT_EQ(doc["manifest"]["bom_lines"], std::count(bom->begin(), bom->end(), '\n') - 1);
  // These parts are ordered but not placed, so each must appear in the bill of materials and be
  // missing from the positions.
  for (const json& ref : doc["manifest"]["listed_not_placed"]) {
    EXPECT_FALSE(rows.contains(ref.get<std::string>())) << ref;
    EXPECT_THAT(*bom, HasSubstr(ref.get<std::string>())) << ref;
  }
}

TEST_F(Headless, UsageMistakesAndUnreadableDesigns) {
  REQUIRE_FIXTURES();
  std::string board = copyBoard("kaseta");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // Mistakes on the command line end with 2, and a design that can't be read ends with 3. Calling
  // scripts can tell them apart, so a new case should keep to that split.
  const Case cases[] = {
      {{"check"}, 2, "taldrun check: no design given"},
      {{"check", "-boards", "none", board}, 2, "invalid value \"none\" for -boards"},
      {{"check", "-source", "digikey", board}, 2, "unknown source \"digikey\" (have: lcsc, jlcpcb)"},
      {{"export", board}, 2, "no order file given: -o ORDER.zip"},
      {{"check", "-nope", board}, 2, "flag provided but not defined: -nope"},
      {{"check", work_.file("missing.kicad_pcb")}, 3, "error: "},
      {{"export", work_.file("missing.kicad_pcb"), "-o", "x.zip"}, 3, "error: "},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err)) << testing::PrintToString(c.args);
    // The reason goes to standard error alone. A caller that reads the report from standard output
    // must not find an error text there.
    EXPECT_TRUE(r.out.empty()) << testing::PrintToString(c.args) << r.out;
  }
  EXPECT_FALSE(fs::exists(work_.file("x.zip")));
  // Each of these runs has to end before the first lookup.
  EXPECT_EQ(vendor().Count(), 0);
}

// Whatever the design path holds, the commands end with the reason and status 3: no hang on a
// pipe nobody writes, no abort on an endless device, no shorter design from a broken file.
TEST_F(Headless, MalformedOrStrangeDesignsEndWithTheirReason) {
  REQUIRE_FIXTURES();
  std::string board = copyBoard("kaseta");
  std::string text = base::ReadFile(board).value();
  std::string fifo = work_.file("pipe.kicad_pcb");
  // Opening a named pipe for reading normally blocks until somebody writes to it, so a program
  // that opened this path without checking its type would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A ")" just before a footprint in the middle of the board's footprints closes the board there.
  std::vector<size_t> footprints;
  // One tab before the word picks footprints directly under the board. The added 1 skips the line
  // break, so each offset is the start of a line.
  for (size_t at = text.find("\n\t(footprint "); at != std::string::npos; at = text.find("\n\t(footprint ", at + 1))
    footprints.push_back(at + 1);
  // With no footprint found the offset is npos, and the assertion below ends the test before the
  // text is cut.
  size_t mid = footprints.empty() ? std::string::npos : footprints[footprints.size() / 2];
  ASSERT_NE(mid, std::string::npos);
  std::string stray = work_.write("stray.kicad_pcb", text.substr(0, mid) + ")" + text.substr(mid));
  size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(mid), '\n')) + 1;
  std::string bom = work_.write("b.csv", "Designator,Value\nR1,1k\n");
  std::string cpl = work_.write("p.csv", "Designator,Mid X,Mid Y\nR1,1,2\nR2,12mm,abc\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"check", fifo}, "not a regular file"},
      {{"check", "/dev/zero"}, "not a regular file"},
      {{"check", stray}, "parse pcb: stray.kicad_pcb: line " + std::to_string(line) + ", column "},
      {{"check", "-cpl", cpl, bom}, "placement file p.csv: line 3, column 3 \"Mid Y\": \"abc\" is not a number"},
  };
  for (const Case& c : cases) {
    // A shorter limit than usual, because a hang is one of the failures looked for: a killed run
    // has no status and so does not equal 3.
    auto r = e2e::RunPiped(program(c.args), std::chrono::seconds(20));
    EXPECT_EQ(r.status, 3) << testing::PrintToString(c.args) << r.err;
    EXPECT_THAT(r.err, HasSubstr("error: ")) << testing::PrintToString(c.args);
    EXPECT_THAT(r.err, HasSubstr(c.err)) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(vendor().Count(), 0);
}

TEST_F(Headless, TheInteractiveProgramsCommandLineIsUnchanged) {
  auto version = run({"-version"});
  EXPECT_EQ(version.status, 0);
  // Compared as a whole, so this line has to change together with the program's version.
  EXPECT_EQ(version.out, "taldrun 0.3.1\n");
  auto help = run({"-h"});
  EXPECT_EQ(help.status, 0);
  // The help text goes to standard error even when it was asked for, and the status is still 0. An
  // unknown flag ends with 2 instead.
  EXPECT_THAT(help.err, HasSubstr("Usage: taldrun [flags] [board | project folder | bom.csv [placement.csv]]"));
  EXPECT_THAT(help.err, HasSubstr("taldrun check [flags] DESIGN"));
  auto wrong = run({"-nope"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.err, HasSubstr("flag provided but not defined: -nope"));
}

}  // namespace
