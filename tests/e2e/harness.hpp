#pragma once
// Runs a real program in a pseudo-terminal and reads its screen the way a user would see it,
// through libvterm (alternate screen enabled, 24-bit colours resolved to RGB). Tests drive it
// with key names and mouse events and wait, with a time limit, for text to appear.
//
//   e2e::Options opts;
//   opts.Argv = {binary, "examples/demo"};
//   opts.Cols = 110;
//   opts.Rows = 34;
//   auto p = e2e::Program::Start(opts);
//   ASSERT_TRUE(p) << p.error().Message();
//   ASSERT_TRUE((*p)->WaitForText("Open project"));
//   (*p)->Key("2");
//   (*p)->Click(12, 0);
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "text/style.hpp"

namespace e2e {

using namespace std::chrono_literals;

struct Options {
  std::vector<std::string> Argv;  // Argv[0] is looked up on PATH when it has no slash
  int Cols = 80;
  int Rows = 24;
  // Added to (or replacing in) the inherited environment; TERM is xterm-256color unless set here.
  std::vector<std::pair<std::string, std::string>> Env;
  std::string Dir;  // working folder; empty keeps the current one
};

struct Cell {
  std::string Text;  // the glyph ("" for an empty cell)
  std::optional<text::RGB> Fg;  // absent: the terminal's default colour
  std::optional<text::RGB> Bg;
  bool Bold = false;
  bool Underline = false;
};

// The bytes a terminal sends for a key name ("enter", "esc", "tab", "shift+tab", "backspace",
// "alt+backspace", "up", "pgdown", "home", "delete", "ctrl+c", "alt+x", "f1", "space", or text).
std::string KeyBytes(std::string_view name);

class Program {
 public:
  static base::Result<std::unique_ptr<Program>> Start(const Options& opts);
  // Kills the program if it still runs.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Input, as the terminal would send it.
  void Send(std::string_view bytes);
  void Key(std::string_view name) { Send(KeyBytes(name)); }
  void Type(std::string_view text) { Send(text); }
  // Mouse reports in SGR encoding; x and y count from 0.
  void Click(int x, int y, int button = 0);  // press and release
  void Press(int x, int y, int button = 0);
  void Release(int x, int y, int button = 0);
  void Drag(int x, int y, int button = 0);  // motion with the button held
  void Wheel(int x, int y, bool up);

  // Changes the terminal size (the program gets SIGWINCH).
  void Resize(int cols, int rows);

  // Reads output for `d` (less when the program ends).
  void Pump(std::chrono::milliseconds d);
  // Reads output until `pred` holds or the time is up; returns whether it held. When it held, the
  // rest of the frame that made it true is read too (what follows without a pause).
  bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 15s);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 15s);
  // Reads output until the program ends; its exit status, or 128 + signal number, or nothing
  // when it still runs after `timeout`.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = 15s);

  // The screen: one row (wide glyphs once, trailing blanks kept), all rows, or all joined with "\n".
  std::string Row(int row) const;
  std::vector<std::string> Rows() const;
  std::string ScreenText() const;
  bool Contains(std::string_view text) const;
  Cell CellAt(int row, int col) const;
  int Cols() const { return cols_; }
  int RowCount() const { return rows_; }

  // Terminal modes as the program left them.
  bool AltScreen() const { return altScreen_; }
  bool MouseReporting() const { return mouse_ != 0; }
  bool CursorVisible() const { return cursorVisible_; }

  // Every byte the program has written, and their number.
  const std::string& Output() const { return output_; }
  size_t BytesRead() const { return output_.size(); }
  pid_t Pid() const { return pid_; }
  bool Running() const { return !status_.has_value(); }

 private:
  Program() = default;
  bool readOnce(int timeoutMs);
  void settle();
  void reap(bool block);
  static int onTermProp(VTermProp prop, VTermValue* val, void* user);
  static void onOutput(const char* s, size_t len, void* user);

  pid_t pid_ = -1;
  int master_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int cols_ = 0, rows_ = 0;
  bool altScreen_ = false;
  int mouse_ = 0;
  bool cursorVisible_ = true;
  std::string output_;
  std::string replies_;  // libvterm's answers not yet sent
  std::optional<int> status_;
};

}  // namespace e2e
