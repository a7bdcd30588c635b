#pragma once
// The program's folders inside the per-user cache folder. What a user looked up is theirs alone:
// the folders are 0700 and the files in them 0600, whatever the umask, and folders an earlier
// version made readable to everyone are closed again.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace base {

// Permission bits of every file the program keeps in its cache folders.
inline constexpr unsigned kCacheFileMode = 0600;

// The folder `name` inside "taldrun" in the per-user cache folder, made with its parents when
// missing; it and "taldrun" are left with mode 0700. Fails when there is no cache folder or
// the folder cannot be made, or is not a folder of this user's.
Result<std::string> CacheFolder(std::string_view name);

}  // namespace base
