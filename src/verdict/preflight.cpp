/*
 * Builds the checklist shown before an order is sent, and the summary of what the package will
 * hold. PreflightChecks first tallies states, stock and values in one pass over the lines, then
 * appends the verdicts in reading order: assignment, stock, assembly library, board coverage,
 * values, and finally board or placement facts. The smaller checks turn tallies into lines without
 * fetching anything, so facts still being gathered arrive as pending counts and come out as notes.
 * ManifestOf and LibraryOf count the same lines separately.
 */
#include "verdict/preflight.hpp"

#include <algorithm>
#include <optional>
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

// What the catalog records let the checks judge: the active coded items, and those of them whose
// record confirms anything (the rest are "not checked", whatever the reason).
struct coverage {
  // Checked is raised only after coded for the same item, so it never exceeds coded and notChecked
  // is never negative.
  int coded = 0;
  int checked = 0;
  int notChecked() const { return coded - checked; }
  // " · 2 not checked" while some are, "" when all are.
  std::string tail() const { return notChecked() > 0 ? base::Sprintf(" · %d not checked", notChecked()) : ""; }
};

coverage coverageOf(const Lines& lines) {
  coverage c;
  for (const Line& l : lines) {
    // An item without a code is left out of both counts, since it is reported as unassigned
    // instead of as not checked.
    if (l.Excluded || l.Item->LCSC.empty()) continue;
    ++c.coded;
    c.checked += Checked(l) ? 1 : 0;
  }
  return c;
}

// A claim over the checked parts only: "all assigned parts in stock" when every one was checked,
// "38 of 40 in stock · 2 not checked" when not; none when nothing was checked.
std::optional<CheckLine> claim(const coverage& c, const std::string& whole, const std::string& partial) {
  if (c.checked == 0) return std::nullopt;
  if (c.notChecked() == 0) return passed(whole);
  // The first number is how many records were judged, not how many passed. The sentence is
  // therefore true only when the caller has already found no failure among them, which is why
  // claims are made in the else branches.
  return passed(base::Sprintf("%d of %d %s", c.checked, c.coded, partial) + c.tail());
}

}  // namespace

std::string CountOf(int n, const std::string& singular, const std::string& plural) {
  if (n == 1) return "1 " + singular;
  return base::Sprintf("%d %s", n, plural);
}

// Counts distinct codes, not line items, and leaves Pending and Unreached untouched because an
// absent answer does not say which of the two applies.
AsmTally AsmAnswers(const Lines& lines, bool provider) {
  AsmTally t;
  t.Provider = provider;
  std::set<std::string> seen;
  for (const Line& l : lines) {
    // The insert comes last so that a line without an answer does not use up its code: if R1 has
    // no answer and R2 shares its code and has one, the code still counts, once.
    if (l.Excluded || l.Item->LCSC.empty() || l.AsmRec == nullptr || !seen.insert(l.Item->LCSC).second) continue;
    ++(l.AsmRec->Found ? t.OK : t.Bad);
  }
  return t;
}

// One refused part hides every other count. Otherwise the wording depends on what is still open: 3
// found, 1 pending and 1 unreached give "3 of 5 parts are in the assembly library · 2 not
// checked".
std::vector<CheckLine> AsmCheck(const AsmTally& t) {
  if (!t.Provider) return {};
  if (t.Bad >= 1) return {failed(parts(t.Bad) + " the assembler cannot place")};
  // A library that has not answered has said nothing about these parts: the claim covers only
  // the ones it answered for.
  int open = t.Pending + t.Unreached;
  if (t.OK == 1 && open == 0) return {passed("1 part is in the assembly library")};
  if (t.OK >= 1 && open == 0) return {passed(base::Sprintf("all %d parts are in the assembly library", t.OK))};
  if (t.OK >= 1)
    return {passed(base::Sprintf("%d of %d parts are in the assembly library · %d not checked", t.OK, t.OK + open, open))};
  if (t.Pending > 0)
    return {note(base::Sprintf("· checking %s against the assembly library…", parts(t.Pending)))};
  if (t.Unreached > 0)
    return {note("· " + parts(t.Unreached) + " unchecked — the assembly library could not be reached")};
  return {};
}

