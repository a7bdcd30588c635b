/*
 * Runs the check and export commands from their arguments to an exit status. The catalog is chosen
 * first, then the design is loaded, the vendors are asked under a deadline, and the answers are
 * judged into one review that the report, the JSON document and the export share. An export writes
 * its zip only when the review gives no reason to refuse or force is set. Results go to standard
 * output; progress, errors and refusals go to standard error, so scripts can parse the JSON
 * undisturbed.
 */
#include "headless/headless.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <exception>
#include <new>

#include "base/format.hpp"
#include "base/printable.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "export/pack.hpp"
#include "kicad/write.hpp"
#include "headless/document.hpp"
#include "headless/options.hpp"
#include "headless/progress.hpp"
#include "headless/report.hpp"
#include "headless/review.hpp"
#include "source/source.hpp"
#include "verdict/order.hpp"
#include "verdict/placement.hpp"

namespace headless {

namespace {

// The command is printed with an explicit length because a string_view need not end in a zero
// byte.
int usageError(std::string_view command, const std::string& problem) {
  std::fprintf(stderr, "taldrun %.*s: %s\n", static_cast<int>(command.size()), command.data(), problem.c_str());
  printUsage(stderr, command);
  return exitUsage;
}

void printJSON(const nlohmann::ordered_json& doc) {
  // By default dump throws on invalid UTF-8, which text from a design could contain; "replace"
  // writes a substitute character, so the caller still gets a document.
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fprintf(stdout, "%s\n", text.c_str());
}

// The first few identifiers, "and N more" after them.
std::string names(const std::vector<std::string>& ids) {
  // With 11 identifiers, eight are listed and "and 3 more" follows; with eight or fewer nothing is
  // cut.
  constexpr size_t shown = 8;
  std::vector<std::string> first(ids.begin(), ids.begin() + static_cast<long>(std::min(shown, ids.size())));
  std::string text = base::Printable(base::Join(first, ", "));
  if (ids.size() > shown) text += base::Sprintf(" and %d more", static_cast<int>(ids.size() - shown));
  return text;
}

// Why an export may not go ahead, or "" when it may.
std::string refusal(const Review& r, int status) {
  // Parts off their lands are named part by part, as the placement check finds them.
  bool onlyPlacement = std::all_of(r.issues.begin(), r.issues.end(),
                                   [](const verdict::Issue& is) { return is.Kind == verdict::statePlacement; });
  // all_of also holds for an empty list, so the count of failing parts is what keeps an empty
  // order from being reported as a placement problem.
  if (status == exitIssues && onlyPlacement && r.placements.Failing > 0) {
    std::vector<std::string> refs;
    for (const verdict::Seating& s : r.placements.Parts)
      if (s.Fails) refs.push_back(s.Placement->Designator);
    return base::Sprintf("export refused: %d %s — %s (pass -force to export anyway)", r.placements.Failing,
                         r.placements.Failing == 1 ? "part would be placed off its lands"
                                                   : "parts would be placed off their lands",
                         names(refs));
  }
  // Has to come before the general case, which would speak of 0 open issues.
  if (status == exitIssues && r.issues.empty()) return "export refused: nothing to order";
  if (status == exitIssues) {
    std::vector<std::string> ids;
    for (const verdict::Issue& is : r.issues) ids.push_back(is.Ref);
    return base::Sprintf("export refused: %d open %s — %s (pass -force to export anyway)",
                         static_cast<int>(ids.size()), ids.size() == 1 ? "issue" : "issues",
                         names(ids));
  }
  if (status == exitUnchecked) {
    std::vector<std::string> ids;
    // Look-ups that do not block left the line's state known, so they are no reason to refuse and
    // are not named.
    for (const unverified& u : r.unchecked)
      if (u.blocking) ids.push_back(r.design.Items[u.idx].ID());
    return base::Sprintf("export refused: %d line %s could not be verified — %s (pass -force to export anyway)",
                         static_cast<int>(ids.size()), ids.size() == 1 ? "item" : "items",
                         names(ids));
  }
  return "";
}

// One line per vendor that left look-ups unanswered, so a log shows why the codes went unchecked
// even when no progress line was drawn.
void reportFailedVendors(std::string_view command, const Findings& found, const Services& svc) {
  struct tally {
    int count = 0;
    std::string reason;
  };
  // Sorted by name, so the vendors come out in the same order on each run.
  std::map<std::string, tally> byVendor;
  for (const Unanswered& a : found.unanswered) {
    // An assembly look-up without an assembly service falls through to the catalog, like the
    // remaining kinds.
    std::string vendor = a.what == Lookup::Footprint ? "easyeda"
                         : a.what == Lookup::Assembly && svc.assembly ? svc.assembly->ID()
                         : svc.catalog                                ? svc.catalog->ID()
                                                                      : "catalog";
    tally& t = byVendor[vendor];
    // Only the first reason is kept: three failures at one vendor give a single line with "3
    // look-ups" and that reason.
    if (t.count++ == 0) t.reason = a.reason;
  }
  for (const auto& [vendor, t] : byVendor)
    std::fprintf(stderr, "taldrun %.*s: %s: %s unanswered — %s\n", static_cast<int>(command.size()), command.data(),
                 vendor.c_str(), t.count == 1 ? "1 look-up" : base::Sprintf("%d look-ups", t.count).c_str(),
                 base::Printable(t.reason).c_str());
}

// The placements are passed whole, so the designators left out of the order go along as a separate
// list.
base::Status writeOrder(const Review& r, const std::string& path) {
  return exporter::WriteOrderZip(path, verdict::OrderItems(r.lines), r.design.Placements,
                                 verdict::ExcludedDesignators(r.lines), {r.design.PCBPath, r.design.PlaceOrigin},
                                 verdict::RotationOverrides(r.lines),
                                 verdict::PartShifts(r.lines, r.design.Placements));
}

// The catalog named on the command line must exist; without a name the settings choose.
int run(std::string_view command, const Options& o) {
  config::Config cfg = config::Load();
  // Replaces the setting both ways, and must happen before the registry and services are built
  // from the configuration.
  cfg.Offline = o.offline;
  source::Registry reg = source::New(cfg);
  if (!o.source.empty() && source::Index(reg, o.source) < 0) {
    std::vector<std::string> ids;
    for (const auto& p : reg) ids.push_back(p->ID());
    return usageError(command, base::Sprintf("unknown source %q (have: %s)", o.source, base::Join(ids, ", ")));
  }
  source::Choice choice = source::Start(reg, cfg, o.source);
  // The last value is true only for a text report going to a terminal, not for JSON or piped
  // output.
  ReportContext ctx{reg[choice.Index]->ID(), o.offline, !o.json && isatty(fileno(stdout)) != 0};

  auto design = kicad::Load(o.design, o.cpl);
  if (!design) {
    // A script that asked for JSON still gets a document, though only with the status, exit code
    // and error.
    if (o.json) printJSON({{"status", statusName(exitUnchecked)}, {"exit", exitUnchecked}, {"error", design.error().Message()}});
    std::fprintf(stderr, "error: %s\n", base::Printable(design.error().Message()).c_str());
    return exitUnchecked;
  }

  if (!design->PCBPath.empty()) kicad::ClearLeftovers(base::DirName(design->PCBPath));
  Services svc{reg[choice.Index], source::Assembly(reg), easyeda::New(cfg)};
  Wanted want = wanted(*design);
  Findings found;
  {
    // The block ends the progress line's life before other messages go to the same stream.
    ProgressLine progress(stderr);
    LookupSettings settings;
    // The steady clock keeps a change of system time from shortening or stretching the wait.
    settings.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    found = lookUp(svc, want, settings, [&progress](int done, int total) { progress.Update(done, total); });
  }
  if (!o.offline) reportFailedVendors(command, found, svc);
  Review r;
  r.allowUnchecked = o.allowUnchecked;
  // The design and findings are handed over here and must be read through the review from now on,
  // which is why failed vendors are reported earlier.
  review(r, std::move(*design), std::move(found), o.boards, svc.assembly != nullptr, o.allowStale);
  int status = statusOf(r);
  nlohmann::ordered_json doc = o.json ? document(r, ctx, status) : nlohmann::ordered_json();
  if (!o.json) printReport(stdout, r, ctx);
  if (!o.exporting) {
    if (o.json) printJSON(doc);
    else std::fprintf(stdout, "\n%s\n", summaryLine(r, status).c_str());
    return status;
  }

  std::string refused = o.force ? "" : refusal(r, status);
  std::string failure;
  if (refused.empty())
    if (base::Status st = writeOrder(r, o.out); !st) failure = "export failed: " + st.error().Message();
  // A refusal keeps the check's own status, a failed write counts as issues even after a clean
  // check, and a written file is a success: an unchecked design exported with force ends as
  // exitReady.
  int result = !refused.empty() ? status : !failure.empty() ? exitIssues : exitReady;
  if (o.json) {
    // A forced write with open issues ends well for the caller, and says so in its own word.
    doc["status"] = result == exitReady && status != exitReady ? "forced" : statusName(result);
    doc["exit"] = result;
    doc["export"] = {{"path", o.out},
                     {"written", refused.empty() && failure.empty()},
                     {"refused", refused.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(refused)},
                     {"error", failure.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(failure)}};
    printJSON(doc);
  } else {
    // Shows the check's status and not the export's result, so a forced export still tells what
    // was open.
    std::fprintf(stdout, "\n%s\n", summaryLine(r, status).c_str());
    if (refused.empty() && failure.empty()) std::fprintf(stdout, "wrote %s\n", o.out.c_str());
  }
  if (!refused.empty()) std::fprintf(stderr, "%s\n", refused.c_str());
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  return result;
}

}  // namespace

bool IsCommand(std::string_view word) { return word == "check" || word == "export"; }

int Main(std::string_view command, const std::vector<std::string>& args) {
  ParsedOptions p = parseOptions(command, args);
  switch (p.outcome) {
    case Parsed::Help:
      // Asking for help counts as success, though the text goes to standard error.
      printUsage(stderr, command);
      return exitReady;
    case Parsed::Usage:
      return usageError(command, p.problem);
    case Parsed::Run:
      break;
  }
  // Whatever a design holds, a check in a build script ends with a reason and a status it can
  // act on, never with an abort.
  try {
    return run(command, p.opts);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what());
    // The check did not finish, so the result is "unchecked" and not an issue found in the design.
    return exitUnchecked;
  }
}

}  // namespace headless
