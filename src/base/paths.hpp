#pragma once
// Paths the user types and the per-user folders the program keeps files in.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace base {

// Lexical clean-up of a path: duplicate separators, "." and ".." elements resolved; "" becomes ".".
std::string CleanPath(std::string_view path);

// The current user's home folder ($HOME, else the password database).
Result<std::string> HomeDir();

// A typed path: surrounding white space trimmed, a leading "~" or "~/" replaced by the home folder, cleaned.
Result<std::string> ExpandPath(std::string_view path);

// $XDG_CONFIG_HOME, else ~/.config.
Result<std::string> ConfigDir();
// $XDG_CACHE_HOME, else ~/.cache.
Result<std::string> CacheDir();

// The last element of a path ("." for an empty path).
std::string BaseName(std::string_view path);
// Everything before the last element ("." when there is none).
std::string DirName(std::string_view path);
// The extension of the last element, from its last dot ("" when there is none).
std::string Extension(std::string_view path);
std::string JoinPath(std::string_view a, std::string_view b);

// Far larger than any board, schematic or csv anyone designs (the largest boards run to tens of
// megabytes): a file beyond it is refused before a byte is read.
inline constexpr size_t kMaxReadBytes = size_t{512} << 20;

// A whole regular file, or the reason it could not be read ("open <path>: no such file or
// directory"). Anything else (a folder, a pipe, a device such as /dev/zero) is refused without
// waiting on it, and so is a file larger than `limit` bytes.
Result<std::string> ReadFile(const std::string& path, size_t limit = kMaxReadBytes);

// A regular file of at most `limit` bytes opened for reading, as ReadFile would refuse it
// otherwise: its descriptor (the caller closes it) and its size.
Result<std::pair<int, size_t>> openRegularFile(const std::string& path, size_t limit);

// The system's error text for errno `err`, in lower case as our messages are.
std::string SystemError(int err);

}  // namespace base
