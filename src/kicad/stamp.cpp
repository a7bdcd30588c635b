#include "kicad/stamp.hpp"

#include <sys/stat.h>
#include <xxhash.h>

namespace kicad {

FileStamp StatStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec, 0};
}

FileStamp StampOf(const std::string& path, std::string_view bytes) {
  FileStamp s = StatStamp(path);
  s.Size = static_cast<long long>(bytes.size());
  // A large board is hashed beside its parse, on a machine that may have two cores: a hash that
  // reads many bytes per cycle leaves the parse its core.
  s.Hash = XXH3_64bits(bytes.data(), bytes.size());
  return s;
}

bool SameSizeAndTime(const FileStamp& a, const FileStamp& b) {
  return a.Size == b.Size && a.ModifiedNs == b.ModifiedNs;
}

}  // namespace kicad
