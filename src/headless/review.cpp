#include "headless/review.hpp"

#include <algorithm>
#include <set>

#include "base/paths.hpp"
#include "export/pack.hpp"
#include "headless/headless.hpp"
#include "base/format.hpp"
#include "verdict/age.hpp"
#include "verdict/fit.hpp"
#include "verdict/order.hpp"

namespace headless {

namespace {

bool hasLands(const kicad::Design& d, const kicad::Item& it) {
  auto lands = d.Lands.find(it.Footprint);
  return lands != d.Lands.end() && !lands->second.empty();
}

verdict::AsmRecord asmRecordOf(const std::optional<part::Part>& p) {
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
verdict::FitCounts fitCountsOf(const Review& r) {
  std::vector<verdict::FitCase> cases;
  const std::vector<std::string>& none = r.found.noFootprint;
  for (const verdict::Line& l : r.lines) {
    const std::string& code = l.Item->LCSC;
    verdict::FitCase c;
    c.Counted = !l.Excluded && !code.empty() && hasLands(r.design, *l.Item);
    c.Vendor = vendorLands(r.found, code);
    bool answered = c.Vendor != nullptr || std::find(none.begin(), none.end(), code) != none.end();
    c.Pads = answered ? verdict::PadsFetch::Fetched : verdict::PadsFetch::Unreachable;
    c.Fit = l.Fit;
    cases.push_back(c);
  }
  return verdict::FitTally(cases);
}

// The look-ups of one code that got no answer, and why the first did not.
unverified gapsOf(const Review& r, int idx) {
  const kicad::Item& it = r.design.Items[idx];
  unverified u{idx, it.LCSC, {}, "", false, false};
  for (const Unanswered& a : r.found.unanswered) {
    if (a.code != it.LCSC || (a.what == Lookup::Footprint && !hasLands(r.design, it))) continue;
    u.what.push_back(lookupName(a.what));
    if (u.reason.empty()) u.reason = a.reason;
    u.blocking |= a.what != Lookup::Footprint;
  }
  // A catalog that answered without a record leaves the stock and price unknown.
  auto rec = r.found.records.find(it.LCSC);
  if (!u.blocking && rec == r.found.records.end()) {
    u.what.insert(u.what.begin(), lookupName(Lookup::Catalog));
    u.reason = "the catalog has no record of it";
    u.blocking = true;
  }
  // An old cached record stood in for a vendor that could not be asked: its figures are shown
  // with their age and confirm nothing unless the caller accepts them.
  auto stale = [&](Lookup what, const part::Part& p) {
    if (!p.Stale) return;
    u.what.push_back(lookupName(what));
    if (u.reason.empty())
      u.reason = verdict::WithAge(base::Sprintf("stock %s", base::groupThousands(p.Stock)), p) +
                 " — the vendor could not be asked";
    u.stale = true;
    u.blocking |= !r.allowStale;
  };
  if (rec != r.found.records.end()) stale(Lookup::Catalog, rec->second);
  if (auto a = r.found.assembly.find(it.LCSC); a != r.found.assembly.end() && a->second)
    if (rec == r.found.records.end() || a->second->Source != rec->second.Source) stale(Lookup::Assembly, *a->second);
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

void review(Review& r, kicad::Design design, Findings found, int boards, bool assembly, bool allowStale) {
  r.design = std::move(design);
  r.found = std::move(found);
  r.boards = boards;
  r.allowStale = allowStale;
  // An old cached library entry vouches for nothing unless stale data is accepted.
  for (const auto& [code, p] : r.found.assembly)
    if (!p || !p->Stale || allowStale) r.asmRecs[code] = asmRecordOf(p);

  r.lines.clear();
  for (const kicad::Item& it : r.design.Items) {
    verdict::Line l;
    l.Item = &it;
    l.Excluded = it.ExcludedByDesign();
    if (auto p = r.found.records.find(it.LCSC); p != r.found.records.end()) l.Assigned = &p->second;
    if (auto a = r.asmRecs.find(it.LCSC); a != r.asmRecs.end()) l.AsmRec = &a->second;
    l.Fit = verdict::LandFit(boardLands(r.design, it), vendorLands(r.found, it.LCSC));
    // With lands on both sides the rotation can be read from the vendor's pads.
    auto withLands = [](const std::vector<kicad::Land>* lands) { return lands && !lands->empty() ? lands : nullptr; };
    l.BoardLands = withLands(boardLands(r.design, it));
    l.VendorLands = withLands(vendorLands(r.found, it.LCSC));
    l.StaleAccepted = allowStale;
    r.lines.push_back(l);
  }

  r.unchecked.clear();
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i].Excluded || r.lines[i].Item->LCSC.empty()) continue;
    if (unverified u = gapsOf(r, static_cast<int>(i)); !u.what.empty()) r.unchecked.push_back(std::move(u));
  }
  // The list is complete, so the lines may point at its reasons.
  for (const unverified& u : r.unchecked)
    if (u.blocking) r.lines[u.idx].Unchecked = u.reason;

