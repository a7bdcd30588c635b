/*
 * Returns the program path the build defines as TALDRUN_BINARY.
 */
#include "e2e/program.hpp"

namespace e2e {

const char* ProgramPath() { return TALDRUN_BINARY; }

}  // namespace e2e
