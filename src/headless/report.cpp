/*
 * Renders a finished Review as text: printReport writes the full report section by section, and
 * summaryLine condenses the outcome into one line chosen by the exit status. The issue, placement,
 * rotation and not-checked sections print nothing when they have nothing to show, while
 * pre-flight, manifest and cost are written in each report. Nothing here changes the review; tones
 * and wording follow the kinds and counts already in it. shown and paint escape text on its way
 * out, and paint adds colour only when the context asks for it, so new rows with design or vendor
 * text should go through them.
 */
#include "headless/report.hpp"

#include <algorithm>
#include <cmath>

#include "base/format.hpp"
#include "base/printable.hpp"
#include "base/strings.hpp"
#include "headless/headless.hpp"

namespace headless {

namespace {

enum class tone { plain, good, bad, warn, faint };

// Design and vendor text as it may be printed: its control characters escaped, so a value cannot
// move the cursor, recolour the terminal or fake a line of the report.
std::string shown(std::string_view text) { return base::Printable(text); }

std::string paint(const ReportContext& ctx, tone t, std::string_view raw) {
  // Escaping comes first because the colour codes added below are themselves control sequences and
  // would be escaped too. Callers therefore pass raw text: running it through shown beforehand
  // would escape it twice.
  std::string text = shown(raw);
  if (!ctx.colour || t == tone::plain) return text;
  const char* sgr = t == tone::good ? "32" : t == tone::bad ? "31" : t == tone::warn ? "33" : "2";
  return std::string("\033[") + sgr + "m" + text + "\033[0m";
}

std::string plural(int n, const char* one, const char* many) {
  return n == 1 ? std::string("1 ") + one : base::Sprintf("%d %s", n, many);
}

// Brings an angle into one positive turn: -90 becomes 270 and 450 becomes 90. fmod keeps the sign
// of its input, hence the extra turn for negative results.
double upright(double deg) {
  double r = std::fmod(deg, 360.0);
  return r < 0 ? r + 360.0 : r;
}

void heading(std::FILE* out, const ReportContext& ctx, const std::string& text) {
  std::fprintf(out, "\n%s\n", paint(ctx, tone::plain, text).c_str());
}

void printIssues(std::FILE* out, const Review& r, const ReportContext& ctx) {
  if (r.issues.empty()) return;
  heading(out, ctx, base::Sprintf("Issues (%d)", static_cast<int>(r.issues.size())));
  for (const verdict::Issue& is : r.issues) {
    tone t = is.Kind == verdict::stateUnassigned ? tone::faint : is.Kind == verdict::stateMismatch ? tone::warn : tone::bad;
    // The painted text stays in the last column, since padding widths would count the bytes of the
    // colour codes too. The longest state name has 23 characters and fits the column of 24.
    std::fprintf(out, "  %-10s  %-24s  %s\n", shown(is.Ref).c_str(), stateName(is.Kind), paint(ctx, t, is.Label).c_str());
  }
}

void printPlacements(std::FILE* out, const Review& r, const ReportContext& ctx) {
  if (r.placements.Failing == 0) return;
  heading(out, ctx, base::Sprintf("Placement (%d off their lands)", r.placements.Failing));
  for (const verdict::Seating& s : r.placements.Parts)
    if (s.Fails)
      std::fprintf(out, "  %-10s  %-24s  %s\n", shown(s.Placement->Designator).c_str(), shown(s.LineOf->Item->ID()).c_str(),
                   paint(ctx, tone::bad, verdict::FaultText(s)).c_str());
}

void printPreflight(std::FILE* out, const Review& r, const ReportContext& ctx) {
  heading(out, ctx, "Pre-flight");
  for (const verdict::CheckLine& c : r.preflight) {
    switch (c.Kind) {
      case verdict::CheckKind::Passed:
        std::fprintf(out, "  %s %s\n", paint(ctx, tone::good, "✓").c_str(), shown(c.Text).c_str());
        break;
      case verdict::CheckKind::Failed:
        std::fprintf(out, "  %s %s\n", paint(ctx, tone::bad, "✗").c_str(), paint(ctx, tone::warn, c.Text).c_str());
        break;
      case verdict::CheckKind::Note:
        std::fprintf(out, "  %s\n", paint(ctx, tone::faint, c.Text).c_str());
        break;
    }
  }
}

void printManifest(std::FILE* out, const Review& r, const ReportContext& ctx) {
  const verdict::Manifest& m = r.manifest;
  heading(out, ctx, "Order package");
  std::string gerbers = m.Gerbers == verdict::GerberSource::NoBoard     ? "n/a — no board"
                        : m.Gerbers == verdict::GerberSource::KicadCLI ? "top · bottom · drill"
                                                                        : paint(ctx, tone::bad, "needs kicad-cli");
  std::fprintf(out, "  %-14s %s\n", "bom.csv", verdict::CountOf(m.BOMLines, "line item", "line items").c_str());
  std::fprintf(out, "  %-14s %s\n", "positions.csv", verdict::PositionsText(m).c_str());
  // The empty label lines this up under positions.csv as a continuation of that row; it is left
  // out when there is no such text.
  if (std::string unplaced = verdict::NotPlacedText(m); !unplaced.empty())
    std::fprintf(out, "  %-14s %s\n", "", paint(ctx, tone::warn, unplaced).c_str());
  std::fprintf(out, "  %-14s %s\n", "gerbers", gerbers.c_str());
  std::fprintf(out, "  %-14s %d total\n", "components", m.Components);
}

void printCost(std::FILE* out, const Review& r, const ReportContext& ctx) {
  heading(out, ctx, "Parts cost");
  std::string run = plural(r.boards, "board", "boards");
  // Nothing priced is no figure at all, not a run that costs nothing.
  if (!r.cost.Complete && r.cost.Total <= 0) {
    // A complete cost of zero does not come here: it prints as $0.00 below. Returning also skips
    // the over-buy note.
    std::fprintf(out, "  %s: — (no line item could be priced)\n", run.c_str());
    return;
  }
  // An incomplete total gets a star that the next line explains: 25 dollars for 10 boards reads
  // "10 boards: $25.00* ($2.5000 per board)". The board count is the divisor, so it must be at
  // least 1.
  std::fprintf(out, "  %s: $%.2f%s ($%.4f per board)\n", run.c_str(), r.cost.Total, r.cost.Complete ? "" : "*",
               r.cost.Total / r.boards);
  if (!r.cost.Complete) std::fprintf(out, "%s\n", paint(ctx, tone::faint, "  * some line items have no price yet").c_str());
  if (r.over.Count > 0)
    std::fprintf(out, "%s\n",
                 paint(ctx, tone::faint, "  " + plural(r.over.Count, "part", "parts") +
                                             base::Sprintf(" over-bought to reach a supplier minimum — +$%.2f", r.over.Extra))
                     .c_str());
}

void printRotations(std::FILE* out, const Review& r, const ReportContext& ctx) {
  const verdict::RotationReview& rr = r.rotations;
  // Guesses alone are enough to print the section: no fixes and 2 guesses give "Rotation
  // corrections (0) · 2 guessed" and the closing note, with no rows between.
  if (rr.Fixes.empty() && rr.Guesses == 0) return;
  std::string title = base::Sprintf("Rotation corrections (%d)", static_cast<int>(rr.Fixes.size()));
  if (rr.Guesses > 0) title += base::Sprintf(" · %d guessed", rr.Guesses);
  heading(out, ctx, title);
  // Fixes and Checks are parallel lists, entry k of one belonging to entry k of the other;
  // stopping at the shorter keeps both indexes in range.
  for (size_t k = 0; k < rr.Fixes.size() && k < rr.Checks.size(); ++k) {
    const exporter::RotationFix& f = rr.Fixes[k];
    const verdict::RotationCheck& c = rr.Checks[k];
    // Green is kept for corrections the pads agree with; a rule is faint and any other basis is a
    // warning.
    tone t = c.Basis == verdict::RotationBasis::Rule        ? tone::faint
             : c.Basis == verdict::RotationBasis::PadsAgree ? tone::good
                                                            : tone::warn;
    std::fprintf(out, "  %-9s %-22s %7s → %-7s %s\n", shown(f.Designator).c_str(), shown(f.Footprint).c_str(),
                 base::Sprintf("%g°", upright(f.From)).c_str(), base::Sprintf("%g°", f.To).c_str(),
                 paint(ctx, t, verdict::RotationReason(c)).c_str());
  }
  if (rr.Guesses > 0)
    std::fprintf(out, "  %s\n", paint(ctx, tone::faint, verdict::GuessedNote).c_str());
}

void printUnchecked(std::FILE* out, const Review& r, const ReportContext& ctx) {
  if (r.unchecked.empty()) return;
  heading(out, ctx, base::Sprintf("Not checked (%d)%s", static_cast<int>(r.unchecked.size()),
                                  ctx.offline ? " — offline, only cached replies were used" : ""));
  for (const unverified& u : r.unchecked) {
    // idx is a position in the design's Items, so the list must not be reordered or shortened
    // between filling unchecked and printing it.
    const kicad::Item& it = r.design.Items[u.idx];
    std::fprintf(out, "  %-10s  %-10s  %s: %s\n", shown(it.ID()).c_str(), shown(u.code).c_str(), base::Join(u.what, ", ").c_str(),
                 paint(ctx, tone::faint, u.reason).c_str());
  }
}

}  // namespace

// Gives each state a fixed lower-case name, which the issue rows print beside the readable label;
// a value outside the enum gives an empty string.
const char* stateName(verdict::ItemState s) {
  switch (s) {
    case verdict::stateUnassigned:
      return "unassigned";
    case verdict::stateNoAsm:
      return "not_in_assembly_library";
    case verdict::stateOutOfStock:
      return "out_of_stock";
    case verdict::stateShort:
      return "short";
    case verdict::stateWrongFootprint:
      return "wrong_footprint";
    case verdict::statePlacement:
      return "placement";
    case verdict::statePackage:
      return "package_mismatch";
    case verdict::stateUnchecked:
      return "unchecked";
    case verdict::stateMismatch:
      return "value_mismatch";
    case verdict::stateOK:
      return "ok";
    case verdict::stateExcluded:
      return "excluded";
  }
  return "";
}

std::string summaryLine(const Review& r, int status) {
  switch (status) {
    case exitReady: {
      std::string line = base::Sprintf("ready: %s, $%.2f of parts for %s", plural(activeCount(r), "line item", "line items"),
                                       r.cost.Total, plural(r.boards, "board", "boards"));
      int stale = 0, fit = 0;
      // One entry can raise both counts, when its catalog data is stale and its footprint look-up
      // is also listed.
      for (const unverified& u : r.unchecked) {
        stale += u.stale ? 1 : 0;
        // The footprint look-up is recognised by its name, so whatever fills `what` must use the
        // text from lookupName; another spelling would not be counted.
        fit += std::find(u.what.begin(), u.what.end(), lookupName(Lookup::Footprint)) != u.what.end() ? 1 : 0;
      }
      std::vector<std::string> notes;
      if (stale > 0) notes.push_back(plural(stale, "line item", "line items") + " on stale catalog data");
      if (fit > 0) notes.push_back("land fit not checked for " + plural(fit, "line item", "line items"));
      if (int unknown = blockingCount(r); unknown > 0)
        notes.push_back(plural(unknown, "line item", "line items") + " not verified, allowed by -allow-unchecked");
      if (!notes.empty()) line += " (" + base::Join(notes, "; ") + ")";
      return line;
    }
    case exitIssues: {
      // A line item off its lands is counted by its parts, once.
      int others = static_cast<int>(std::count_if(r.issues.begin(), r.issues.end(), [](const verdict::Issue& is) {
        return is.Kind != verdict::statePlacement;
      }));
      std::string what = others == 0 ? "" : plural(others, "issue", "issues");
      // For example, 3 issues of which one is a placement, with 4 failing parts, read "not ready:
      // 2 issues, 4 parts off their lands". When both counts are zero the line says there is
      // nothing to order.
      if (r.placements.Failing > 0)
        what += (what.empty() ? "" : ", ") + plural(r.placements.Failing, "part off its lands", "parts off their lands");
      return "not ready: " + (what.empty() ? std::string("nothing to order") : what);
    }
    default: {
      // Issues found among what could be checked are not hidden by what could not.
      std::string line = "not checked: " + plural(blockingCount(r), "line item", "line items") + " could not be verified";
      // Placement issues count here like the others, so 2 blocking line items and 1 issue read
      // "not checked: 2 line items could not be verified · 1 issue among the rest".
      if (!r.issues.empty()) line += " · " + plural(static_cast<int>(r.issues.size()), "issue", "issues") + " among the rest";
      return line;
    }
  }
}

void printReport(std::FILE* out, const Review& r, const ReportContext& ctx) {
  const kicad::Design& d = r.design;
  std::fprintf(out, "%s · %s · %d components in %d line items · %s · %s catalog\n", shown(d.Name).c_str(),
               d.PCBPath.empty() ? "bom csv" : "board", static_cast<int>(d.Placements.size()),
               static_cast<int>(d.Items.size()), plural(r.boards, "board", "boards").c_str(), ctx.source.c_str());
  printIssues(out, r, ctx);
  printPlacements(out, r, ctx);
  printPreflight(out, r, ctx);
  printManifest(out, r, ctx);
  printCost(out, r, ctx);
  printRotations(out, r, ctx);
  printUnchecked(out, r, ctx);
}

}  // namespace headless
