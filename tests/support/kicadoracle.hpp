#pragma once
// KiCad itself as the oracle: what its Python module reads from a board (tests/oracle/pcbnew_dump.py
// run under the system's Python, where Debian's kicad package puts the module).
#include <optional>
#include <string>

namespace testsupport {

// The script's output for `mode` ("positions", "footprints", "pads" or "nets"), absent when KiCad's module is not
// installed. A failed run fails the current test and gives an empty text.
std::optional<std::string> KicadDump(const std::string& mode, const std::string& board);

// Skips the current test when KiCad's Python module is not installed.
#define REQUIRE_KICAD(dump)                                                                       \
  do {                                                                                            \
    if (!(dump)) GTEST_SKIP() << "KiCad's Python module (Debian package kicad) is not installed"; \
  } while (0)

}  // namespace testsupport