// Only the most pressing of misfit, pending and fitting is reported, so a passed line appears only
// once nothing is pending. Unchecked parts get their own note after it, or stand alone when they
// are all there is.
std::vector<CheckLine> FitCheck(const FitCounts& f, bool vendorWaiting) {
  std::vector<CheckLine> out;
  if (f.Bad > 0) {
    out.push_back(failed(CountOf(f.Bad, "part has more pads than its land", "parts have more pads than their land")));
  } else if (f.Pending > 0 && vendorWaiting) {
    out.push_back(note("· " + parts(f.Pending) + " unchecked — the vendor is rate-limiting, waiting it out"));
  } else if (f.Pending > 0) {
    out.push_back(note("· checking " + parts(f.Pending) + " against their lands…"));
  } else if (f.Checked > 0) {
    out.push_back(passed(f.Checked == 1 ? "1 part fits its footprint"
                                        : base::Sprintf("all %d parts fit their footprints", f.Checked)));
  } else if (f.Unchecked == 0) {
    return {note("– no land geometry to check parts against")};
  }
  if (f.Unchecked > 0) out.push_back(note(base::Sprintf("– %d unchecked, no vendor geometry", f.Unchecked)));
  return out;
}

std::vector<CheckLine> StockCheck(const Lines& lines, int target, const std::string& hint) {
  int boards = BoardsInForce(target);
  coverage c = coverageOf(lines);
  bool outOfStock = std::any_of(lines.begin(), lines.end(),
                                [boards](const Line& l) { return StateOf(l, boards) == stateOutOfStock; });
  // Without a single price on a checked record no coverage is claimed, though shortages are still
  // reported.
  bool priced = std::any_of(lines.begin(), lines.end(),
                            [](const Line& l) { return !l.Excluded && Checked(l) && !l.Assigned->Prices.empty(); });
  std::vector<CheckLine> out;
  if (int n = ShortCount(lines, boards); n > 0) {
    out.push_back(failed(base::Sprintf("%s cannot fill an order of %s", parts(n), CountOf(boards, "board", "boards"))));
  } else if (priced && !outOfStock) {
    // Parts out of stock cover nothing, so the run is not covered; the line above says why.
    std::string run = target > 1 ? base::Sprintf("%d boards", target) : "one board";
    // With a target of 5, 40 coded parts and 38 checked, this reads "stock covers 5 boards for 38
    // of 40 parts · 2 not checked". The hint is added only when everything was checked and no more
    // than one board was asked for.
    if (c.notChecked() > 0)
      out.push_back(passed(base::Sprintf("stock covers %s for %d of %d parts", run, c.checked, c.coded) + c.tail()));
    else
      out.push_back(passed("stock covers " + (target > 1 ? run : run + " — " + hint)));
  }
  // The thin-stock note is independent of the verdict above and can follow a failure as well as a
  // pass.
  if (Thinness t = ThinStock(lines, boards); t.Count > 0)
    out.push_back(note(base::Sprintf("– %s only just covers it, %s", parts(t.Count), t.Text)));
  return out;
}

