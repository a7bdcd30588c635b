#include "base/leftovers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "base/paths.hpp"

namespace base {

namespace {

// mkstemp's six random characters, which a library writing a file through its own temporary
// copy puts after a dot (libzip writes "<archive>.XXXXXX" and renames it onto the archive).
constexpr size_t kRandomPart = 6;

// The name without the random part of such a copy when `suffix` comes just before it.
std::string_view withoutCopyPart(std::string_view name, std::string_view suffix) {
  if (name.size() < kRandomPart + 1) return name;
  std::string_view owned = name.substr(0, name.size() - kRandomPart - 1);
  if (name[owned.size()] != '.' || !owned.ends_with(suffix)) return name;
  return owned;
}

// The process id in an owned name (or in a library's temporary copy of one), or 0 when the name
// is not one of `prefix` and `suffix`.
pid_t ownerOf(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (!name.ends_with(suffix)) name = withoutCopyPart(name, suffix);
  if (!name.starts_with(prefix) || !name.ends_with(suffix) || name.size() < prefix.size() + suffix.size()) return 0;
  std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || rest.size() - dash - 1 != 6) return 0;
  long long pid = 0;
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (ec != std::errc() || p != rest.data() + dash || pid <= 0 || pid > 0x3fffffff) return 0;
  return static_cast<pid_t>(pid);
}

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string TempDir() {
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != '\0' ? std::string(env) : std::string("/tmp");
}

std::string OwnedPattern(std::string_view dir, std::string_view prefix, std::string_view suffix) {
  return JoinPath(dir, std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX" + std::string(suffix));
}

void RemoveLeftovers(const std::string& dir, std::string_view prefix, std::string_view suffix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    pid_t pid = ownerOf(name, prefix, suffix);
    if (pid == 0 || pid == ::getpid() || !gone(pid)) continue;
    // Only what this user owns: a folder of someone else's is theirs to clear.
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
    std::error_code rmErr;
    fs::remove_all(it->path(), rmErr);
  }
}

void SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace base
