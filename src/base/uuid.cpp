#include "base/uuid.hpp"

#include <cstdint>
#include <random>

namespace base {

std::string NewUUID() {
  // KiCad keys every element by its uuid, so two added in one save must never collide: each
  // thread draws from its own generator, seeded once by the system.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  uint64_t hi = gen(), lo = gen();
  hi = (hi & ~0xF000ULL) | 0x4000ULL;                      // version 4
  lo = (lo & ~(0xC000ULL << 48)) | (0x8000ULL << 48);      // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  auto put = [&](uint64_t v, int fromBit, int digits) {
    for (int i = 0; i < digits; ++i) out += hex[(v >> (fromBit - 4 * (i + 1))) & 0xF];
  };
  put(hi, 64, 8);
  out += '-';
  put(hi, 32, 4);
  out += '-';
  put(hi, 16, 4);
  out += '-';
  put(lo, 64, 4);
  out += '-';
  put(lo, 48, 12);
  return out;
}

}  // namespace base
