/*
 * Writes a csv design's codes to a second csv and takes the written choices over as the saved
 * state. The write runs as a task on copies of the model's data; its bomSavedMsg carries the
 * target path, an error or the choices written, and the update compares that path with the open
 * design's before it keeps them.
 */
#include "tui/components/bomsave.hpp"

#include <filesystem>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "export/pack.hpp"
#include "kicad/write.hpp"
#include "term/cmd.hpp"
#include "tui/components/save.hpp"

namespace tui {

std::string bomWithCodesPath(const std::string& bomPath) {
  std::string name = base::BaseName(bomPath);
  // Only the last extension goes: "amp.v2.csv" gives "amp.v2-with-codes.csv". A name whose only
  // dot comes first, such as ".csv", stays whole.
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return base::JoinPath(base::DirName(bomPath), name + "-with-codes.csv");
}

Cmd saveBOMCmd(const Model& m) {
  if (m.fromBoard() || m.bomPath.empty()) return {};
  std::vector<itemChoice> saved;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) saved.push_back(choiceOf(m, i));
  // The items and choices are copied now, so an edit made during the write changes neither the
  // file nor what is reported as saved.
  return term::Task<Msg>([path = bomWithCodesPath(m.bomPath), original = m.bomPath, items = m.items, saved]() -> Msg {
    // A link by that name to the original must not get the original replaced.
    std::error_code ec;
    // With an error code this gives false instead of throwing when the target does not exist yet,
    // so a first save goes ahead.
    if (std::filesystem::equivalent(path, original, ec))
      return bomSavedMsg{path, base::Errorf("%s is the original bom; nothing written", base::BaseName(path)), {}};
    if (auto st = kicad::WriteFileAtomic(path, exporter::BOMText(items)); !st) return bomSavedMsg{path, st.error(), {}};
    return bomSavedMsg{path, std::nullopt, saved};
  });
}

Cmd updateBOMSaved(Model& m, const bomSavedMsg& msg) {
  if (msg.err) {
    m.err = "write failed: " + msg.err->Message();
    return {};
  }
  // The choices written are kept, unless another design was opened meanwhile.
  if (!m.fromBoard() && bomWithCodesPath(m.bomPath) == msg.path && msg.saved.size() == m.items.size())
    for (size_t i = 0; i < msg.saved.size(); ++i) m.onBoard[i].code = msg.saved[i].code;
  m.flash = base::Sprintf("✓ wrote the bom with its codes to %s", base::BaseName(msg.path));
  return {};
}

}  // namespace tui
