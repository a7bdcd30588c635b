// One shape string of a vendor footprint: any text is a pad with sane numbers or no pad.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "easyeda/easyeda.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  easyeda::Pad p = easyeda::parsePad(text, 4000, 3000);
  if (p.IsPad && !(p.Land.W > 0 && p.Land.H > 0 && std::isfinite(p.Land.X) && std::isfinite(p.Land.Y)))
    __builtin_trap();
  return 0;
}
