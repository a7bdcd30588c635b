#pragma once
// Runs a real program the way a script or CI job does: no terminal, standard output and standard
// error each on its own pipe, standard input empty.
#include <chrono>
#include <optional>
#include <string>

#include "e2e/harness.hpp"

namespace e2e {

struct Piped {
  std::optional<int> status;  // exit status, 128 + signal; none when it had to be killed
  std::string out;            // everything written to standard output
  std::string err;            // everything written to standard error
};

// Runs opts.Argv in opts.Dir with opts.Env laid over the inherited environment (Cols and Rows
// are not used) until it exits; after `timeout` it is killed.
Piped RunPiped(const Options& opts, std::chrono::milliseconds timeout = std::chrono::seconds(120));

}  // namespace e2e
