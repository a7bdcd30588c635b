// The disk cache: one file per key inside the client's folder, freshness from the file's age.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "base/cachefolder.hpp"
#include "base/paths.hpp"
#include "webjson/client.hpp"

namespace webjson {

namespace fs = std::filesystem;

namespace {

// A name that stays one plain element of a path, whatever text it came from.
std::string safeName(std::string_view text) {
  std::string name;
  name.reserve(text.size() + 5);
  for (char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    name += keep ? c : '_';
  }
  return name;
}

}  // namespace

std::string CacheFileName(std::string_view key) { return safeName(key) + ".json"; }

Client::Client(std::string source, std::string referer) : referer_(std::move(referer)) {
  // A folder that could not be made only makes the cache miss.
  if (auto dir = base::CacheFolder(safeName(source))) cacheDir_ = *dir;
}

std::shared_ptr<Client> New(std::string source, std::string referer) {
  return std::make_shared<Client>(std::move(source), std::move(referer));
}

long long Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

CacheEntry Client::CacheGet(std::string_view key) const {
  CacheEntry e;
  if (cacheDir_.empty()) return e;
  std::string path = base::JoinPath(cacheDir_, CacheFileName(key));
  std::error_code ec;
  auto mtime = fs::last_write_time(path, ec);
  if (ec) return e;
  auto bytes = base::ReadFile(path);
  if (!bytes) return e;
  e.Bytes = std::move(*bytes);
  e.OK = true;
  e.Fresh = fs::file_time_type::clock::now() - mtime < ttl_;
  e.Written = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                  .count();
  return e;
}

void Client::CachePut(std::string_view key, std::string_view bytes) const {
  if (cacheDir_.empty() || bytes.empty()) return;
  std::string path = base::JoinPath(cacheDir_, CacheFileName(key));
  // Written beside the entry and renamed over it, so a concurrent reader sees the old or the new
  // document, never a half-written one.
  std::string tmp = base::JoinPath(cacheDir_, ".tmp-XXXXXX");
  int fd = mkstemp(tmp.data());
  if (fd < 0) return;
  fchmod(fd, base::kCacheFileMode);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = close(fd) == 0 && done == bytes.size();
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}

}  // namespace webjson
