#pragma once
// Quitting or opening another design while the table holds choices the board does not: the first
// press asks, naming "w" as the way to keep them; the same key again, or "y", goes ahead.
#include <string_view>

#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// True when `step`, asked for with `key`, may go ahead now: nothing is unsaved, or the user
// already answered the question. Otherwise the question is put on the bottom bar.
bool mayLeave(Model& m, leaveStep step, std::string_view key);

// The step the user confirmed with "y": quitting, or the load the Load tab asked about.
Cmd confirmLeave(Model& m, leaveStep step);

}  // namespace tui
