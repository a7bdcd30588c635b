#pragma once
// What a file was when it was read, so a later look can tell whether someone else changed it.
#include <cstdint>
#include <string>
#include <string_view>

namespace kicad {

struct FileStamp {
  long long Size = -1;  // -1: unknown (never read, or could not be looked at)
  long long ModifiedNs = 0;
  uint64_t Hash = 0;  // of the bytes; 0 when only size and time were looked at
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `bytes` just read from `path` (the time from the file system).
FileStamp StampOf(const std::string& path, std::string_view bytes);
// Size and time of `path` now, without reading it.
FileStamp StatStamp(const std::string& path);
// Size and time agree: the file is all but certainly unchanged. A clock can stand still across
// a change, so where it matters the bytes decide (StampOf).
bool SameSizeAndTime(const FileStamp& a, const FileStamp& b);

}  // namespace kicad
