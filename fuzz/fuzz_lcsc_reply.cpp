// LCSC replies are outside input: any bytes must decode to a value or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lcsc/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto env = lcsc::decodeEnvelope(text)) {
    if (auto p = lcsc::decodeProduct(env->Result)) (void)lcsc::toPart(*p);
    if (auto page = lcsc::decodeSearch(env->Result))
      for (const auto& p : page->Products) (void)lcsc::toPart(p);
  }
  if (auto p = lcsc::decodeProduct(text)) (void)lcsc::toPart(*p);
  return 0;
}
