/*
 * Runs term::Program against a pseudo-terminal and checks both what the model receives and what is
 * written to the terminal. The test holds the master side and plays the user's terminal, while the
 * loop runs on the slave side, in a thread or, when a signal must end it, in a child process.
 * Update logs each message as text, and the loop quits once all the expected entries are there, so
 * a lost event shows as a loop that keeps running.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>

#include "support/printers.hpp"
#include "term/program.hpp"

namespace {

using namespace std::chrono_literals;

struct DoneMsg {
  int n = 0;
};
struct TickedMsg {};
using Msg = std::variant<term::KeyMsg, term::MouseMsg, term::SizeMsg, term::TaskErrorMsg, term::PasteMsg, DoneMsg,
                         TickedMsg>;
using Cmd = term::Cmd<Msg>;

struct Model {
  std::vector<std::string> log;
  int pending = 0;  // things still expected before quitting
  bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

// A pseudo-terminal standing in for the user's terminal.
struct Pty {
  int master = -1, slave = -1;
  Pty(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void send(const std::string& s) const { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  // Reads until `marker` has arrived (the program writes it once the terminal is set up).
  std::string readFor(std::string_view marker) const {
    std::string out;
    // read blocks until bytes come and may bring more than the marker, so callers keep the whole
    // text and append later output to it. A failed read ends the loop without the marker.
    while (out.find(marker) == std::string::npos) {
      char buf[4096];
      ssize_t got = read(master, buf, sizeof buf);
      if (got <= 0) break;
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }
  // Reads what the program wrote until `done` is set and nothing more arrives.
  std::string readUntil(const std::atomic<bool>& done) const {
    std::string out;
    for (;;) {
      pollfd p{master, POLLIN, 0};
      // done is looked at only when poll finds nothing to read for 50 ms, so waiting output is
      // still collected when the flag is set before the call, as expectRestoredOnSignal does.
      int n = poll(&p, 1, 50);
      if (n > 0) {
        char buf[4096];
        ssize_t got = read(master, buf, sizeof buf);
        if (got > 0) {
          out.append(buf, static_cast<size_t>(got));
          continue;
        }
        break;
      }
      if (done) break;
    }
    return out;
  }
};

term::Program<Model, Msg> program(int fd) {
  term::Program<Model, Msg> p;
  p.Options.In = fd;
  p.Options.Out = fd;
  p.Options.TermType = "xterm-256color";
  p.View = [](const Model& m) {
    return text::Block{text::Line("hello", text::Style{}.Foreground("#a7c957")),
                       text::Line("entries " + std::to_string(m.log.size()))};
  };
  p.Update = [](Model& m, const Msg& msg) -> Cmd {
    Cmd cmd;
    if (auto* s = std::get_if<term::SizeMsg>(&msg)) {
      m.log.push_back("size:" + std::to_string(s->Width) + "x" + std::to_string(s->Height));
    } else if (auto* k = std::get_if<term::KeyMsg>(&msg)) {
      m.log.push_back("key:" + k->Name);
      // One key starts two tasks: the first's result comes back as a DoneMsg with 7, the second's
      // exception as a TaskErrorMsg. The DoneMsg then starts the tick.
      if (k->Name == "x") {
        cmd = term::Batch<Msg>({term::Task<Msg>([] { return DoneMsg{7}; }),
                                term::Task<Msg>([]() -> Msg { throw std::runtime_error("boom"); })});
      }
      if (k->Name == "t") throw std::runtime_error("update broke");
    } else if (auto* mo = std::get_if<term::MouseMsg>(&msg)) {
      m.log.push_back("mouse:" + std::to_string(mo->X) + "," + std::to_string(mo->Y));
    } else if (auto* p = std::get_if<term::PasteMsg>(&msg)) {
      m.log.push_back("paste:" + p->Text);
    } else if (auto* d = std::get_if<DoneMsg>(&msg)) {
      m.log.push_back("done:" + std::to_string(d->n));
      cmd = term::Tick<Msg>(20ms, TickedMsg{});
    } else if (std::holds_alternative<TickedMsg>(msg)) {
      m.log.push_back("tick");
    } else if (auto* e = std::get_if<term::TaskErrorMsg>(&msg)) {
      m.log.push_back("error:" + e->Message);
    }
    // The entries may come in any order. While one is missing, cmd is still returned, because
    // dropping it would lose the tasks or the tick just asked for.
    for (const char* want : {"key:x", "mouse:4,2", "paste:hi", "done:7", "tick", "error:task failed: boom", "key:esc"})
      if (!m.has(want)) return cmd;
    return term::Batch<Msg>({cmd, term::Quit<Msg>()});
  };
  return p;
}

// Runs the loop on the pty until it ends, typing `keys` once the first frame is drawn.
// Returns everything the program wrote.
std::string runTyping(Pty& pty, Model& model, base::Status& result, const std::string& keys) {
  std::atomic<bool> done{false};
  // Run blocks until the loop ends, so it gets its own thread while this one plays the terminal.
  // model and result are shared without a lock, so they may be read only after the join.
  std::thread loop([&] {
    result = program(pty.slave).Run(model);
    done = true;
  });
  // Typing before the terminal is set up would let its own line editing and echo handle the bytes.
  std::string screen = pty.readFor("hello");
  pty.send(keys);
  screen += pty.readUntil(done);
  loop.join();
  return screen;
}

TEST(Program, RunsTheLoopAndGivesTheTerminalBack) {
  Pty pty(40, 10);
  termios before{};
  tcgetattr(pty.slave, &before);
  Model model;
  base::Status result;
  // The click at 5;3 arrives as 4,2. The ESC comes last because bytes after it could be read with
  // it as one sequence.
  std::string screen = runTyping(pty, model, result, "x\x1b[<0;5;3M\x1b[200~hi\x1b[201~\x1b");

  ASSERT_TRUE(result) << result.error().Message();
  ASSERT_FALSE(model.log.empty());
  EXPECT_EQ(model.log.front(), "size:40x10");
  EXPECT_TRUE(model.has("key:esc"));  // the lone ESC, decided after the wait time
  EXPECT_EQ(screen.rfind(term::kEnterScreen, 0), 0u);
  // The colour #a7c957 in decimal: a7 is 167, c9 is 201, 57 is 87.
  EXPECT_NE(screen.find("\x1b[0;38;2;167;201;87mhello"), std::string::npos);
  EXPECT_GE(screen.size(), term::kLeaveScreen.size());
  EXPECT_EQ(screen.substr(screen.size() - term::kLeaveScreen.size()), term::kLeaveScreen);

  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(Program, UpdateThrowingEndsTheLoopWithAnError) {
  Pty pty(40, 10);
  Model model;
  base::Status result;
  std::string screen = runTyping(pty, model, result, "t");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "update broke");
  EXPECT_EQ(screen.substr(screen.size() - term::kLeaveScreen.size()), term::kLeaveScreen);
}

TEST(Program, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Model model;
  base::Status result = program(fds[0]).Run(model);
  close(fds[0]);
  close(fds[1]);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "input is not a terminal");
}

// The terminal comes back when the process is ended by a signal: killed, or crashing.
void expectRestoredOnSignal(int sig, const std::string& trigger) {
  Pty pty(40, 10);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child needs only the slave; the -1 keeps the destructor from closing the same number
    // twice.
    close(pty.master);
    pty.master = -1;
    term::Program<Model, Msg> p = program(pty.slave);
    p.Update = [](Model&, const Msg& msg) -> Cmd {
      // Crash signals as a fault would raise them (a real wild write is caught by the
      // sanitizers first in their builds, which end the process their own way).
      if (auto* k = std::get_if<term::KeyMsg>(&msg); k && k->Name == "s") raise(SIGSEGV);
      if (auto* k = std::get_if<term::KeyMsg>(&msg); k && k->Name == "a") std::abort();
      return {};
    };
    Model m;
    (void)p.Run(m);
    // Leaves without the test program's exit handlers. The 0 means that Run returned, which the
    // check on status below refuses.
    _exit(0);
  }
  std::string seen = pty.readFor("hello");
  ASSERT_NE(seen.find("hello"), std::string::npos);
  // An empty trigger means the signal comes from outside; otherwise the typed key makes the child
  // raise it itself.
  if (trigger.empty()) {
    kill(child, sig);
  } else {
    pty.send(trigger);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::atomic<bool> done{true};
  seen += pty.readUntil(done);
  // A crash may end in a signal or, under a sanitizer, in a nonzero exit, so the exact signal is
  // compared only for the outside kill.
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (trigger.empty()) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
  }
  // The search starts at the first frame, so a leave sequence written before it does not count.
  EXPECT_NE(seen.find(term::kLeaveScreen, seen.find("hello")), std::string::npos);
}

TEST(Program, RestoresTheTerminalOnSIGTERM) { expectRestoredOnSignal(SIGTERM, ""); }
TEST(Program, RestoresTheTerminalOnSIGHUP) { expectRestoredOnSignal(SIGHUP, ""); }
TEST(Program, RestoresTheTerminalOnACrash) { expectRestoredOnSignal(SIGSEGV, "s"); }
TEST(Program, RestoresTheTerminalOnAbort) { expectRestoredOnSignal(SIGABRT, "a"); }

}  // namespace

namespace {

// The terminal is asked for its background before the first frame; its answer picks the
// colours, and a key typed while it answered still arrives.
TEST(Program, AsksTheTerminalForItsBackgroundAndKeepsKeysTypedMeanwhile) {
  Pty pty(40, 10);
  std::optional<text::RGB> told;
  term::Program<Model, Msg> p = program(pty.slave);
  p.Options.AskBackground = true;
  p.Options.ChooseColours = [&told](std::optional<text::RGB> background) {
    told = background;
    return term::Colours{term::ColourDepth::Palette256, {}, {}};
  };
  Model model;
  base::Status result;
  std::atomic<bool> done{false};
  std::thread loop([&] {
    result = p.Run(model);
    done = true;
  });
  // The first frame waits for the terminal's answer, so the marker here is the device attributes
  // request, and hello is awaited only after the reply.
  std::string asked = pty.readFor("\x1b[c");
  EXPECT_NE(asked.find("\x1b]11;?\x1b\\"), std::string::npos);
  // The x goes ahead of the two answers, the colour and the device attributes. Colour channels
  // come with 16 bits and scale to 8: ffff is 255, fafa 250, f0f0 240.
  pty.send("x\x1b]11;rgb:ffff/fafa/f0f0\x1b\\\x1b[?62;22c");
  std::string screen = pty.readFor("hello");
  // x is not typed again, so the quit check in Update passes only if the first one was kept.
  pty.send("\x1b[<0;5;3M\x1b[200~hi\x1b[201~\x1b");
  screen += pty.readUntil(done);
  loop.join();
  ASSERT_TRUE(result) << result.error().Message();
  EXPECT_EQ(told, (text::RGB{255, 250, 240}));
  EXPECT_TRUE(model.has("key:x"));             // typed before the answer, not lost
  EXPECT_FALSE(model.has("key:alt+["));        // the answers themselves are no keys
  // Palette entry 149 is 16 + 36 * 3 + 6 * 4 + 1, the cube colour 175, 215, 95, close to the 167,
  // 201, 87 that View asks for.
  EXPECT_NE(screen.find("\x1b[0;38;5;149mhello"), std::string::npos);
}

}  // namespace
