#pragma once
// The Load tab: a path field with a short listing of the folder it points into, completion,
// browsing, and the task that reads the chosen design.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

enum entryKind : int { entryOther = 0, entryBoard = 1, entryBOM = 2 };

struct fsEntry {
  std::string name;
  bool isDir = false;
  entryKind kind = entryOther;
};

struct dirListing {
  std::string folder;  // the folder that was listed (or the typed text when it could not be expanded)
  std::string prefix;  // the name prefix typed after it
  std::vector<fsEntry> entries;
};

// Entries shown under the path field, and how many completion looks at.
inline constexpr int listingLimit = 9;
inline constexpr int completionLimit = 500;

// The folder the typed path points into, the prefix after it, and at most `limit` matching entries:
// folders first, then boards, BOM files and the rest, each group by lowered name.
dirListing listDir(std::string_view path, int limit);
// The longest common prefix of the names, compared without regard to case, in the first one's case.
std::string commonPrefix(const std::vector<fsEntry>& entries);

struct completion {
  std::string path;
  bool completed = false;
};
// The typed path completed as far as the matching entries agree. `keep`, when given, decides
// which non-folder entries may take part.
completion complete(std::string_view path, const std::function<bool(const fsEntry&)>& keep = {});

text::Block renderListing(std::string_view path, int cursor);

// Opens a listing entry: a folder is entered, anything else is loaded.
Cmd openLoadEntry(Model& m, const fsEntry& entry);
// Reads the design named in the path field, off the event thread.
Cmd startLoad(Model& m);
Cmd loadProjectCmd(const std::string& path, const std::string& cplPath);

}  // namespace tui
