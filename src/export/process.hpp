#pragma once
// Running an outside program with an argument list (never through a shell) and collecting what it
// prints, standard output and error together.
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace exporter {

struct ProcessRun {
  std::string Output;                  // standard output and error, interleaved as written
  std::optional<base::Error> Failure;  // could not start, non-zero exit status, or killed by a signal
};

// Runs `program` (a path) with `args` (without the program name), standard input from /dev/null,
// and waits for it to end.
ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args);

// The executable `name` on $PATH (absolute folders only, so the current folder never counts);
// empty when it is not found.
std::string lookPath(const std::string& name);

}  // namespace exporter
