/*
 * Tidies paths as plain text, finds the user's folders through the environment, and reads whole
 * files under a size limit. ExpandPath, DirName and JoinPath all finish in CleanPath, so their
 * results carry no trailing slash except for the root itself. ReadFile takes its descriptor from
 * openRegularFile, which checks type and size on the open file rather than on the path, so both
 * answers concern the file that is then read. Failures travel back as a Result holding the
 * message.
 */
#include "base/paths.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/format.hpp"
#include "base/strings.hpp"

namespace base {

std::string SystemError(int err) {
  std::string s = std::strerror(err);
  // The cast matters: tolower is undefined for a negative char.
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels the last kept name, but never an earlier "..": "a/../../b" becomes "../b".
      // Under a root there is nothing above, so "/../a" becomes "/a". The disk is not consulted,
      // so after a symbolic link the result may name another place.
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!rooted) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

Result<std::string> HomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h);
  struct passwd pw {};
  struct passwd* res = nullptr;
  std::vector<char> buf(16384);
  // getpwuid_r also returns 0 when the user has no entry; only a null `res` tells that case apart.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) != 0 || !res || !pw.pw_dir)
    return Fail("user: unknown userid " + std::to_string(getuid()));
  // pw_dir points into `buf`, so the text is copied before the buffer goes.
  return std::string(pw.pw_dir);
}

Result<std::string> ExpandPath(std::string_view path) {
  std::string p(TrimSpace(path));
  if (p == "~" || p.starts_with("~/")) {
    auto home = HomeDir();
    if (!home) return Fail(home.error());
    // Only the "~" is cut, so "~/x" with home "/home/u" gives "/home/u/x". A form such as "~bob"
    // is left unexpanded.
    p = *home + p.substr(1);
  }
  return CleanPath(p);
}

namespace {
Result<std::string> xdgDir(const char* var, const char* fallback) {
  // A variable set to the empty string counts as unset.
  if (const char* v = std::getenv(var); v && *v) return std::string(v);
  auto home = HomeDir();
  if (!home) return home;
  return JoinPath(*home, fallback);
}
}  // namespace

Result<std::string> ConfigDir() { return xdgDir("XDG_CONFIG_HOME", ".config"); }
Result<std::string> CacheDir() { return xdgDir("XDG_CACHE_HOME", ".cache"); }

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos || path == "/") return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string DirName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // The slash is kept so that "/a" gives "/"; without it the empty rest would become ".". A
  // trailing slash ends an empty last element: "a/b/" gives "a/b".
  return CleanPath(path.substr(0, slash + 1));
}

std::string Extension(std::string_view path) {
  size_t sep = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return "";
  return std::string(path.substr(dot));
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return CleanPath(b);
  if (b.empty()) return CleanPath(a);
  return CleanPath(std::string(a) + "/" + std::string(b));
}

Result<std::pair<int, size_t>> openRegularFile(const std::string& path, size_t limit) {
  // Non-blocking, so that opening a named pipe nobody writes to returns at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail("open " + path + ": " + SystemError(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    ::close(fd);
    return Fail("stat " + path + ": " + SystemError(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail("read " + path + (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return Fail(Sprintf("read %s: %d MB is far more than any design file holds; not reading it", path,
                        static_cast<long long>(st.st_size >> 20)));
  }
  return std::pair{fd, static_cast<size_t>(st.st_size)};
}

Result<std::string> ReadFile(const std::string& path, size_t limit) {
  auto opened = openRegularFile(path, limit);
  if (!opened) return opened.error();
  // Named one by one: clang 14, which builds the fuzzers, cannot capture a structured binding.
  int fd = opened->first;
  size_t size = opened->second;
  std::string data;
  // Read straight into the string's storage; grow it when the file is longer than fstat said.
  size_t want = size > 0 ? size + 1 : size_t{1} << 16;
  int err = 0;
  bool more = true;
  while (more && err == 0) {
    size_t have = data.size();
    data.resize_and_overwrite(std::max(want, have * 2), [&](char* p, size_t cap) {
      size_t got = have;
      while (got < cap) {
        ssize_t r = ::read(fd, p + got, cap - got);
        if (r < 0) {
          // A signal arrived before any byte was read; the same read is tried again.
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        if (r == 0) {
          more = false;
          break;
        }
        got += static_cast<size_t>(r);
      }
      // The count returned becomes the string's length, so the unfilled tail is dropped.
      return got;
    });
    // A file that grows while it is read (or claims no size, as /proc files do) is held to the limit too.
    if (data.size() > limit) err = EFBIG;
  }
  if (err != 0) {
    ::close(fd);
    return Fail("read " + path + ": " + SystemError(err));
  }
  ::close(fd);
  return data;
}

}  // namespace base
