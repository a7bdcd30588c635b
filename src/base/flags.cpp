/*
 * Turns command-line arguments into values stored in the caller's flag table, and reads that table
 * back for lookups and usage text. The parse loop sorts arguments into flags and positionals and
 * hands each flag to a helper, which may move the shared index past a value it consumed. Parsing
 * stops at the first error or help request, with the flags read before it already stored.
 */
#include "base/flags.hpp"

#include "base/strings.hpp"

namespace base {

namespace {

Flag* find(std::vector<Flag>& flags, std::string_view name) {
  for (Flag& f : flags)
    if (f.Name == name) return &f;
  return nullptr;
}

// One flag argument at args[i]; may take the next argument as its value.
FlagOutcome readFlag(std::vector<Flag>& flags, const std::vector<std::string>& args, size_t& i, std::string& problem) {
  // The caller has checked that the argument has at least two characters, so a[1] exists.
  std::string_view a = args[i];
  size_t dashes = a[1] == '-' ? 2 : 1;
  std::string_view body = a.substr(dashes);
  if (body.empty() || body[0] == '-' || body[0] == '=') {
    problem = "bad flag syntax: " + std::string(a);
    return FlagOutcome::Error;
  }
  size_t eq = body.find('=');
  std::string name(body.substr(0, eq));
  bool hasValue = eq != std::string_view::npos;
  std::string value = hasValue ? std::string(body.substr(eq + 1)) : std::string();
  Flag* f = find(flags, name);
  // Declared flags are looked up first, so a program that declares its own "h" or "help" gets that
  // instead of the Help outcome.
  if (!f) {
    if (name == "h" || name == "help") return FlagOutcome::Help;
    problem = "flag provided but not defined: -" + name;
    return FlagOutcome::Error;
  }
  if (f->Boolean) {
    // A boolean never takes the next argument: in "-v false", "false" is left for the caller's
    // loop.
    if (!hasValue) value = "true";
    std::string v = ToLower(value);
    if (v == "1" || v == "t" || v == "true") {
      f->Value = "true";
    } else if (v == "0" || v == "f" || v == "false") {
      f->Value = "false";
    } else {
      problem = "invalid boolean value \"" + value + "\" for -" + name + ": parse error";
      return FlagOutcome::Error;
    }
    return FlagOutcome::Run;
  }
  if (!hasValue) {
    if (i + 1 >= args.size()) {
      problem = "flag needs an argument: -" + name;
      return FlagOutcome::Error;
    }
    // The next argument is taken even if it starts with a dash: "-o -x" stores "-x". Advancing i
    // keeps the loop in ParseFlags from reading it again.
    value = args[++i];
  }
  f->Value = value;
  return FlagOutcome::Run;
}

}  // namespace

FlagParse ParseFlags(std::vector<Flag>& flags, const std::vector<std::string>& args, bool interspersed) {
  FlagParse r;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    // A lone "-" or an empty argument counts as positional.
    if (a.size() < 2 || a[0] != '-') {
      if (!interspersed) break;
      r.Positional.push_back(args[i]);
      continue;
    }
    r.Outcome = readFlag(flags, args, i, r.Problem);
    if (r.Outcome != FlagOutcome::Run) return r;
  }
  // After "--" i is already past it; after a stop at a positional, i still points at that
  // argument, so it is kept. If the loop ran out, this range is empty.
  r.Positional.insert(r.Positional.end(), args.begin() + static_cast<long>(i), args.end());
  return r;
}

const std::string& FlagValue(const std::vector<Flag>& flags, std::string_view name) {
  // The result is a reference, so the fallback must outlive the call.
  static const std::string none;
  for (const Flag& f : flags)
    if (f.Name == name) return f.Value;
  return none;
}

// Comparing with "true" is enough because readFlag stores 1, t and any letter case as "true".
bool FlagSet(const std::vector<Flag>& flags, std::string_view name) { return FlagValue(flags, name) == "true"; }

void PrintUsage(std::FILE* out, const std::vector<std::string>& synopsis, const std::vector<Flag>& flags) {
  for (size_t i = 0; i < synopsis.size(); ++i)
    std::fprintf(out, "%s%s\n", i == 0 ? "Usage: " : "       ", synopsis[i].c_str());
  std::fprintf(out, "\nFlags:\n");
  for (const Flag& f : flags) {
    std::fprintf(out, "  -%s%s\n", f.Name.c_str(), f.Boolean ? "" : " string");
    std::fprintf(out, "    \t%s\n", f.Help.c_str());
  }
}

}  // namespace base
