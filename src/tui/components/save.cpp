// Rotation overrides and the write-back of the table's choices into the board.
#include "tui/components/save.hpp"

#include "base/format.hpp"
#include "base/paths.hpp"
#include "tui/app/views.hpp"

namespace tui {

namespace {

kicad::Item* selectedItem(Model& m) {
  int i = m.sel();
  if (i < 0 || i >= static_cast<int>(m.items.size())) return nullptr;
  return &m.items[i];
}

}  // namespace

void cycleRotOverride(Model& m) {
  kicad::Item* it = selectedItem(m);
  if (!it) return;
  int next = 0;
  if (it->HasRotOverride && (it->RotOverride == 0 || it->RotOverride == 90 || it->RotOverride == 180))
    next = it->RotOverride + 90;
  it->HasRotOverride = true;
  it->RotOverride = next;
  m.flash = base::Sprintf("%s CPL rotation → +%d° (o cycles · O resets · w saves)", it->ID(), next);
}

void resetRotOverride(Model& m) {
  kicad::Item* it = selectedItem(m);
  if (!it) return;
  if (!it->HasRotOverride) {
    m.flash = base::Sprintf("%s already on auto rotation", it->ID());
    return;
  }
  it->HasRotOverride = false;
  it->RotOverride = 0;
  m.flash = base::Sprintf("%s rotation reset to auto (save with w)", it->ID());
}

itemChoice choiceOf(const Model& m, int i) {
  const kicad::Item& it = m.items[i];
  return {it.LCSC, m.isExcluded(i), it.HasRotOverride ? std::optional<int>(it.RotOverride) : std::nullopt};
}

itemChoice boardChoice(const Model& m, int i) {
  return i < static_cast<int>(m.onBoard.size()) ? m.onBoard[i] : itemChoice{};
}

namespace {
std::vector<itemChoice> choicesOf(const Model& m) {
  std::vector<itemChoice> out;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) out.push_back(choiceOf(m, i));
  return out;
}
}  // namespace

void markSaved(Model& m) { m.onBoard = choicesOf(m); }

int unsavedItems(const Model& m) {
  if (!m.fromBoard()) return 0;
  int n = 0;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    itemChoice now = choiceOf(m, i), was = boardChoice(m, i);
    // Do-not-populate items keep the board's exclusion and override whatever the table says.
    if (m.items[i].DNP) now.excluded = was.excluded, now.rot = was.rot;
    if (now != was) ++n;
  }
  return n;
}

saveMaps saveMapsOf(const Model& m) {
  saveMaps maps;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const kicad::Item& it = m.items[i];
    if (!it.LCSC.empty())
      for (const kicad::FootprintKey& f : it.Members) maps.codes[f] = it.LCSC;
    if (it.DNP) continue;
    itemChoice now = choiceOf(m, i), was = boardChoice(m, i);
    for (const kicad::FootprintKey& f : it.Members) {
      if (now.excluded != was.excluded) maps.exclusions[f] = now.excluded;
      if (now.rot != was.rot) maps.rotations[f] = now.rot;
    }
  }
  return maps;
}

Cmd saveCmd(const Model& m) {
  if (!m.fromBoard()) return {};
  std::string path = m.pcbPath;
  saveMaps maps = saveMapsOf(m);
  return term::Task<Msg>([path, maps = std::move(maps), saved = choicesOf(m)]() -> Msg {
    auto res = kicad::WriteBack(path, maps.codes, maps.exclusions, maps.rotations);
    if (!res) return savedMsg{path, {}, res.error(), {}};
    return savedMsg{path, *res, std::nullopt, saved};
  });
}

Cmd updateSaved(Model& m, const savedMsg& msg) {
  if (msg.err) {
    m.err = "write failed: " + msg.err->Message();
    return {};
  }
  m.err.clear();
  // The board now holds what the save found, unless another design was opened meanwhile.
  if (msg.path == m.pcbPath && msg.saved.size() == m.items.size()) m.onBoard = msg.saved;
  const kicad::WriteResult& r = msg.res;
  std::string file = base::BaseName(msg.path);
  if (r == kicad::WriteResult{}) {
    m.flash = "✓ " + file + " already up to date";
    return {};
  }
  m.flash = base::Sprintf("✓ saved %s — %d code, %d exclude, %d rotation changes", file,
                          r.CodesUpdated + r.CodesInserted, r.Excluded + r.Included, r.RotSet + r.RotCleared);
  return {};
}

}  // namespace tui
