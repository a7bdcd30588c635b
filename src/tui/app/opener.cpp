#include "tui/app/opener.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"

namespace tui {

namespace {

#ifdef __APPLE__
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

bool isWebAddress(const std::string& s) {
  std::string lower = base::ToLower(s.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// An http(s) address as it is, an existing file as an absolute path (so it cannot pass for an
// option of the opener), anything else nothing.
base::Result<std::string> openTarget(const std::string& target) {
  if (isWebAddress(target)) {
    for (char c : target)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return base::Fail("address holds control characters");
    return target;
  }
  std::error_code ec;
  std::filesystem::path p(target);
  if (target.empty() || !std::filesystem::is_regular_file(p, ec)) return base::Errorf("not a web address or a file: %q", target);
  std::filesystem::path abs = std::filesystem::absolute(p, ec);
  if (ec) return base::Errorf("%s: %s", target, ec.message());
  return abs.string();
}

// The program's full path: as given when it names a folder, else the first executable on PATH.
base::Result<std::string> lookPath(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    if (access(program.c_str(), X_OK) == 0) return program;
    return base::Errorf("%s: not executable", program);
  }
  const char* path = std::getenv("PATH");
  for (const std::string& dir : base::Split(path ? path : "", ':')) {
    std::string candidate = base::JoinPath(dir.empty() ? "." : dir, program);
    struct stat st{};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return base::Errorf("%s not found on PATH", program);
}

}  // namespace

base::Status openExternal(const std::string& target) { return openExternalWith(kOpener, target); }

base::Status openWebAddress(const std::string& address) { return openWebAddressWith(kOpener, address); }

base::Status openWebAddressWith(const std::string& program, const std::string& address) {
  if (!isWebAddress(address)) return base::Errorf("not a web address: %q", address);
  return openExternalWith(program, address);
}

base::Status openExternalWith(const std::string& program, const std::string& target) {
  auto what = openTarget(target);
  if (!what) return base::Fail(what.error());
  auto exe = lookPath(program);
  if (!exe) return base::Fail(exe.error());

  // Everything the children need is made before fork: only async-signal-safe calls after it.
  std::vector<char*> argv{exe->data(), what->data(), nullptr};
  int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull < 0) return base::Errorf("open /dev/null: %s", base::SystemError(errno));
  sigset_t all;
  sigemptyset(&all);

  // Two forks: the middle child exits at once and is reaped here, so the opener is adopted by
  // init and leaves no zombie behind, and nothing waits for it.
  pid_t child = fork();
  if (child < 0) {
    int e = errno;
    close(devnull);
    return base::Errorf("fork: %s", base::SystemError(e));
  }
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    // The opener must not draw on our screen or read our keys.
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
#ifdef __linux__
    close_range(3, ~0U, 0);  // our sockets, timers and terminal stay ours
#endif
    sigprocmask(SIG_SETMASK, &all, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(devnull);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return base::Fail("could not start the opener");
  return {};
}

std::string openDatasheetOf(const part::Part* p) {
  if (p == nullptr) return "no part here — nothing to open";
  if (p->Datasheet.empty()) return p->Code + " has no datasheet";
  if (auto ok = openWebAddress(p->Datasheet); !ok) return ok.error().Message();
  return {};
}

}  // namespace tui