  // What the placement check says of each line item is part of its state.
  r.seating = verdict::SeatItems(r.lines, r.design.Placements);
  verdict::ApplySeating(r.lines, r.seating);

  r.states.clear();
  for (const verdict::Line& l : r.lines) r.states.push_back(verdict::StateOf(l, boards));
  // One verdict per line item: one checked and found wanting (the assembler has no such part, its
  // pads miss the land) is an issue, and not also unknown for what else did not answer.
  std::erase_if(r.unchecked, [&r](const unverified& u) { return u.blocking && r.states[u.idx] != verdict::stateUnchecked; });
  // What could not be checked is listed on its own; the issues are what was checked and failed.
  r.issues.clear();
  for (verdict::Issue& is : verdict::Issues(r.lines, boards))
    if (is.Kind != verdict::stateUnchecked) r.issues.push_back(std::move(is));
  r.rotations = verdict::ReviewRotations(r.lines, r.design.Placements);
  r.placements = verdict::ReviewPlacements(r.lines, r.design.Placements);
  r.cost = verdict::CostAt(r.lines, boards);
  r.over = verdict::MOQImpact(r.lines, boards);
  r.pricing = verdict::PricingRows(r.lines, boards, 0);

  const kicad::Design& d = r.design;
  verdict::DesignFacts& f = r.facts;
  f.FromBoard = !d.PCBPath.empty();
  f.Outline = d.Board && !d.Board->Empty();
  f.BoardW = d.BoardW;
  f.BoardH = d.BoardH;
  f.KicadCLI = !exporter::FindKicadCLI().empty();
  f.Placements = static_cast<int>(d.Placements.size());
  f.CPLName = d.CPLPath.empty() ? "" : base::BaseName(d.CPLPath);
  f.Fits = fitCountsOf(r);
  f.Seating = {r.placements.Checked, r.placements.Failing, r.placements.NoPads};
  f.AsmLib = verdict::AsmAnswers(r.lines, assembly);
  // Every look-up has ended: a code the library did not answer for was not reached.
  std::set<std::string> unanswered;
  for (const verdict::Line& l : r.lines)
    if (!l.Excluded && !l.Item->LCSC.empty() && l.AsmRec == nullptr) unanswered.insert(l.Item->LCSC);
  if (assembly) f.AsmLib.Unreached = static_cast<int>(unanswered.size());
  f.BoardCountHint = "pass -boards N to check a real run";
  r.preflight = verdict::PreflightChecks(r.lines, boards, f);
  r.manifest = verdict::ManifestOf(r.lines, d.Placements, f.FromBoard, f.KicadCLI);
  r.library = verdict::LibraryOf(r.lines);
}

int activeCount(const Review& r) {
  int n = 0;
  for (const verdict::Line& l : r.lines) n += l.Excluded ? 0 : 1;
  return n;
}

int blockingCount(const Review& r) {
  int n = 0;
  for (const unverified& u : r.unchecked) n += u.blocking ? 1 : 0;
  return n;
}

int statusOf(const Review& r) {
  bool unknown = std::find(r.states.begin(), r.states.end(), verdict::stateUnchecked) != r.states.end();
  if ((blockingCount(r) > 0 || unknown) && !r.allowUnchecked) return exitUnchecked;
  if (!r.issues.empty() || activeCount(r) == 0 || r.placements.Failing > 0) return exitIssues;
  return exitReady;
}

}  // namespace headless
