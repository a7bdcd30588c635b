/*
 * Finds a program on the search path and runs one to its end, gathering its output through a pipe.
 * runProgram spawns the child, drains the pipe and only then collects the exit status. Failures at
 * any of these stages are reported in ProcessRun.Failure.
 */
#include "export/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"

extern char** environ;

namespace exporter {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string waitStatusText(int status) {
  if (WIFEXITED(status)) return base::Sprintf("exit status %d", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal: " + base::ToLower(::strsignal(WTERMSIG(status)));
  return base::Sprintf("wait status %d", status);
}

}  // namespace

std::string lookPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  for (const std::string& dir : base::Split(path, ':')) {
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = base::JoinPath(dir, name);
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args) {
  ProcessRun run;
  int fds[2];
  // Close-on-exec drops both pipe ends in the child; the copies made by dup2 lack that flag, so
  // its standard output and error stay connected.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    run.Failure = base::Errorf("pipe: %s", base::SystemError(errno));
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);

  // These pointers borrow the text of program and args, which outlive the spawn; the list must end
  // with a null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns its error number, so errno is not consulted.
  int spawnErr = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next; left open, it would keep the read loop from ever seeing
  // end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawnErr != 0) {
    ::close(fds[0]);
    run.Failure = base::Errorf("fork/exec %s: %s", program, base::SystemError(spawnErr));
    return run;
  }

  char buf[8192];
  for (;;) {
    // Reading comes before waitpid because a child that fills the pipe blocks until someone reads
    // it.
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      run.Output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // End of file or a real read error stops the loop; an interrupted read is retried.
      break;
    }
  }
  ::close(fds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      run.Failure = base::Errorf("wait: %s", base::SystemError(errno));
      return run;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.Failure = base::Error(waitStatusText(status));
  return run;
}

}  // namespace exporter
