/*
 * Derives the default export path, the wording of the diff filter and an order file's short name.
 */
#include "tui/app/states.hpp"

#include "base/paths.hpp"

namespace tui {

void checkState::setDefault(const std::string& path) {
  if (!out.runes.empty() || path.empty()) return;
  std::string file = base::BaseName(path);
  // Only the last extension is cut: amp.v2.kicad_pcb gives amp.v2-order.zip.
  if (size_t dot = file.rfind('.'); dot != std::string::npos) file.erase(dot);
  out.SetValue(base::JoinPath(base::DirName(path), file + "-order.zip"));
}

std::string String(diffShow s) {
  switch (s) {
    case showDiffering:
      return "differences";
    case showSerious:
      return "serious only";
    // Takes showEvery and any value outside the enum.
    default:
      return "every part";
  }
}

std::string orderFile::Name() const { return base::BaseName(Path); }

}  // namespace tui
