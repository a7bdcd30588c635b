#include "term/session.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/paths.hpp"

namespace term {
namespace {

using Clock = std::chrono::steady_clock;

base::Error systemError(std::string_view what) {
  return base::Error(std::string(what) + ": " + base::SystemError(errno));
}

int timeoutMs(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

}  // namespace

base::Result<std::unique_ptr<Session>> Session::Open(const Options& opts) {
  std::unique_ptr<Session> s(new Session());
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &winch, &old);
  s->sigwinchWasBlocked_ = sigismember(&old, SIGWINCH);
  s->sigfd_ = signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
  if (s->sigfd_ < 0) return base::Fail(systemError("signalfd"));

  auto term = Terminal::Open(opts.In, opts.Out);
  if (!term) return base::Fail(term.error());
  s->term_ = std::move(*term);
  std::string type = opts.TermType;
  if (type.empty()) {
    const char* env = std::getenv("TERM");
    type = env ? env : "";
  }
  s->decoder_ = std::make_unique<Decoder>(type);
  s->size_ = s->term_->Size();
  if (opts.ChooseColours) {
    std::optional<text::RGB> background;
    if (opts.AskBackground) background = s->askBackground();
    s->renderer_.SetColours(opts.ChooseColours(background));
  }
  return s;
}

std::optional<text::RGB> Session::askBackground() {
  // The background query, then the device attributes query that every terminal answers: its
  // answer ends the wait early on a terminal that does not know the first one.
  if (!write("\x1b]11;?\x1b\\\x1b[c")) return std::nullopt;
  std::string got;
  auto until = Clock::now() + std::chrono::milliseconds(300);
  auto attributesAt = [&got] {
    size_t at = got.find("\x1b[?");
    while (at != std::string::npos) {
      size_t end = got.find_first_not_of("0123456789;", at + 3);
      if (end != std::string::npos && got[end] == 'c') return std::pair{at, end + 1};
      at = got.find("\x1b[?", at + 1);
    }
    return std::pair{std::string::npos, std::string::npos};
  };
  while (attributesAt().first == std::string::npos) {
    pollfd fd{term_->In(), POLLIN, 0};
    int left = timeoutMs(until);
    if (left <= 0 || poll(&fd, 1, left) <= 0) break;
    char buf[256];
    ssize_t n = read(term_->In(), buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  std::optional<text::RGB> background;
  if (size_t at = got.find("\x1b]11;"); at != std::string::npos) {
    size_t end = got.find_first_of("\x07\x1b", at + 5);
    if (end != std::string::npos) {
      background = ParseBackgroundReply(std::string_view(got).substr(at, end - at));
      size_t past = got[end] == '\x07' ? end + 1 : std::min(got.size(), end + 2);
      got.erase(at, past - at);
    }
  }
  if (auto [from, to] = attributesAt(); from != std::string::npos) got.erase(from, to - from);
  if (!got.empty()) decoder_->Feed(got);
  return background;
}

Session::~Session() { Close(); }

void Session::Close() {
  if (term_) term_->Restore();
  if (sigfd_ >= 0) {
    close(sigfd_);
    sigfd_ = -1;
    if (!sigwinchWasBlocked_) {
      sigset_t winch;
      sigemptyset(&winch);
      sigaddset(&winch, SIGWINCH);
      pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
    }
  }
}

base::Result<std::vector<Event>> Session::Wait(std::optional<Clock::time_point> deadline, int wakeFd) {
  std::optional<Clock::time_point> until = deadline;
  if (escDeadline_ && (!until || *escDeadline_ < *until)) until = escDeadline_;
  if (sizeUnreported_) until = Clock::now();  // a size found while drawing is reported at once
  pollfd fds[3] = {{term_->In(), POLLIN, 0}, {sigfd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int n = poll(fds, wakeFd >= 0 ? 3 : 2, timeoutMs(until));
  if (n < 0 && errno != EINTR) return base::Fail(systemError("poll"));

  std::vector<Event> events;
  if (n > 0 && (fds[1].revents & POLLIN)) {
    signalfd_siginfo info;
    while (read(sigfd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    if (SizeMsg now = term_->Size(); !(now == size_))
      if (auto st = resized(now); !st) return base::Fail(st.error());
  }
  if (sizeUnreported_) {
    sizeUnreported_ = false;
    events.emplace_back(size_);
  }
  if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    char buf[4096];
    ssize_t got = read(term_->In(), buf, sizeof buf);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      return base::Fail(got == 0 ? base::Error("read terminal: end of input") : systemError("read terminal"));
    }
    if (got > 0) {
      decoder_->Feed(std::string_view(buf, static_cast<size_t>(got)));
      escDeadline_.reset();
      if (decoder_->Pending()) escDeadline_ = Clock::now() + decoder_->WaitTime();
    }
  }
  if (escDeadline_ && Clock::now() >= *escDeadline_) {
    escDeadline_.reset();
    for (Event& e : decoder_->Flush()) events.push_back(std::move(e));
  }
  for (Event& e : decoder_->Take()) {
    // ctrl+z suspends as it does in any terminal program; the key itself goes nowhere.
    if (auto* key = std::get_if<KeyMsg>(&e); key && key->Name == "ctrl+z") {
      if (auto st = term_->Suspend(); !st) return base::Fail(st.error());
      // fg: the whole screen is drawn again, at the size the terminal has now.
      size_ = term_->Size();
      renderer_.Invalidate();
      events.emplace_back(size_);
      continue;
    }
    events.push_back(std::move(e));
  }
  return events;
}

base::Status Session::resized(SizeMsg now) {
  size_ = now;
  sizeUnreported_ = true;
  // Rows drawn for the old size may have wrapped or be out of the new frame: start clean.
  renderer_.Invalidate();
  return write(std::string(kClearScreen));
}

base::Status Session::Draw(const text::Block& frame) {
  // The terminal may have shrunk since the last size signal was read; a frame drawn wider than
  // it would wrap and scroll rows of the program into the shell's scrollback.
  if (SizeMsg now = term_->Size(); !(now == size_))
    if (auto st = resized(now); !st) return st;
  return write(renderer_.Render(frame, size_.Width, size_.Height));
}

base::Status Session::write(const std::string& bytes) {
  if (bytes.empty()) return {};
  written_ += bytes.size();
  return term_->Write(bytes);
}

}  // namespace term
