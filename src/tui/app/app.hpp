#pragma once
// The program's entry points for the event loop (Init, Update, View), the routing of messages,
// keys and mouse events to the views, tab switching, and the frame every screen shares: tab bar,
// main panel and bottom bar.
#include <optional>
#include <string>
#include <string_view>

#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "tui/app/views.hpp"

namespace tui {

// The spinner's first tick; it then ticks for the whole run.
Cmd Init(Model& m);
// Routes one message, then gives the selected item's footprint a chance to be fetched.
Cmd Update(Model& m, const Msg& msg);
// The whole screen.
text::Block View(const Model& m);

Cmd route(Model& m, const Msg& msg);
Cmd routeKey(Model& m, const term::KeyMsg& key);
Cmd routeMouse(Model& m, const mouseEvent& ev);

// The four tabs in order, with the mode each opens.
struct tabDef {
  std::string_view label;
  Mode mode;
};
inline constexpr tabDef tabs[] = {
    {"Load", modeLoad}, {"Components", modeTable}, {"Parts", modeParts}, {"Export", modeCheck}};
// The mode of the tab a mode belongs to.
Mode tabOf(Mode mode);

Cmd gotoTab(Model& m, Mode target);
Cmd cycleTab(Model& m, int step);
struct tabKeyResult {
  Cmd cmd;
  bool handled = false;
};
// "1"…"4", "[", "]" switch tabs; "5" is swallowed; other keys are not tab keys.
tabKeyResult tabSwitchKey(Model& m, std::string_view key);

// The frame.
text::Block screen(const Model& m);
struct titledBody {
  std::string title;
  text::Block body;
};
titledBody titleBody(const Model& m);
text::Line tabBar(const Model& m);
int tabStart(const Model& m);
std::optional<Mode> tabAtX(const Model& m, int x);
text::Line warnBadge(int n);
text::Line bottomBar(const Model& m);
text::Line infoStats(const Model& m);
text::Line readinessBar(double fraction);
text::Line nextStep(const Model& m);
// Key hints for the current mode and state, as many as fit in `width` (always the first).
text::Line helpLine(const Model& m, int width);
// The help popup for the current view, at most w × h cells.
text::Block helpOverlay(const Model& m, int w, int h);

}  // namespace tui
