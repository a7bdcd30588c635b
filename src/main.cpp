// taldrun: opens a KiCad design (or a BOM + placement csv pair) in a full-screen terminal program
// that prepares it for assembly by JLCPCB.
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/flags.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "headless/headless.hpp"
#include "source/source.hpp"
#include "term/program.hpp"
#include "config/config.hpp"
#include "tui/app/app.hpp"
#include "tui/widgets/theme.hpp"

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);

  std::vector<std::string> args(argv + 1, argv + argc);
  // Exports killed half-way left their folders in the temporary directory; this run clears them.
  exporter::ClearLeftovers();
  // "taldrun check …" and "taldrun export …" run without a terminal; every other command line
  // opens the interactive program as it always has.
  if (!args.empty() && headless::IsCommand(args[0]))
    return headless::Main(args[0], std::vector<std::string>(args.begin() + 1, args.end()));

  std::vector<std::string> ids;
  for (const auto& p : source::New()) ids.push_back(p->ID());
  std::vector<base::Flag> flags{
      {"project", false, "a .kicad_pcb, a project folder or .kicad_pro, or a BOM .csv", ""},
      {"cpl", false, "placement .csv to pair with a BOM .csv (found automatically when it sits beside it)", ""},
      {"source", false, "parts source to open with: " + base::Join(ids, ", "), ""},
      {"version", true, "print version and exit", "false"},
  };
  const std::vector<std::string> synopsis{
      "taldrun [flags] [board | project folder | bom.csv [placement.csv]]",
      "taldrun check [flags] DESIGN",
      "taldrun export [flags] DESIGN -o ORDER.zip",
  };
  base::FlagParse parsed = base::ParseFlags(flags, args, false);
  switch (parsed.Outcome) {
    case base::FlagOutcome::Help:
      base::PrintUsage(stderr, synopsis, flags);
      return 0;
    case base::FlagOutcome::Error:
      std::fprintf(stderr, "%s\n", parsed.Problem.c_str());
      base::PrintUsage(stderr, synopsis, flags);
      return 2;
    case base::FlagOutcome::Run:
      break;
  }
  const std::vector<std::string>& positional = parsed.Positional;
  const std::string& project = base::FlagValue(flags, "project");
  const std::string& cpl = base::FlagValue(flags, "cpl");
  const std::string& sourceName = base::FlagValue(flags, "source");
  if (base::FlagSet(flags, "version")) {
    std::printf("taldrun %s\n", TALDRUN_VERSION);
    return 0;
  }

  std::string projectPath = !project.empty() ? project : (positional.size() >= 1 ? positional[0] : "");
  std::string cplPath = !cpl.empty() ? cpl : (positional.size() >= 2 ? positional[1] : "");
  tui::Model model = tui::New(projectPath, cplPath, sourceName);

  term::Program<tui::Model, tui::Msg> program;
  program.Update = tui::Update;
  program.View = tui::View;
  program.Init = tui::Init;
  config::Config settings = config::Load();
  program.Options.AskBackground = tui::AsksBackground(settings);
  program.Options.ChooseColours = [settings](std::optional<text::RGB> background) {
    return tui::Colours(settings, background);
  };
  base::Status st = program.Run(model);
  if (!st) std::fprintf(stderr, "error: %s\n", st.error().Message().c_str());
  // Look-ups, board watches and other tasks still under way run on threads of their own, which
  // quitting does not wait for: returning would take down the program's static objects (the
  // compiled patterns a look-up matches parts with among them) while those threads may still
  // use them. The terminal is restored by now; the output is flushed and the process ends here.
  std::fflush(nullptr);
  std::_Exit(st ? 0 : 1);
}
