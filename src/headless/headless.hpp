#pragma once
// The check and export commands: the order's verdicts for CI and scripts, without a terminal.
#include <string>
#include <string_view>
#include <vector>

namespace headless {

// What the process tells its caller.
enum Exit : int {
  exitReady = 0,      // every line item is ready (export: the order is written)
  exitIssues = 1,     // issues found (export: refused because of them)
  exitUsage = 2,      // wrong command line
  exitUnchecked = 3,  // could not check: unreadable design, or vendors unreachable with nothing cached
};

// Whether the first argument names one of the commands ("check", "export").
bool IsCommand(std::string_view word);

// Runs `command` with the arguments after it; returns the process's exit status.
int Main(std::string_view command, const std::vector<std::string>& args);

}  // namespace headless
