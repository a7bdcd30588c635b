// The schematic reader on arbitrary bytes: a schematic or an error, never a crash or a hang.
// The input is the root sheet of a private folder; sheet names in it may point anywhere.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kicad/sch.hpp"

namespace {
// Plain buffers, not strings: the clean-up at exit runs after static objects are destroyed.
char dir[] = "/tmp/fuzz-kicad-sch-XXXXXX";
char root[sizeof dir + 16];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    if (!mkdtemp(dir)) std::abort();
    std::snprintf(root, sizeof root, "%s/root.kicad_sch", dir);
    std::atexit([] {
      std::remove(root);
      rmdir(dir);
    });
    return true;
  }();
  (void)ready;
  FILE* f = std::fopen(root, "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto s = kicad::LoadSchematic(root);
  if (s)
    for (const auto& sym : s->Symbols) (void)sym.Bommable();
  return 0;
}
