/*
 * Runs a program on a pseudo-terminal and feeds its output to libvterm, so that a test can send
 * keys and mouse reports and read back the screen as a grid of cells. The screen advances only
 * inside readOnce, which the waiting calls drive and Send falls back on when the terminal is full.
 * Row, Contains and CellAt look at the grid as it stands, so a test waits first and looks
 * afterwards. The exit status is collected once by reap and ends a wait early.
 */
#include "e2e/harness.hpp"
#include "e2e/launch.hpp"
#include "support/vtermcells.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Builds an SGR mouse report. Callers count cells from 0 and the protocol from 1, so a press of
// button 0 at x 4, y 2 gives "\x1b[<0;5;3M"; a final "m" marks the release.
std::string mouseReport(int code, int x, int y, bool release) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(x + 1) + ";" + std::to_string(y + 1) +
         (release ? "m" : "M");
}

}  // namespace

std::string KeyBytes(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> named = {
      {"enter", "\r"},        {"esc", "\x1b"},         {"tab", "\t"},         {"shift+tab", "\x1b[Z"},
      {"backspace", "\x7f"},  {"alt+backspace", "\x1b\x7f"}, {"space", " "},  {"up", "\x1b[A"},
      {"down", "\x1b[B"},     {"right", "\x1b[C"},     {"left", "\x1b[D"},    {"home", "\x1b[H"},
      {"end", "\x1b[F"},      {"pgup", "\x1b[5~"},     {"pgdown", "\x1b[6~"}, {"delete", "\x1b[3~"},
      {"insert", "\x1b[2~"},  {"ctrl+up", "\x1b[1;5A"}, {"ctrl+down", "\x1b[1;5B"},
      {"shift+up", "\x1b[1;2A"}, {"shift+down", "\x1b[1;2B"}, {"f1", "\x1bOP"}, {"f2", "\x1bOQ"},
      {"f3", "\x1bOR"},       {"f4", "\x1bOS"},        {"ctrl+@", std::string(1, '\0')},
  };
  if (auto it = named.find(name); it != named.end()) return it->second;
  // Control keys are the low five bits of the letter: "ctrl+c" takes 'c', 0x63, to 0x03. Longer
  // names such as "ctrl+up" have to be in the table.
  if (name.size() == 6 && name.substr(0, 5) == "ctrl+") return std::string(1, static_cast<char>(name[5] & 0x1f));
  if (name.size() > 4 && name.substr(0, 4) == "alt+") return "\x1b" + KeyBytes(name.substr(4));
  // Any other name goes out as typed text, so "q" is the key q, and a misspelt key name is typed
  // letter by letter.
  return std::string(name);
}

base::Result<std::unique_ptr<Program>> Program::Start(const Options& opts) {
  if (opts.Argv.empty()) return base::Fail("no program to run");
  std::unique_ptr<Program> p(new Program());
  p->cols_ = opts.Cols;
  p->rows_ = opts.Rows;
  p->vt_ = vterm_new(opts.Rows, opts.Cols);
  vterm_set_utf8(p->vt_, 1);
  // The callbacks keep this raw pointer. It stays valid when the result is returned, because only
  // the unique_ptr moves and the Program stays where it is on the heap.
  vterm_output_set_callback(p->vt_, &Program::onOutput, p.get());
  p->screen_ = vterm_obtain_screen(p->vt_);
  p->callbacks_.settermprop = &Program::onTermProp;
  vterm_screen_set_callbacks(p->screen_, &p->callbacks_, p.get());
  // Without this libvterm keeps no alternate buffer, and a full-screen program would draw over the
  // normal one.
  vterm_screen_enable_altscreen(p->screen_, 1);
  vterm_screen_reset(p->screen_, 1);

  // Prepared before the fork, so that the child has only Exec left to call.
  Launch launch(opts, true);

  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(opts.Cols);
  ws.ws_row = static_cast<unsigned short>(opts.Rows);
  pid_t pid = forkpty(&p->master_, nullptr, nullptr, &ws);
  if (pid < 0) return base::Fail(std::string("forkpty: ") + std::strerror(errno));
  if (pid == 0) launch.Exec();
  p->pid_ = pid;
  // Non-blocking, so that a full terminal shows up in Send as EAGAIN instead of blocking the test
  // while the program waits for its output to be read.
  fcntl(p->master_, F_SETFL, fcntl(p->master_, F_GETFL) | O_NONBLOCK);
  return p;
}

Program::~Program() {
  // Once the status is collected the process id may belong to another process, so only an
  // uncollected child is killed.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

int Program::onTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* p = static_cast<Program*>(user);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN: p->altScreen_ = val->boolean; break;
    case VTERM_PROP_MOUSE: p->mouse_ = val->number; break;
    case VTERM_PROP_CURSORVISIBLE: p->cursorVisible_ = val->boolean; break;
    default: break;
  }
  return 1;
}

