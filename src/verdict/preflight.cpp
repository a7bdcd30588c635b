#include "verdict/preflight.hpp"

#include <algorithm>
#include <set>

#include "base/format.hpp"
#include "verdict/order.hpp"
#include "verdict/state.hpp"
#include "verdict/stock.hpp"

namespace verdict {

namespace {

CheckLine passed(std::string text) { return {CheckKind::Passed, std::move(text)}; }
CheckLine failed(std::string text) { return {CheckKind::Failed, std::move(text)}; }
CheckLine note(std::string text) { return {CheckKind::Note, std::move(text)}; }

std::string parts(int n) { return CountOf(n, "part", "parts"); }

}  // namespace

std::string CountOf(int n, const std::string& singular, const std::string& plural) {
  if (n == 1) return "1 " + singular;
  return base::Sprintf("%d %s", n, plural);
}

AsmTally AsmAnswers(const Lines& lines, bool provider) {
  AsmTally t;
  t.Provider = provider;
  std::set<std::string> seen;
  for (const Line& l : lines) {
    if (l.Excluded || l.Item->LCSC.empty() || l.AsmRec == nullptr || !seen.insert(l.Item->LCSC).second) continue;
    ++(l.AsmRec->Found ? t.OK : t.Bad);
  }
  return t;
}

std::vector<CheckLine> AsmCheck(const AsmTally& t) {
  if (!t.Provider) return {};
  if (t.Bad >= 1) return {failed(parts(t.Bad) + " the assembler cannot place")};
  if (t.Pending > 0) return {note(base::Sprintf("· checking %d parts against the assembly library…", t.Pending))};
  // A library that could not be reached has said nothing about these parts: neither "all in the
  // library" nor "cannot place".
  if (t.Unreached > 0)
    return {note("· " + parts(t.Unreached) + " unchecked — the assembly library could not be reached")};
  if (t.OK >= 1) return {passed(base::Sprintf("all %d parts are in the assembly library", t.OK))};
  return {};
}

std::vector<CheckLine> FitCheck(const FitCounts& f, bool vendorWaiting) {
  std::vector<CheckLine> out;
  if (f.Bad > 0) {
    out.push_back(failed(base::Sprintf("%d parts have more pads than their land", f.Bad)));
  } else if (f.Pending > 0 && vendorWaiting) {
    out.push_back(note(base::Sprintf("· %d parts unchecked — the vendor is rate-limiting, waiting it out", f.Pending)));
  } else if (f.Pending > 0) {
    out.push_back(note(base::Sprintf("· checking %d parts against their lands…", f.Pending)));
  } else if (f.Checked > 0) {
    out.push_back(passed(base::Sprintf("all %d parts fit their footprints", f.Checked)));
  } else if (f.Unchecked == 0) {
    return {note("– no land geometry to check parts against")};
  }
  if (f.Unchecked > 0) out.push_back(note(base::Sprintf("– %d unchecked, no vendor geometry", f.Unchecked)));
  return out;
}

std::vector<CheckLine> StockCheck(const Lines& lines, int target, const std::string& hint) {
  int boards = BoardsInForce(target);
  std::vector<CheckLine> out;
  if (int n = ShortCount(lines, boards); n > 0) {
    out.push_back(failed(base::Sprintf("%s cannot fill an order of %d boards", parts(n), boards)));
  } else if (std::any_of(lines.begin(), lines.end(),
                         [](const Line& l) { return !l.Excluded && l.Assigned != nullptr && !l.Assigned->Prices.empty(); }) &&
             std::none_of(lines.begin(), lines.end(), [boards](const Line& l) { return StateOf(l, boards) == stateUnchecked; })) {
    out.push_back(passed("stock covers " + (target > 1 ? base::Sprintf("%d boards", target)
                                                        : "one board — " + hint)));
  }
  if (Thinness t = ThinStock(lines, boards); t.Count > 0)
    out.push_back(note(base::Sprintf("– %s only just covers it, %s", parts(t.Count), t.Text)));
  return out;
}

std::vector<CheckLine> PreflightChecks(const Lines& lines, int target, const DesignFacts& d) {
  int boards = BoardsInForce(target);
  int active = 0, unassigned = 0, outOfStock = 0, mismatches = 0, unchecked = 0;
  for (const Line& l : lines) {
    ItemState s = StateOf(l, boards);
    if (s != stateExcluded) ++active;
    if (s == stateUnassigned) ++unassigned;
    if (s == stateOutOfStock) ++outOfStock;
    if (s == stateMismatch) ++mismatches;
    if (s == stateUnchecked) ++unchecked;
  }
  std::vector<CheckLine> out;
  auto append = [&out](std::vector<CheckLine> more) { out.insert(out.end(), more.begin(), more.end()); };

  if (unassigned == 0 && active > 0)
    out.push_back(passed(base::Sprintf("all %d line items assigned", active)));
  else
    out.push_back(failed(CountOf(unassigned, "line item", "line items") + " need an LCSC part"));
  // A code no catalog has confirmed yet has no stock and no description to judge: neither passes.
  if (outOfStock > 0)
    out.push_back(failed(parts(outOfStock) + " out of stock"));
  else if (unchecked > 0)
    out.push_back(note("· " + parts(unchecked) + " unchecked — no catalog record yet, so stock and values are not known"));
  else
    out.push_back(passed("all assigned parts in stock"));
  append(AsmCheck(d.AsmLib));
  append(StockCheck(lines, target, d.BoardCountHint));
  if (mismatches > 0)
    out.push_back(failed(CountOf(mismatches, "value mismatch", "value mismatches")));
  else if (unchecked == 0)
    out.push_back(passed("values match the schematic"));
  if (d.FromBoard) {
    append(FitCheck(d.Fits, d.VendorWaiting));
    append(SeatingCheck(d.Seating));
    if (d.Outline) {
      std::string size = d.BoardW > 0 && d.BoardH > 0 ? base::Sprintf("%.1f × %.1f mm", d.BoardW, d.BoardH) : "—";
      out.push_back(passed("board outline " + size));
    } else {
      out.push_back(failed("no board outline"));
    }
    out.push_back(d.KicadCLI ? passed("kicad-cli ready for gerbers") : failed("kicad-cli not found — gerbers skipped"));
  } else {
    out.push_back(note("– no board — bom csv, so no gerbers"));
    if (d.Placements > 0)
      out.push_back(passed(base::Sprintf("%d placements from %s", d.Placements, d.CPLName)));
    else
      out.push_back(failed("no placements — pass a cpl csv for positions.csv"));
  }
  return out;
}

std::vector<CheckLine> SeatingCheck(const SeatingTally& t) {
  std::vector<CheckLine> out;
  if (t.Failing > 0)
    out.push_back({CheckKind::Failed, CountOf(t.Failing, "part", "parts") + " would be placed off their lands"});
  else if (t.Checked > 0)
    out.push_back({CheckKind::Passed, base::Sprintf("%s placed on their lands, checked by the vendor's pads",
                                                    CountOf(t.Checked, "part", "parts"))});
  if (t.NoPads > 0)
    out.push_back({CheckKind::Note, base::Sprintf("– %s placed unchecked, no vendor pads",
                                                  CountOf(t.NoPads, "part", "parts"))});
  return out;
}

Manifest ManifestOf(const Lines& lines, const std::vector<kicad::Placement>& placements, bool fromBoard,
                    bool kicadCLI) {
  Manifest m;
  m.BOMLines = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return !l.Excluded; }));
  exporter::SkipSet leftOut = ExcludedDesignators(lines);
  m.Components = static_cast<int>(placements.size());
  for (const kicad::Placement& p : placements) (leftOut.contains(p.Designator) ? m.LeftOut : m.Placed)++;
  m.Gerbers = !fromBoard ? GerberSource::NoBoard : kicadCLI ? GerberSource::KicadCLI : GerberSource::MissingTool;
  return m;
}

LibraryTally LibraryOf(const Lines& lines) {
  LibraryTally t;
  for (const Line& l : lines) {
    if (l.Excluded) continue;
    switch (LibraryClass(l.Assigned, l.AsmRec)) {
      case part::Basic:
        ++t.Basic;
        break;
      case part::Preferred:
        ++t.Preferred;
        break;
      case part::Extended:
        ++t.Extended;
        break;
      case part::Unknown:
        ++t.Unknown;
        break;
    }
  }
  return t;
}

}  // namespace verdict