std::vector<CheckLine> PreflightChecks(const Lines& lines, int target, const DesignFacts& d) {
  // Without a line item there is nothing to judge, and so nothing to claim.
  if (lines.empty()) return {note("– no line items to check")};
  int boards = BoardsInForce(target);
  int active = 0, unassigned = 0, outOfStock = 0, mismatches = 0;
  for (const Line& l : lines) {
    ItemState s = StateOf(l, boards);
    if (s != stateExcluded) ++active;
    if (s == stateUnassigned) ++unassigned;
    // Stock and value are judged on every checked record, not only where they are the worst: a part
    // the assembler lacks that is also out of stock is not "in stock".
    if (s == stateExcluded || l.Item->LCSC.empty() || !Checked(l)) continue;
    // Only items with a usable catalog record get this far, so Assigned can be dereferenced below.
    // One item may raise both counters.
    if (StockFor(l, boards)->Stock <= 0) ++outOfStock;
    if (!ValueMatches(*l.Item, PartText(*l.Assigned))) ++mismatches;
  }
  coverage c = coverageOf(lines);
  std::vector<CheckLine> out;
  auto append = [&out](std::vector<CheckLine> more) { out.insert(out.end(), more.begin(), more.end()); };
  auto appendClaim = [&out](std::optional<CheckLine> line) {
    if (line) out.push_back(std::move(*line));
  };

  if (active == 0)
    out.push_back(note("– every line item is left out of the order"));
  else if (unassigned == 0)
    out.push_back(passed(active == 1 ? "1 line item assigned" : base::Sprintf("all %d line items assigned", active)));
  else
    out.push_back(failed(CountOf(unassigned, "line item", "line items") + " need an LCSC part"));
  // A code no catalog record confirms has no stock and no description to judge: the claims cover
  // the checked ones and say how many were not.
  if (outOfStock > 0)
    out.push_back(failed(parts(outOfStock) + " out of stock"));
  else if (c.coded > 0 && c.checked == 0)
    out.push_back(note("· " + parts(c.coded) + " not checked — no current catalog record, so stock and values are not known"));
  else
    appendClaim(claim(c, "all assigned parts in stock", "in stock"));
  append(AsmCheck(d.AsmLib));
  append(StockCheck(lines, target, d.BoardCountHint));
  if (mismatches > 0)
    out.push_back(failed(CountOf(mismatches, "value mismatch", "value mismatches")));
  else
    appendClaim(claim(c, "values match the schematic", "values match the schematic"));
  if (d.FromBoard) {
    append(FitCheck(d.Fits, d.VendorWaiting));
    append(SeatingCheck(d.Seating));
    if (d.Outline) {
      // An outline without a positive width and height still passes; only its size is shown as a
      // dash.
      std::string size = d.BoardW > 0 && d.BoardH > 0 ? base::Sprintf("%.1f × %.1f mm", d.BoardW, d.BoardH) : "—";
      out.push_back(passed("board outline " + size));
    } else {
      out.push_back(failed("no board outline"));
    }
    out.push_back(d.KicadCLI ? passed("kicad-cli ready for gerbers") : failed("kicad-cli not found — gerbers skipped"));
  } else {
    // Without a board there are no lands or outline to judge, so those checks are skipped and the
    // placement count from the csv stands in for them.
    out.push_back(note("– no board — bom csv, so no gerbers"));
    if (d.Placements > 0)
      out.push_back(passed(base::Sprintf("%d placements from %s", d.Placements, d.CPLName)));
    else
      out.push_back(failed("no placements — pass a cpl csv for positions.csv"));
  }
  return out;
}

// A failure replaces the passed line instead of joining it, while parts without pads are noted
// either way. With all counts zero nothing is returned.
std::vector<CheckLine> SeatingCheck(const SeatingTally& t) {
  std::vector<CheckLine> out;
  if (t.Failing > 0)
    out.push_back({CheckKind::Failed, t.Failing == 1 ? std::string("1 part would be placed off its lands")
                                                     : CountOf(t.Failing, "part", "parts") + " would be placed off their lands"});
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
  // The same rule the position writer keeps, so the counts are the rows the zip will hold.
  std::set<std::string> rows;
  // Each placement adds to exactly one of Placed and LeftOut, so together they match Components.
  // The set holds designators once, even if two placements share one.
  for (const kicad::Placement& p : placements) {
    bool row = !p.ExcludePos && !leftOut.contains(p.Designator);
    (row ? m.Placed : m.LeftOut)++;
    if (row) rows.insert(p.Designator);
  }
  // Finds what the parts list names but the position file will lack: a kept item's R5 whose
  // placement has ExcludePos set, or that has no placement at all.
  for (const Line& l : lines) {
    if (l.Excluded) continue;
    for (const std::string& d : l.Item->Designators)
      if (!rows.contains(d)) m.ListedNotPlaced.push_back(d);
  }
  std::sort(m.ListedNotPlaced.begin(), m.ListedNotPlaced.end(), kicad::refLess);
  // The missing board is tested first, so an installed kicad-cli makes no difference without one.
  m.Gerbers = !fromBoard ? GerberSource::NoBoard : kicadCLI ? GerberSource::KicadCLI : GerberSource::MissingTool;
  return m;
}

std::string PositionsText(const Manifest& m) { return base::Sprintf("%d placed · %d excluded", m.Placed, m.LeftOut); }

std::string NotPlacedText(const Manifest& m) {
  const std::vector<std::string>& ids = m.ListedNotPlaced;
  if (ids.empty()) return "";
  // Six names give "6 listed but not placed: " with the first four and an ellipsis; the count
  // still covers all six.
  constexpr size_t named = 4;
  std::string text = base::Sprintf("%d listed but not placed: ", static_cast<int>(ids.size()));
  for (size_t i = 0; i < ids.size() && i < named; ++i) text += (i > 0 ? ", " : "") + ids[i];
  if (ids.size() > named) text += "…";
  return text;
}

// Counts kept line items, not parts or distinct codes, so an item with ten designators adds one.
// Unassigned items fall under Unknown unless the assembler's record names a class.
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
