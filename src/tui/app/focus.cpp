/*
 * Resets focus and pane state in the Model, leaving its mode alone.
 */
#include "tui/app/focus.hpp"

namespace tui {

void blurTabFields(Model& m) {
  m.load.field.Blur();
  m.parts.field.Blur();
  m.cat.open = false;
  m.cat.field.Blur();
  m.check.pane = paneIssues;
  m.check.out.Blur();
}

}  // namespace tui
