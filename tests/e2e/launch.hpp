#pragma once
// Everything a child process needs to start a program, made before fork: after fork only
// async-signal-safe calls are allowed, so nothing is built there.
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace e2e {

class Launch {
 public:
  // The program and folder of `opts`, the inherited environment with `opts.Env` laid over it;
  // TERM is xterm-256color (unless `opts.Env` sets it) when the child gets a terminal.
  Launch(const Options& opts, bool terminal);
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // In the child: enters the folder and runs the program; exits 126/127 when it cannot.
  [[noreturn]] void Exec();

 private:
  std::vector<std::string> envStrings_, args_;
  std::vector<char*> envp_, argv_;
  std::string dir_;
};

}  // namespace e2e
