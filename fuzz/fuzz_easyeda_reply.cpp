// EasyEDA component payloads are outside input: any bytes give a footprint or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "easyeda/easyeda.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto fp = easyeda::parse("C1", text))
    if (fp->Lands.empty()) __builtin_trap();  // a returned footprint always has pads
  return 0;
}
