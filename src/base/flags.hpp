#pragma once
// Command lines in the usual flag style: -name or --name, a value after "=" or as the next
// argument, boolean flags alone or with =true/=false. The interactive program stops reading flags
// at the first argument that is not one; the check and export commands also take flags after
// their positional arguments, as "taldrun export board.kicad_pcb -o order.zip" is written.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace base {

struct Flag {
  std::string Name;
  bool Boolean = false;
  std::string Help;
  std::string Value;  // string flags: the value given; boolean flags: "true" or "false"
};

enum class FlagOutcome { Run, Help, Error };

struct FlagParse {
  FlagOutcome Outcome = FlagOutcome::Run;
  std::vector<std::string> Positional;
  std::string Problem;  // what was wrong, for FlagOutcome::Error
};

// Reads `args` into `flags`. Without `interspersed` the first argument that is not a flag ends
// the flags; with it, flags and positional arguments may mix. "--" always ends the flags.
FlagParse ParseFlags(std::vector<Flag>& flags, const std::vector<std::string>& args, bool interspersed);

// The value of the flag called `name`; "" for a name not declared.
const std::string& FlagValue(const std::vector<Flag>& flags, std::string_view name);
// Whether the boolean flag called `name` is on.
bool FlagSet(const std::vector<Flag>& flags, std::string_view name);

// "Usage: " and each line of `synopsis`, then every flag with its help text.
void PrintUsage(std::FILE* out, const std::vector<std::string>& synopsis, const std::vector<Flag>& flags);

}  // namespace base
