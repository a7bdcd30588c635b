/*
 * Holds back a step that would drop unsaved choices: the first press stores it in m.pending and
 * asks, and a repeat of that step or a confirmed "y" goes ahead.
 */
#include "tui/components/leave.hpp"

#include "base/format.hpp"
#include "term/cmd.hpp"
#include "tui/components/save.hpp"
#include "tui/load/load.hpp"

namespace tui {

bool mayLeave(Model& m, leaveStep step, std::string_view key) {
  // A different pending step is no answer: the check below runs afresh, and a new question
  // replaces the old one.
  if (m.pending == step) {
    m.pending = leaveNone;
    return true;
  }
  int n = unsavedItems(m);
  if (n == 0 && !m.hideBare) return true;
  m.pending = step;
  // The question must be seen: an older failure would hide it.
  m.err.clear();
  std::string what = n == 0   ? std::string("hiding the visible codes")
                     : n == 1 ? std::string("1 line item")
                              : base::Sprintf("%d line items", n);
  m.flash = base::Sprintf("%s unsaved — w %s · %s again or y %s without saving", what,
                          m.fromBoard() ? "saves them" : "writes the bom with codes beside the csv", key,
                          step == leaveQuit ? "quits" : "loads");
  return false;
}

Cmd confirmLeave(Model& m, leaveStep step) {
  m.pending = step;
  if (step == leaveQuit) {
    m.pending = leaveNone;
    return term::Quit<Msg>();
  }
  return startLoad(m);
}

}  // namespace tui
