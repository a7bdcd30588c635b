// Rotation overrides and the write-back of the table's choices into the board.
#include "tui/save.hpp"

#include "base/format.hpp"
#include "base/paths.hpp"
#include "tui/views.hpp"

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
  // An item without an override starts at an explicit 0°, which is still an override and not the
  // automatic rotation. 180 goes to 270, and 270 is not in the list, so it wraps to 0; so does an
  // odd angle such as 45.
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

saveMaps saveMapsOf(const Model& m) {
  saveMaps maps;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const kicad::Item& it = m.items[i];
    // Codes are collected before the DNP check below, so an unfitted item keeps its code in the
    // save while its exclusion and rotation stay out of the maps.
    if (!it.LCSC.empty())
      for (const std::string& d : it.Designators) maps.codes[d] = it.LCSC;
    if (it.DNP) continue;
    for (const std::string& d : it.Designators) {
      maps.exclusions[d] = m.isExcluded(i);
      // An item on auto rotation still gets an entry, holding nullopt, which sets it apart from a
      // DNP item, whose designators are absent.
      maps.rotations[d] = it.HasRotOverride ? std::optional<int>(it.RotOverride) : std::nullopt;
    }
  }
  return maps;
}

Cmd saveCmd(const Model& m) {
  if (!m.fromBoard()) return {};
  std::string path = m.pcbPath;
  // The task captures only these copies, never the model, so edits made after this point are not
  // in this save.
  saveMaps maps = saveMapsOf(m);
  return term::Task<Msg>([path, maps = std::move(maps)]() -> Msg {
    auto res = kicad::WriteBack(path, maps.codes, maps.exclusions, maps.rotations);
    if (!res) return savedMsg{path, {}, res.error()};
    return savedMsg{path, *res, std::nullopt};
  });
}

Cmd updateSaved(Model& m, const savedMsg& msg) {
  if (msg.err) {
    m.err = "write failed: " + msg.err->Message();
    return {};
  }
  const kicad::WriteResult& r = msg.res;
  std::string file = base::BaseName(msg.path);
  // A result equal to a default one means that no change was counted.
  if (r == kicad::WriteResult{}) {
    m.flash = "✓ " + file + " already up to date";
    return {};
  }
  m.flash = base::Sprintf("✓ saved %s — %d code, %d exclude, %d rotation changes", file,
                          r.CodesUpdated + r.CodesInserted, r.Excluded + r.Included, r.RotSet + r.RotCleared);
  return {};
}

}  // namespace tui