void Program::onOutput(const char* s, size_t len, void* user) {
  // Answers to the program's queries (device attributes and the like) go back as input once
  // libvterm has finished with the bytes at hand.
  static_cast<Program*>(user)->replies_.append(s, len);
}

void Program::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      readOnce(10);  // the program may be waiting for us to read before it reads its input
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Program::Click(int x, int y, int button) {
  Press(x, y, button);
  Release(x, y, button);
}
void Program::Press(int x, int y, int button) { Send(mouseReport(button, x, y, false)); }
void Program::Release(int x, int y, int button) { Send(mouseReport(button, x, y, true)); }
// Adding 32 to the button marks the report as motion with that button held.
void Program::Drag(int x, int y, int button) { Send(mouseReport(32 + button, x, y, false)); }
void Program::Wheel(int x, int y, bool up) { Send(mouseReport(up ? 64 : 65, x, y, false)); }

void Program::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  // The kernel tells the program of the new size with SIGWINCH; the emulator's grid was set to the
  // same size above.
  ioctl(master_, TIOCSWINSZ, &ws);
}

bool Program::readOnce(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[16384];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;  // EIO once the program is gone and its output is drained
  output_.append(buf, static_cast<size_t>(n));
  vterm_input_write(vt_, buf, static_cast<size_t>(n));
  std::string replies;
  // onOutput filled replies_ during the write to libvterm; swapping it out leaves it empty, so no
  // answer is sent twice.
  replies.swap(replies_);
  for (std::string_view r = replies; !r.empty();) {
    ssize_t w = write(master_, r.data(), r.size());
    if (w < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd out{master_, POLLOUT, 0};
      poll(&out, 1, 10);
      continue;
    }
    if (w <= 0) break;
    r.remove_prefix(static_cast<size_t>(w));
  }
  return true;
}

void Program::reap(bool block) {
  if (status_ || pid_ <= 0) return;
  int st = 0;
  pid_t r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  if (r != pid_) return;
  // A death by signal is reported the way a shell does: SIGKILL, 9, gives 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

void Program::Pump(std::chrono::milliseconds d) {
  auto end = Clock::now() + d;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    // Slices of at most 20 ms let an exit be noticed long before a long pump ends.
    if (!readOnce(static_cast<int>(std::min<long long>(left, 20)))) {
      reap(false);
      if (status_) {
        // The program's last output can still be in the terminal after it has exited, so it is
        // drained before stopping.
        while (readOnce(0)) {
        }
        break;
      }
    }
  }
}

// The predicate is tried before the deadline is checked, so one that already holds succeeds even
// with a zero timeout. After an exit it is judged once more, on the final screen.
bool Program::WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (!pred()) {
    if (Clock::now() >= end) return false;
    if (!readOnce(20)) {
      reap(false);
      if (status_) {
        while (readOnce(0)) {
        }
        return pred();
      }
    }
  }
  settle();
  return true;
}

// A frame reaches us in pieces through the pty, so a predicate can hold on its first rows while
// the rows after them are still the previous frame's.
void Program::settle() {
  // Ends at the first 10 ms without output; the 200 ms cap is for a program that keeps drawing.
  auto end = Clock::now() + std::chrono::milliseconds(200);
  while (Clock::now() < end && readOnce(10)) {
  }
}

bool Program::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return Contains(text); }, timeout);
}

std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
  // The result is not needed: on a timeout status_ is still empty, and that is what the caller
  // gets.
  WaitUntil([&] { return status_.has_value(); }, timeout);
  return status_;
}

std::string Program::Row(int row) const {
  if (row < 0 || row >= rows_) return "";
  return testsupport::RowText(screen_, row, cols_);
}

std::vector<std::string> Program::Rows() const {
  std::vector<std::string> out;
  for (int r = 0; r < rows_; ++r) out.push_back(Row(r));
  return out;
}

std::string Program::ScreenText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    if (r) out += '\n';
    out += Row(r);
  }
  return out;
}

// Searches row by row, so text that wraps onto a second row is not found.
bool Program::Contains(std::string_view text) const {
  for (int r = 0; r < rows_; ++r)
    if (Row(r).find(text) != std::string::npos) return true;
  return false;
}

Cell Program::CellAt(int row, int col) const {
  Cell c;
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return c;
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  c.Text = testsupport::CellText(cell);
  c.Bold = cell.attrs.bold;
  c.Underline = cell.attrs.underline != 0;
  auto colours = testsupport::ColoursOf(screen_, cell);
  c.Fg = colours.Fg;
  c.Bg = colours.Bg;
  return c;
}

}  // namespace e2e
