#pragma once
// The keys each view offers in its present state. The bottom bar's hints and the help overlay are
// both drawn from this one table, and the tests press every key in it, so a hint cannot promise
// what a handler does not do.
#include <string>
#include <vector>

#include "tui/app/model.hpp"

namespace tui {

struct keyUse {
  std::string cap;                 // how the keys are written: "↑↓", "enter", "t/b/i"
  std::vector<std::string> names;  // the key names the handler answers to; empty for typing
  std::string does;                // what they do, in a few words
  bool hinted = true;              // shown in the bottom bar; the help shows every entry
};

// The keys of the current view and state, hinted ones first in the order the bar shows them.
std::vector<keyUse> keysFor(const Model& m);
// A text field or a typed filter has the keys, so "?" types itself and only F1 opens the help.
bool typingFocused(const Model& m);

}  // namespace tui
