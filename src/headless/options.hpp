#pragma once
// The command lines of check and export.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

struct Options {
  bool exporting = false;  // export rather than check
  std::string design;      // board, project folder, .kicad_pro or BOM csv
  std::string cpl;         // placement csv for a BOM, "" to find it beside the BOM
  std::string source;      // catalog named on the command line, "" for the settings' default
  int boards = 1;
  bool json = false;
  bool offline = false;
  bool allowStale = false;   // a cached record past its freshness window counts as checked
  bool allowUnchecked = false;  // line items that could not be verified are named, not failed for
  int timeoutSeconds = 120;  // every look-up ends by then; the rest is reported as not checked
  std::string out;  // export: the order zip to write
  bool force = false;
};

enum class Parsed { Run, Help, Usage };

struct ParsedOptions {
  Parsed outcome = Parsed::Run;
  Options opts;
  std::string problem;  // for Parsed::Usage
};

// Reads the arguments after the command word ("check" or "export").
ParsedOptions parseOptions(std::string_view command, const std::vector<std::string>& args);

// The usage listing of one command.
void printUsage(std::FILE* out, std::string_view command);

}  // namespace headless
