#pragma once
// What the terminal delivers to the application: key presses, mouse events, size changes and
// pasted text, plus the message a task becomes when it fails with an exception.
#include <string>
#include <variant>

namespace term {

// A key press by name: the typed text when the key has printable text other than a single blank
// ("a", "A", "é", "?"), otherwise the modifier names and the key name joined with "+" in the
// order alt, ctrl, shift ("ctrl+c", "alt+backspace", "shift+tab", "ctrl+up", "alt+x", "enter",
// "esc", "space", "pgup", "pgdown", "home", "end", "delete", "insert", "f1", "ctrl+@").
struct KeyMsg {
  std::string Name;
  // The text the key types ("a", " " for space), empty for keys that type nothing
  // (a key with ctrl or alt types nothing).
  std::string Text;
  bool operator==(const KeyMsg&) const = default;
};

enum class MouseButton { None, Left, Middle, Right, WheelUp, WheelDown };
enum class MouseAction { Press, Release, Motion };

// Column X and row Y count from 0 at the top-left cell. A wheel turn is a Press of WheelUp or
// WheelDown; Motion arrives while a button is held; a Release from an old-style (X10) terminal
// does not say which button (None).
struct MouseMsg {
  int X = 0;
  int Y = 0;
  MouseButton Button = MouseButton::None;
  MouseAction Action = MouseAction::Press;
  bool Alt = false;
  bool Ctrl = false;
  bool Shift = false;
  bool IsWheel() const { return Button == MouseButton::WheelUp || Button == MouseButton::WheelDown; }
  bool operator==(const MouseMsg&) const = default;
};

// The terminal's size in cells; sent once at start and after every change.
struct SizeMsg {
  int Width = 0;
  int Height = 0;
  bool operator==(const SizeMsg&) const = default;
};

// Text pasted while bracketed paste is on. Applications that cannot take a PasteMsg never see it.
struct PasteMsg {
  std::string Text;
  bool operator==(const PasteMsg&) const = default;
};

// A task that ended with an exception instead of a message; the program carries on.
struct TaskErrorMsg {
  std::string Message;
  bool operator==(const TaskErrorMsg&) const = default;
};

using Event = std::variant<KeyMsg, MouseMsg, SizeMsg, PasteMsg>;

}  // namespace term
