// The board reader on arbitrary bytes: a project or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kicad/pcb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto p = kicad::parseProject(text, "fuzz.kicad_pcb");
  if (p) {
    (void)p->Nets();
    (void)p->Board();
  }
  return 0;
}
