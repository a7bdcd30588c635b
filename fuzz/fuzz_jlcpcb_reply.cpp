// JLCPCB replies are outside input: any bytes must decode to a value or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jlcpcb/component.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto env = jlcpcb::decodeEnvelope(text))
    if (auto l = jlcpcb::decodeList(env->Data))
      for (const auto& c : l->Components) (void)jlcpcb::toPart(c);
  if (auto l = jlcpcb::decodeList(text))
    for (const auto& raw : l->Raw) (void)jlcpcb::decodeCached(raw);
  (void)jlcpcb::decodeCached(text);
  return 0;
}
