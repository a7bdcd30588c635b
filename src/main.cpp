// taldrun: opens a KiCad design (or a BOM + placement csv pair) in a full-screen terminal program
// that prepares it for assembly by JLCPCB.
#include <curl/curl.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings.hpp"
#include "source/source.hpp"
#include "term/program.hpp"
#include "tui/app.hpp"

namespace {

constexpr const char* kVersion = "0.3.1";

struct flagDef {
  std::string name;
  bool boolean;
  std::string help;
  std::string value;  // string flags: the value given; boolean flags: "true" or "false"
};

void usage(std::FILE* out, const std::vector<flagDef>& flags) {
  std::fprintf(out, "Usage: taldrun [flags] [board | project folder | bom.csv [placement.csv]]\n\nFlags:\n");
  for (const flagDef& f : flags) {
    std::fprintf(out, "  -%s%s\n", f.name.c_str(), f.boolean ? "" : " string");
    std::fprintf(out, "    \t%s\n", f.help.c_str());
  }
}

enum class parseOutcome { Run, Help, Error };

// The command line in the usual flag style: -name or --name, a value after "=" or as the next
// argument; flags end at the first argument that is not one, or after "--".
parseOutcome parseFlags(std::vector<flagDef>& flags, const std::vector<std::string>& args,
                        std::vector<std::string>& positional, std::string& problem) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a.size() < 2 || a[0] != '-') break;
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) {
      ++i;
      break;
    }
    std::string_view body = a.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      problem = "bad flag syntax: " + std::string(a);
      return parseOutcome::Error;
    }
    std::string name(body.substr(0, body.find('=')));
    bool hasValue = body.find('=') != std::string_view::npos;
    std::string value = hasValue ? std::string(body.substr(body.find('=') + 1)) : std::string();
    flagDef* f = nullptr;
    for (flagDef& d : flags)
      if (d.name == name) f = &d;
    if (!f) {
      if (name == "h" || name == "help") return parseOutcome::Help;
      problem = "flag provided but not defined: -" + name;
      return parseOutcome::Error;
    }
    if (f->boolean) {
      if (!hasValue) value = "true";
      std::string v = base::ToLower(value);
      if (v == "1" || v == "t" || v == "true") {
        f->value = "true";
      } else if (v == "0" || v == "f" || v == "false") {
        f->value = "false";
      } else {
        problem = "invalid boolean value \"" + value + "\" for -" + name + ": parse error";
        return parseOutcome::Error;
      }
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        problem = "flag needs an argument: -" + name;
        return parseOutcome::Error;
      }
      value = args[++i];
    }
    f->value = value;
  }
  positional.assign(args.begin() + static_cast<long>(i), args.end());
  return parseOutcome::Run;
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::vector<std::string> ids;
  for (const auto& p : source::New()) ids.push_back(p->ID());
  std::vector<flagDef> flags{
      {"project", false, "a .kicad_pcb, a project folder or .kicad_pro, or a BOM .csv", ""},
      {"cpl", false, "placement .csv to pair with a BOM .csv (found automatically when it sits beside it)", ""},
      {"source", false, "parts source to open with: " + base::Join(ids, ", "), ""},
      {"version", true, "print version and exit", "false"},
  };
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> positional;
  std::string problem;
  switch (parseFlags(flags, args, positional, problem)) {
    case parseOutcome::Help:
      usage(stderr, flags);
      return 0;
    case parseOutcome::Error:
      std::fprintf(stderr, "%s\n", problem.c_str());
      usage(stderr, flags);
      return 2;
    case parseOutcome::Run:
      break;
  }
  const std::string& project = flags[0].value;
  const std::string& cpl = flags[1].value;
  const std::string& sourceName = flags[2].value;
  if (flags[3].value == "true") {
    std::printf("taldrun %s\n", kVersion);
    return 0;
  }

  std::string projectPath = !project.empty() ? project : (positional.size() >= 1 ? positional[0] : "");
  std::string cplPath = !cpl.empty() ? cpl : (positional.size() >= 2 ? positional[1] : "");
  tui::Model model = tui::New(projectPath, cplPath, sourceName);

  term::Program<tui::Model, tui::Msg> program;
  program.Update = tui::Update;
  program.View = tui::View;
  program.Init = tui::Init;
  if (base::Status st = program.Run(model); !st) {
    std::fprintf(stderr, "error: %s\n", st.error().Message().c_str());
    return 1;
  }
  return 0;
}
