#pragma once
// Noticing that the open board changed on disk, without reading the disk over and over: the
// kernel says when a file in the board's folder was written or replaced, and only then is the
// board compared with what was last seen.
#include <string>

#include "kicad/stamp.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// A task that waits (a minute at most) for the board at `path` to differ from `seen`, and answers
// with a boardWatchMsg numbered `gen`.
Cmd watchBoardCmd(const std::string& path, int gen, const kicad::FileStamp& seen);

}  // namespace tui
