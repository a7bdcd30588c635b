// The schematic reader on arbitrary bytes: a schematic or an error, never a crash or a hang.
// The input is the root sheet of a private folder; sheet names in it may point anywhere.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kicad/sch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/fuzz-kicad-sch-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    std::atexit([] {
      std::remove((dir + "/root.kicad_sch").c_str());
      rmdir(dir.c_str());
    });
    return std::string(tmpl);
  }();
  const std::string root = dir + "/root.kicad_sch";
  FILE* f = std::fopen(root.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto s = kicad::LoadSchematic(root);
  if (s)
    for (const auto& sym : s->Symbols) (void)sym.Bommable();
  return 0;
}
