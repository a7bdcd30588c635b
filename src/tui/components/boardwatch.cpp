#include "tui/components/boardwatch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "term/cmd.hpp"
#include "tui/app/views.hpp"
#include "tui/components/save.hpp"

namespace tui {

namespace {

using std::chrono::steady_clock;

// A watch ends after this even when nothing happened, so one left over from a board no longer
// open does not wait for ever; the next is started at once.
constexpr auto kWatchSpan = std::chrono::seconds(60);
// Without inotify, how often the board's size and time are looked at.
constexpr auto kFallbackPeriod = std::chrono::seconds(3);

// The board now, when it is not `seen`: size and time first, the bytes only when those moved.
std::optional<kicad::FileStamp> changedFrom(const std::string& path, const kicad::FileStamp& seen) {
  kicad::FileStamp now = kicad::StatStamp(path);
  if (kicad::SameSizeAndTime(now, seen)) return std::nullopt;
  if (now.Size < 0) return now;  // gone (a save by another program may be half-way: renamed next)
  auto bytes = base::ReadFile(path);
  if (!bytes) return std::nullopt;
  kicad::FileStamp read = kicad::StampOf(path, *bytes);
  if (read.Hash == seen.Hash) return std::nullopt;
  return read;
}

// Blocks until the folder reports a change of the board's name, or the time runs out.
bool waitForEvent(int fd, const std::string& name, steady_clock::time_point until) {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    for (ssize_t off = 0; off < n;) {
      auto* ev = reinterpret_cast<inotify_event*>(buf + off);
      if ((ev->mask & IN_Q_OVERFLOW) || (ev->len > 0 && name == ev->name)) return true;
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
}

boardWatchMsg watch(const std::string& path, int gen, const kicad::FileStamp& seen) {
  auto until = steady_clock::now() + kWatchSpan;
  if (auto now = changedFrom(path, seen)) return {gen, true, *now};
  int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  bool watching = fd >= 0 && ::inotify_add_watch(fd, base::DirName(path).c_str(),
                                                 IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                                     IN_MOVED_FROM | IN_ATTRIB) >= 0;
  std::string name = base::BaseName(path);
  while (steady_clock::now() < until) {
    if (watching) {
      if (!waitForEvent(fd, name, until)) break;
    } else {
      std::this_thread::sleep_for(kFallbackPeriod);
    }
    if (auto now = changedFrom(path, seen)) {
      if (fd >= 0) ::close(fd);
      return {gen, true, *now};
    }
  }
  if (fd >= 0) ::close(fd);
  return {gen, false, seen};
}

}  // namespace

Cmd watchBoardCmd(const std::string& path, int gen, const kicad::FileStamp& seen) {
  return term::Task<Msg>([path, gen, seen]() -> Msg { return watch(path, gen, seen); });
}

Cmd updateBoardWatch(Model& m, const boardWatchMsg& msg) {
  if (msg.gen != m.watch.gen || !m.fromBoard()) return {};  // a watch on a board no longer open
  if (msg.changed) {
    m.watch.seen = msg.seen;
    // Our own save changes the board too; its completion tells the new state.
    bool ours = m.watch.saving || msg.seen.Hash == m.boardStamp.Hash;
    if (!ours && !m.watch.changed && msg.seen.Size >= 0) {
      m.watch.changed = true;
      m.flash = base::Sprintf("⚠ %s changed on disk — w shows what moved before it writes", base::BaseName(m.pcbPath));
    }
  }
  return watchBoardCmd(m.pcbPath, m.watch.gen, m.watch.seen);
}

}  // namespace tui
