#include "verdict/preflight.hpp"

#include <algorithm>
#include <set>

#include "base/format.hpp"
#include "verdict/order.hpp"
#include "verdict/state.hpp"
#include "verdict/stock.hpp"

namespace verdict {

namespace {

checkLine passed(std::string text) { return {checkKind::passed, std::move(text)}; }
checkLine failed(std::string text) { return {checkKind::failed, std::move(text)}; }
checkLine note(std::string text) { return {checkKind::note, std::move(text)}; }

std::string parts(int n) { return countOf(n, "part", "parts"); }

}  // namespace

std::string countOf(int n, const std::string& singular, const std::string& plural) {
  if (n == 1) return "1 " + singular;
  return base::Sprintf("%d %s", n, plural);
}

asmTally asmAnswers(const Lines& lines, bool provider) {
  asmTally t;
  t.provider = provider;
  std::set<std::string> seen;
  for (const Line& l : lines) {
    if (l.excluded || l.item->LCSC.empty() || l.asmRec == nullptr || !seen.insert(l.item->LCSC).second) continue;
    ++(l.asmRec->Found ? t.ok : t.bad);
  }
  return t;
}

std::vector<checkLine> asmCheck(const asmTally& t) {
  if (!t.provider) return {};
  if (t.bad >= 1) return {failed(parts(t.bad) + " the assembler cannot place")};
  if (t.pending > 0) return {note(base::Sprintf("· checking %d parts against the assembly library…", t.pending))};
  // A library that could not be reached has said nothing about these parts: neither "all in the
  // library" nor "cannot place".
  if (t.unreached > 0)
    return {note("· " + parts(t.unreached) + " unchecked — the assembly library could not be reached")};
  if (t.ok >= 1) return {passed(base::Sprintf("all %d parts are in the assembly library", t.ok))};
  return {};
}

std::vector<checkLine> fitCheck(const fitCounts& f, bool vendorWaiting) {
  std::vector<checkLine> out;
  if (f.bad > 0) {
    out.push_back(failed(base::Sprintf("%d parts have more pads than their land", f.bad)));
  } else if (f.pending > 0 && vendorWaiting) {
    out.push_back(note(base::Sprintf("· %d parts unchecked — the vendor is rate-limiting, waiting it out", f.pending)));
  } else if (f.pending > 0) {
    out.push_back(note(base::Sprintf("· checking %d parts against their lands…", f.pending)));
  } else if (f.checked > 0) {
    out.push_back(passed(base::Sprintf("all %d parts fit their footprints", f.checked)));
  } else if (f.unchecked == 0) {
    return {note("– no land geometry to check parts against")};
  }
  if (f.unchecked > 0) out.push_back(note(base::Sprintf("– %d unchecked, no vendor geometry", f.unchecked)));
  return out;
}

std::vector<checkLine> stockCheck(const Lines& lines, int target, const std::string& hint) {
  int boards = boardsInForce(target);
  std::vector<checkLine> out;
  if (int n = shortCount(lines, boards); n > 0) {
    out.push_back(failed(base::Sprintf("%s cannot fill an order of %d boards", parts(n), boards)));
  } else if (std::any_of(lines.begin(), lines.end(),
                         [](const Line& l) { return !l.excluded && l.assigned != nullptr && !l.assigned->Prices.empty(); }) &&
             std::none_of(lines.begin(), lines.end(), [boards](const Line& l) { return stateOf(l, boards) == stateUnchecked; })) {
    out.push_back(passed("stock covers " + (target > 1 ? base::Sprintf("%d boards", target)
                                                        : "one board — " + hint)));
  }
  if (thinness t = thinStock(lines, boards); t.count > 0)
    out.push_back(note(base::Sprintf("– %s only just covers it, %s", parts(t.count), t.text)));
  return out;
}

std::vector<checkLine> preflightChecks(const Lines& lines, int target, const designFacts& d) {
  int boards = boardsInForce(target);
  int active = 0, unassigned = 0, outOfStock = 0, mismatches = 0, unchecked = 0;
  for (const Line& l : lines) {
    itemState s = stateOf(l, boards);
    if (s != stateExcluded) ++active;
    if (s == stateUnassigned) ++unassigned;
    if (s == stateOutOfStock) ++outOfStock;
    if (s == stateMismatch) ++mismatches;
    if (s == stateUnchecked) ++unchecked;
  }
  std::vector<checkLine> out;
  auto append = [&out](std::vector<checkLine> more) { out.insert(out.end(), more.begin(), more.end()); };

  if (unassigned == 0 && active > 0)
    out.push_back(passed(base::Sprintf("all %d line items assigned", active)));
  else
    out.push_back(failed(countOf(unassigned, "line item", "line items") + " need an LCSC part"));
  // A code no catalog has confirmed yet has no stock and no description to judge: neither passes.
  if (outOfStock > 0)
    out.push_back(failed(parts(outOfStock) + " out of stock"));
  else if (unchecked > 0)
    out.push_back(note("· " + parts(unchecked) + " unchecked — no catalog record yet, so stock and values are not known"));
  else
    out.push_back(passed("all assigned parts in stock"));
  append(asmCheck(d.asmLib));
  append(stockCheck(lines, target, d.boardCountHint));
  if (mismatches > 0)
    out.push_back(failed(countOf(mismatches, "value mismatch", "value mismatches")));
  else if (unchecked == 0)
    out.push_back(passed("values match the schematic"));
  if (d.fromBoard) {
    append(fitCheck(d.fits, d.vendorWaiting));
    if (d.outline) {
      std::string size = d.boardW > 0 && d.boardH > 0 ? base::Sprintf("%.1f × %.1f mm", d.boardW, d.boardH) : "—";
      out.push_back(passed("board outline " + size));
    } else {
      out.push_back(failed("no board outline"));
    }
    out.push_back(d.kicadCLI ? passed("kicad-cli ready for gerbers") : failed("kicad-cli not found — gerbers skipped"));
  } else {
    out.push_back(note("– no board — bom csv, so no gerbers"));
    if (d.placements > 0)
      out.push_back(passed(base::Sprintf("%d placements from %s", d.placements, d.cplName)));
    else
      out.push_back(failed("no placements — pass a cpl csv for positions.csv"));
  }
  return out;
}

manifest manifestOf(const Lines& lines, const std::vector<kicad::Placement>& placements, bool fromBoard,
                    bool kicadCLI) {
  manifest m;
  m.bomLines = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return !l.excluded; }));
  exporter::SkipSet leftOut = excludedDesignators(lines);
  m.components = static_cast<int>(placements.size());
  for (const kicad::Placement& p : placements) (leftOut.contains(p.Designator) ? m.leftOut : m.placed)++;
  m.gerbers = !fromBoard ? gerberSource::noBoard : kicadCLI ? gerberSource::kicadCLI : gerberSource::missingTool;
  return m;
}

libraryTally libraryOf(const Lines& lines) {
  libraryTally t;
  for (const Line& l : lines) {
    if (l.excluded) continue;
    switch (libraryClass(l.assigned, l.asmRec)) {
      case part::Basic:
        ++t.basic;
        break;
      case part::Preferred:
        ++t.preferred;
        break;
      case part::Extended:
        ++t.extended;
        break;
      case part::Unknown:
        ++t.unknown;
        break;
    }
  }
  return t;
}

}  // namespace verdict
