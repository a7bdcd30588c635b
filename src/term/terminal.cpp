#include "term/terminal.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/paths.hpp"

namespace term {
namespace {

// The state a signal handler needs to give the terminal back. Plain data: it is read from
// handlers, where only async-signal-safe calls (write, tcsetattr, sigaction, raise) are allowed.
struct Saved {
  std::atomic<bool> active{false};
  int in = -1;
  int out = -1;
  termios mode{};
};
Saved g_saved;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_previous[kSignalCount];

void writeAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<size_t>(n));
  }
}

void restoreHandlers() {
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

// Async-signal-safe: runs from handlers as well as from Terminal::Restore.
void restoreTerminal() {
  if (!g_saved.active.exchange(false)) return;
  writeAll(g_saved.out, kLeaveScreen);
  tcsetattr(g_saved.in, TCSAFLUSH, &g_saved.mode);
}

void onSignal(int sig, siginfo_t* info, void*) {
  int saved = errno;
  restoreTerminal();
  restoreHandlers();
  // A fault raised by the kernel repeats when the handler returns and then meets the previous
  // action (the default, or a sanitizer's report); a signal sent by someone is sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
  errno = saved;
}

void installHandlers() {
  struct sigaction sa{};
  sa.sa_sigaction = onSignal;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &g_previous[i]);
}

base::Error systemError(std::string_view what) {
  return base::Error(std::string(what) + ": " + base::SystemError(errno));
}

// Saves the terminal's mode, then puts it in raw mode on the alternate screen.
base::Status takeOver(int in, int out) {
  termios mode{};
  if (tcgetattr(in, &mode) != 0) return base::Fail(systemError("read terminal mode"));
  bool expected = false;
  if (!g_saved.active.compare_exchange_strong(expected, true)) return base::Fail("the terminal is already in use");
  g_saved.in = in;
  g_saved.out = out;
  g_saved.mode = mode;
  installHandlers();
  termios raw = mode;
  cfmakeraw(&raw);
  // TCSANOW keeps what the user typed ahead; leaving flushes (TCSAFLUSH) so stray mouse reports
  // never reach the shell.
  if (tcsetattr(in, TCSANOW, &raw) != 0) {
    base::Error err = systemError("set raw mode");
    g_saved.active = false;
    restoreHandlers();
    return base::Fail(err);
  }
  writeAll(out, kEnterScreen);
  return {};
}

}  // namespace

base::Result<std::unique_ptr<Terminal>> Terminal::Open(int in, int out) {
  if (!isatty(in)) return base::Fail("input is not a terminal");
  if (!isatty(out)) return base::Fail("output is not a terminal");
  if (auto st = takeOver(in, out); !st) return base::Fail(st.error());
  return std::unique_ptr<Terminal>(new Terminal(in, out));
}

base::Status Terminal::Suspend() {
  Restore();
  // The shell stops the whole process group on ctrl+z; raw mode delivered it as a key instead,
  // so the stop is asked for here, with the default action (no handler of ours is on it).
  struct sigaction dfl {}, old {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &old);
  ::kill(0, SIGTSTP);
  sigaction(SIGTSTP, &old, nullptr);
  // Continued (fg): the terminal may have been changed meanwhile, so its mode is read afresh.
  return takeOver(in_, out_);
}

Terminal::~Terminal() { Restore(); }

void Terminal::Restore() {
  if (!g_saved.active.load() || g_saved.out != out_) return;
  restoreTerminal();
  restoreHandlers();
}

SizeMsg Terminal::Size() const {
  winsize ws{};
  if ((ioctl(out_, TIOCGWINSZ, &ws) == 0 || ioctl(in_, TIOCGWINSZ, &ws) == 0) && ws.ws_col > 0 && ws.ws_row > 0)
    return {ws.ws_col, ws.ws_row};
  return {80, 24};
}

base::Status Terminal::Write(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(out_, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{out_, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) return base::Fail(systemError("write terminal"));
    s.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace term
