#pragma once
// Ownership of the user's terminal: raw mode (so ctrl+c is a key), the alternate screen, a hidden
// cursor, mouse reporting (button-event mode with SGR coordinates) and bracketed paste. All of it
// is undone when the Terminal goes away, and also when the process is ended by SIGTERM, SIGHUP,
// SIGINT or SIGQUIT or dies of a crash signal (the signal then takes its usual course).
#include <cstddef>
#include <memory>
#include <string_view>

#include "base/error.hpp"
#include "term/events.hpp"

namespace term {

// What is written to enter and to leave the program's screen.
// Autowrap is off while the program draws: a row that reaches the last column never moves the
// cursor on, so nothing scrolls whatever the terminal's size.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?1002h\x1b[?1006h\x1b[?2004h";
// The alternate screen is cleared before it is left: a terminal that reflows it on a resize, or
// keeps no separate one, must not show the program's last frame on the shell's screen.
inline constexpr std::string_view kLeaveScreen =
    "\x1b[0m\x1b[H\x1b[2J\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?25h\x1b[?7h\x1b[?1049l";
// Clears the whole screen, so nothing of a frame drawn for another size stays.
inline constexpr std::string_view kClearScreen = "\x1b[0m\x1b[H\x1b[2J";

class Terminal {
 public:
  // Takes over the terminal on `in` (keys) and `out` (screen); fails when either is not a
  // terminal or another Terminal is open.
  static base::Result<std::unique_ptr<Terminal>> Open(int in, int out);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Gives the terminal back as it was found; later calls do nothing.
  void Restore();
  // Job control (ctrl+z): gives the terminal back, stops the process as the shell expects, and
  // takes the terminal over again when the shell continues it (fg).
  base::Status Suspend();
  // The current size; 80 × 24 when the terminal cannot tell.
  SizeMsg Size() const;
  base::Status Write(std::string_view bytes);
  int In() const { return in_; }
  int Out() const { return out_; }

 private:
  Terminal(int in, int out) : in_(in), out_(out) {}
  int in_;
  int out_;
};

}  // namespace term
