/*
 * Merges the inherited environment with the options and flattens the result into null-terminated
 * pointer arrays, which Exec later hands to execvpe as they are.
 */
#include "e2e/launch.hpp"

#include <unistd.h>

#include <map>

extern char** environ;

namespace e2e {

Launch::Launch(const Options& opts, bool terminal) : args_(opts.Argv), dir_(opts.Dir) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  if (terminal) env["TERM"] = "xterm-256color";
  for (const auto& [k, v] : opts.Env) env[k] = v;
  for (const auto& [k, v] : env) envStrings_.push_back(k + "=" + v);
  // These pointers aim into envStrings_, so this pass waits until that vector has stopped growing;
  // a reallocation would leave them dangling.
  for (auto& s : envStrings_) envp_.push_back(s.data());
  envp_.push_back(nullptr);
  for (auto& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
}

void Launch::Exec() {
  if (!dir_.empty() && chdir(dir_.c_str()) != 0) _exit(126);
  execvpe(argv_[0], argv_.data(), envp_.data());
  const char msg[] = "exec failed\n";
  [[maybe_unused]] ssize_t n = write(2, msg, sizeof msg - 1);
  _exit(127);
}

}  // namespace e2e
