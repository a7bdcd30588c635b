/*
 * Turns the arguments of check or export into Options, or into a help request or a usage problem.
 * One flag table per command, built by flagsOf, feeds both the parser and the usage listing, so
 * the two agree. parseOptions first lets the flag parser fill the table, then sorts out the
 * positional arguments and reads the values back by flag name; a name changed in the table must
 * change there too. The first problem met ends the parse, and opts may then be only partly filled.
 */
#include "headless/options.hpp"

#include <charconv>

#include "base/flags.hpp"
#include "base/format.hpp"
#include "base/strings.hpp"

namespace headless {

namespace {

// The largest board count taken: beyond it a run is a typing slip, and quantities stay far from
// overflowing.
constexpr int kMaxBoards = 1'000'000;
// A day: longer than any check needs, short enough that a typing slip cannot hang a build.
constexpr int kMaxTimeout = 86'400;

// An empty value for boards or timeout means "not given" to parseOptions. Their real defaults, 1
// board and 120 seconds, are the initial values in Options, so the help text here must be changed
// along with them.
std::vector<base::Flag> flagsOf(std::string_view command) {
  std::vector<base::Flag> flags{
      {"boards", false, "number of boards to order: stock and prices are checked for this run (default 1)", ""},
      {"source", false, "catalog for the part records: lcsc or jlcpcb (default: the settings' default_source)", ""},
      {"cpl", false, "placement .csv to pair with a BOM .csv (found automatically when it sits beside it)", ""},
      {"json", true, "print one JSON document instead of text", "false"},
      {"offline", true, "use only cached vendor replies and name the codes that could not be checked", "false"},
      {"allow-stale", true, "accept cached records older than their freshness window as checked (their age is still shown)", "false"},
      {"allow-unchecked", true, "do not fail for line items that could not be verified: they are still named (exit 1 for issues, else 0)", "false"},
      {"timeout", false, "seconds the vendor look-ups may take in all; what is left is reported as not checked (default 120)", ""},
  };
  if (command == "export") {
    flags.push_back({"o", false, "the order .zip to write", ""});
    flags.push_back({"force", true, "write the order even while issues are open", "false"});
  }
  return flags;
}

std::vector<std::string> synopsisOf(std::string_view command) {
  if (command == "export") return {"taldrun export [flags] DESIGN [PLACEMENT.csv] -o ORDER.zip"};
  return {"taldrun check [flags] DESIGN [PLACEMENT.csv]"};
}

// A whole number from 1 to `most`.
bool readCount(std::string_view t, int most, int& into) {
  t = base::TrimSpace(t);
  int n = 0;
  // Parsing stops at the first character that is no digit, so "12x" is caught by the end check; a
  // number too large for int is caught by ec, and "-3" by the lower bound. On failure `into` keeps
  // its value.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || n < 1 || n > most) return false;
  into = n;
  return true;
}

// Seconds, written bare or with an "s".
bool readTimeout(std::string_view t, int& seconds) {
  t = base::TrimSpace(t);
  // One trailing "s" is dropped and readCount trims again, so "90s" and "90 s" both give 90, while
  // a lone "s" leaves nothing and is refused.
  if (!t.empty() && t.back() == 's') t.remove_suffix(1);
  return readCount(t, kMaxTimeout, seconds);
}

}  // namespace

ParsedOptions parseOptions(std::string_view command, const std::vector<std::string>& args) {
  ParsedOptions r;
  std::vector<base::Flag> flags = flagsOf(command);
  base::FlagParse p = base::ParseFlags(flags, args, true);
  if (p.Outcome == base::FlagOutcome::Help) {
    r.outcome = Parsed::Help;
    return r;
  }
  auto usage = [&r](std::string problem) {
    r.outcome = Parsed::Usage;
    r.problem = std::move(problem);
    return r;
  };
  if (p.Outcome == base::FlagOutcome::Error) return usage(p.Problem);

  Options& o = r.opts;
  o.exporting = command == "export";
  if (p.Positional.empty()) return usage("no design given");
  if (p.Positional.size() > 2) return usage(base::Sprintf("unexpected argument %q", p.Positional[2]));
  o.design = p.Positional[0];
  o.cpl = base::FlagValue(flags, "cpl");
  if (p.Positional.size() == 2) {
    // The flag and the second argument fill the same field, so giving both is refused even when
    // they name the same file.
    if (!o.cpl.empty()) return usage("placement file given twice: as -cpl and as an argument");
    o.cpl = p.Positional[1];
  }
  o.source = base::FlagValue(flags, "source");
  const std::string& boards = base::FlagValue(flags, "boards");
  if (!boards.empty() && !readCount(boards, kMaxBoards, o.boards))
    return usage(base::Sprintf("invalid value %q for -boards: a whole number from 1 to %d", boards, kMaxBoards));
  o.json = base::FlagSet(flags, "json");
  o.offline = base::FlagSet(flags, "offline");
  o.allowStale = base::FlagSet(flags, "allow-stale");
  o.allowUnchecked = base::FlagSet(flags, "allow-unchecked");
  const std::string& timeout = base::FlagValue(flags, "timeout");
  if (!timeout.empty() && !readTimeout(timeout, o.timeoutSeconds))
    return usage(base::Sprintf("invalid value %q for -timeout: whole seconds from 1 to %d", timeout, kMaxTimeout));
  if (o.exporting) {
    o.out = base::FlagValue(flags, "o");
    o.force = base::FlagSet(flags, "force");
    // A path of only blanks counts as missing, so an export does not get past parsing without an
    // order file.
    if (base::TrimSpace(o.out).empty()) return usage("no order file given: -o ORDER.zip");
  }
  return r;
}

void printUsage(std::FILE* out, std::string_view command) {
  base::PrintUsage(out, synopsisOf(command), flagsOf(command));
  std::fprintf(out, "\nExit status: 0 ready%s, 1 issues found%s, 2 wrong usage, 3 could not check\n",
               command == "export" ? " and written" : "", command == "export" ? " (nothing written)" : "");
}

}  // namespace headless
