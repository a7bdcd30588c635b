#include "base/cachefolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/format.hpp"
#include "base/paths.hpp"

namespace base {

namespace {

// `dir` made (0700) unless it exists, and left private to this user.
Status privateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Errorf("mkdir %s: %s", dir, SystemError(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Errorf("%s: %s", dir, SystemError(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return Errorf("%s is not a private folder of yours", dir);
  if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return Errorf("chmod %s: %s", dir, SystemError(errno));
  return {};
}

}  // namespace

Result<std::string> CacheFolder(std::string_view name) {
  auto cache = CacheDir();
  if (!cache) return Fail(cache.error());
  if (cache->empty()) return Fail("no cache folder");
  // The cache folder itself may be missing on a fresh account; it is the system's, not ours.
  std::error_code ec;
  std::filesystem::create_directories(*cache, ec);
  std::string taldrun = JoinPath(*cache, "taldrun");
  std::string dir = JoinPath(taldrun, name);
  for (const std::string& d : {taldrun, dir})
    if (auto st = privateFolder(d); !st) return Fail(st.error());
  return dir;
}

}  // namespace base
