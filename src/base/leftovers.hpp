#pragma once
// Temporary files and folders that a killed run leaves behind. Their names carry the id of the
// process that made them ("<prefix><pid>-XXXXXX<suffix>"), so a later run can tell those whose
// owner is gone from those of a run still going (another instance saving at the same moment).
#include <string>
#include <string_view>

namespace base {

// The system's folder for temporary files: $TMPDIR, else /tmp.
std::string TempDir();

// A mkstemp/mkdtemp pattern for a name owned by this process: prefix, process id, "-XXXXXX", suffix.
std::string OwnedPattern(std::string_view dir, std::string_view prefix, std::string_view suffix = {});

// Removes from `dir` every file or folder named by OwnedPattern with `prefix` and `suffix` whose
// process no longer runs, and the temporary copies a library makes beside such a file as it
// replaces it (the name, a dot and six characters: libzip's). Entries of live processes, of other
// users' processes and names of any other form are left alone; failures are ignored (a leftover
// stays until the next try).
void RemoveLeftovers(const std::string& dir, std::string_view prefix, std::string_view suffix = {});

// Makes a rename inside `dir` durable: the folder's own entry list is flushed to disk.
void SyncFolder(const std::string& dir);

}  // namespace base
