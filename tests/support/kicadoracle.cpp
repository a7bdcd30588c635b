/*
 * Runs the dump script through the shell and collects its standard output, with the exit status
 * deciding between text, absence and a test failure.
 */
#include "support/kicadoracle.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "support/fixtures.hpp"

namespace testsupport {

namespace {

// `text` as one single-quoted shell word.
std::string shellWord(const std::string& text) {
  // A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The script's exit status when KiCad's module cannot be imported.
constexpr int kNoKicad = 77;

}  // namespace

std::optional<std::string> KicadDump(const std::string& mode, const std::string& board) {
  std::string command = "/usr/bin/python3 " + shellWord(SourceDir() + "/tests/oracle/pcbnew_dump.py") + " " +
                        shellWord(mode) + " " + shellWord(board) + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return std::string();
  }
  std::string out;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  int status = ::pclose(pipe);
  // This test must precede the general one, or a missing module would fail the test instead of
  // letting REQUIRE_KICAD skip it.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoKicad) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << command << " failed with status " << status;
    return std::string();
  }
  return out;
}

}  // namespace testsupport
