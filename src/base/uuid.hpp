#pragma once
// Fresh identifiers for elements the program adds to a designer's files.
#include <string>

namespace base {

// A random (version 4) UUID in the lower-case 8-4-4-4-12 form KiCad writes.
std::string NewUUID();

}  // namespace base
