#include "headless/review.hpp"

#include <algorithm>
#include <set>

#include "base/paths.hpp"
#include "export/pack.hpp"
#include "headless/headless.hpp"
#include "verdict/fit.hpp"
#include "verdict/order.hpp"

namespace headless {

namespace {

bool hasLands(const kicad::Design& d, const kicad::Item& it) {
  auto lands = d.Lands.find(it.Footprint);
  return lands != d.Lands.end() && !lands->second.empty();
}

verdict::asmRecord asmRecordOf(const std::optional<part::Part>& p) {
  if (!p) return {};
  return {true, p->Stock, p->Lib, p->MPN};
}

const std::vector<kicad::Land>* boardLands(const kicad::Design& d, const kicad::Item& it) {
  auto lands = d.Lands.find(it.Footprint);
  return lands == d.Lands.end() ? nullptr : &lands->second;
}

const std::vector<kicad::Land>* vendorLands(const Findings& f, const std::string& code) {
  auto fp = f.footprints.find(code);
  return fp == f.footprints.end() ? nullptr : &fp->second.Lands;
}

// Where the land checks stand. Every look-up has ended, so none is pending: the vendor's pads
// came, the vendor has none, or it could not be reached.
verdict::fitCounts fitCountsOf(const Review& r) {
  std::vector<verdict::fitCase> cases;
  const std::vector<std::string>& none = r.found.noFootprint;
  for (const verdict::Line& l : r.lines) {
    const std::string& code = l.item->LCSC;
    verdict::fitCase c;
    c.counted = !l.excluded && !code.empty() && hasLands(r.design, *l.item);
    c.vendor = vendorLands(r.found, code);
    bool answered = c.vendor != nullptr || std::find(none.begin(), none.end(), code) != none.end();
    c.pads = answered ? verdict::padsFetch::fetched : verdict::padsFetch::unreachable;
    c.fit = l.fit;
    cases.push_back(c);
  }
  return verdict::fitTally(cases);
}

// The look-ups of one code that got no answer, and why the first did not.
unverified gapsOf(const Review& r, int idx) {
  const kicad::Item& it = r.design.Items[idx];
  unverified u{idx, it.LCSC, {}, ""};
  for (const Unanswered& a : r.found.unanswered) {
    if (a.code != it.LCSC || (a.what == Lookup::Footprint && !hasLands(r.design, it))) continue;
    u.what.push_back(lookupName(a.what));
    if (u.reason.empty()) u.reason = a.reason;
    u.blocking |= a.what != Lookup::Footprint;
  }
  // A catalog that answered without a record leaves the stock and price unknown.
  if (!u.blocking && !r.found.records.contains(it.LCSC)) {
    u.what.insert(u.what.begin(), lookupName(Lookup::Catalog));
    u.reason = "the catalog has no record of it";
    u.blocking = true;
  }
  return u;
}

}  // namespace

Wanted wanted(const kicad::Design& design) {
  Wanted w;
  std::set<std::string> records, footprints;
  for (const kicad::Item& it : design.Items) {
    if (it.LCSC.empty() || it.ExcludedByDesign()) continue;
    if (records.insert(it.LCSC).second) w.records.push_back(it.LCSC);
    if (hasLands(design, it) && footprints.insert(it.LCSC).second) w.footprints.push_back(it.LCSC);
  }
  return w;
}

void review(Review& r, kicad::Design design, Findings found, int boards, bool assembly) {
  r.design = std::move(design);
  r.found = std::move(found);
  r.boards = boards;
  for (const auto& [code, p] : r.found.assembly) r.asmRecs[code] = asmRecordOf(p);

  r.lines.clear();
  for (const kicad::Item& it : r.design.Items) {
    verdict::Line l;
    l.item = &it;
    l.excluded = it.ExcludedByDesign();
    if (auto p = r.found.records.find(it.LCSC); p != r.found.records.end()) l.assigned = &p->second;
    if (auto a = r.asmRecs.find(it.LCSC); a != r.asmRecs.end()) l.asmRec = &a->second;
    l.fit = verdict::landFit(boardLands(r.design, it), vendorLands(r.found, it.LCSC));
    // With lands on both sides the rotation can be read from the vendor's pads.
    auto withLands = [](const std::vector<kicad::Land>* lands) { return lands && !lands->empty() ? lands : nullptr; };
    l.boardLands = withLands(boardLands(r.design, it));
    l.vendorLands = withLands(vendorLands(r.found, it.LCSC));
    r.lines.push_back(l);
  }

  r.states.clear();
  for (const verdict::Line& l : r.lines) r.states.push_back(verdict::stateOf(l, boards));
  r.issues = verdict::issues(r.lines, boards);
  r.unchecked.clear();
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (r.states[i] == verdict::stateExcluded || r.states[i] == verdict::stateUnassigned) continue;
    if (unverified u = gapsOf(r, static_cast<int>(i)); !u.what.empty()) r.unchecked.push_back(std::move(u));
  }
  r.rotations = verdict::reviewRotations(r.lines, r.design.Placements);
  r.cost = verdict::costAt(r.lines, boards);
  r.over = verdict::moqImpact(r.lines, boards);
  r.pricing = verdict::pricingRows(r.lines, boards, 0);

  const kicad::Design& d = r.design;
  verdict::designFacts& f = r.facts;
  f.fromBoard = !d.PCBPath.empty();
  f.outline = d.Board && !d.Board->Empty();
  f.boardW = d.BoardW;
  f.boardH = d.BoardH;
  f.kicadCLI = !exporter::findKicadCLI().empty();
  f.placements = static_cast<int>(d.Placements.size());
  f.cplName = d.CPLPath.empty() ? "" : base::BaseName(d.CPLPath);
  f.fits = fitCountsOf(r);
  f.asmLib = verdict::asmAnswers(r.lines, assembly);
  f.boardCountHint = "pass -boards N to check a real run";
  r.preflight = verdict::preflightChecks(r.lines, boards, f);
  r.manifest = verdict::manifestOf(r.lines, d.Placements, f.fromBoard, f.kicadCLI);
  r.library = verdict::libraryOf(r.lines);
}

int activeCount(const Review& r) {
  int n = 0;
  for (const verdict::Line& l : r.lines) n += l.excluded ? 0 : 1;
  return n;
}

int blockingCount(const Review& r) {
  int n = 0;
  for (const unverified& u : r.unchecked) n += u.blocking ? 1 : 0;
  return n;
}

int statusOf(const Review& r) {
  if (!r.issues.empty() || activeCount(r) == 0) return exitIssues;
  if (blockingCount(r) > 0) return exitUnchecked;
  return exitReady;
}

}  // namespace headless
