// Rotation overrides and the write-back of the table's choices into the board.
#include "tui/components/save.hpp"

#include <set>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "tui/app/views.hpp"
#include "tui/load/load.hpp"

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

void toggleHideBare(Model& m) {
  if (m.bareOnBoard == 0 || !m.fromBoard()) return;
  m.hideBare = !m.hideBare;
  m.flash = m.hideBare ? base::Sprintf("%d visible codes will be written as hidden fields (w saves · H again keeps them)",
                                       m.bareOnBoard)
                       : "the visible codes stay as they are";
}

itemChoice choiceOf(const Model& m, int i) {
  const kicad::Item& it = m.items[i];
  return {it.LCSC, m.isExcluded(i), it.HasRotOverride ? std::optional<int>(it.RotOverride) : std::nullopt,
          it.PartOffset};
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
  if (m.sourcePath().empty()) return 0;
  int n = 0;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    itemChoice now = choiceOf(m, i), was = boardChoice(m, i);
    // A csv keeps only the codes.
    if (!m.fromBoard() && now.code != was.code) ++n;
    if (!m.fromBoard()) continue;
    // Do-not-populate items keep the board's exclusion and override whatever the table says.
    if (m.items[i].DNP) now.excluded = was.excluded, now.rot = was.rot, now.offset = was.offset;
    if (now != was) ++n;
  }
  return n;
}

saveMaps saveMapsOf(const Model& m) {
  // A code goes only where the footprint held another when the board was read (or last saved):
  // writing back one it already had would undo whatever another program put there meanwhile.
  std::map<kicad::FootprintKey, std::string_view> held;
  for (const kicad::FootprintFacts& f : m.boardFootprints) held.emplace(f.Key, f.LCSC);
  saveMaps maps;
  maps.hideBare = m.hideBare;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const kicad::Item& it = m.items[i];
    itemChoice now = choiceOf(m, i), was = boardChoice(m, i);
    // Only a code the user chose (or cleared) is written: a line item read with a code on some of
    // its footprints and none on others keeps its footprints as they are until its part is chosen.
    if (now.code != was.code)
      for (const kicad::FootprintKey& f : it.Members)
        if (auto h = held.find(f); h == held.end() || h->second != it.LCSC) maps.codes[f] = it.LCSC;
    if (it.DNP) continue;
    for (const kicad::FootprintKey& f : it.Members) {
      if (now.excluded != was.excluded) maps.exclusions[f] = now.excluded;
      if (now.rot != was.rot) maps.rotations[f] = now.rot;
      if (now.offset != was.offset) maps.offsets[f] = now.offset;
    }
  }
  return maps;
}

namespace {

std::set<kicad::FootprintKey> chosenKeys(const saveMaps& maps) {
  std::set<kicad::FootprintKey> keys;
  for (const auto& e : maps.codes) keys.insert(e.first);
  for (const auto& e : maps.exclusions) keys.insert(e.first);
  for (const auto& e : maps.rotations) keys.insert(e.first);
  for (const auto& e : maps.offsets) keys.insert(e.first);
  return keys;
}

// The write-back onto the board `expected` describes; `reload` when that is no longer the board
// the table was read from.
Msg writeBoard(const std::string& path, const saveMaps& maps, const kicad::FileStamp& expected,
               std::vector<itemChoice> saved, bool reload) {
  auto res =
      kicad::WriteBack(path, maps.codes, maps.exclusions, maps.rotations, expected, maps.offsets, maps.hideBare);
  if (!res) return savedMsg{path, {}, res.error(), {}, {}, false};
  return savedMsg{path, *res, std::nullopt, std::move(saved), maps.codes, reload};
}

}  // namespace

Cmd saveCmd(const Model& m) {
  if (!m.fromBoard()) return {};
  return term::Task<Msg>([path = m.pcbPath, maps = saveMapsOf(m), saved = choicesOf(m), loaded = m.boardStamp,
                          facts = m.boardFootprints]() -> Msg {
    auto text = base::ReadFile(path);
    if (!text) return savedMsg{path, {}, text.error(), {}, {}, false};
    kicad::FileStamp now = kicad::StampOf(path, *text);
    if (loaded.Size < 0 || now.Hash == loaded.Hash) return writeBoard(path, maps, now, saved, false);
    // Someone else wrote the board since it was read here. Choices go to their footprints by
    // identity whatever happened; what moved under them is shown before anything is written.
    auto project = kicad::LoadProject(path);
    if (!project) return savedMsg{path, {}, project.error(), {}, {}, false};
    std::vector<kicad::Drift> drift = kicad::DriftOf(facts, *project, chosenKeys(maps), maps.codes);
    if (!drift.empty()) return saveReviewMsg{path, std::move(drift), project->Stamp};
    return writeBoard(path, maps, project->Stamp, saved, true);
  });
}

Cmd writeReviewedCmd(const Model& m) {
  return term::Task<Msg>([path = m.pcbPath, maps = saveMapsOf(m), saved = choicesOf(m), stamp = m.saveReview.stamp]() -> Msg {
    return writeBoard(path, maps, stamp, saved, true);
  });
}

Cmd updateSaved(Model& m, const savedMsg& msg) {
  m.watch.saving = false;
  if (msg.err) {
    m.err = "write failed: " + msg.err->Message();
    if (msg.err->Message() == kicad::kChangedMeanwhile) m.err += " — press w again to see what moved";
    return {};
  }
  m.err.clear();
  const kicad::WriteResult& r = msg.res;
  std::string file = base::BaseName(msg.path);
  // Unless another design was opened meanwhile, the board now holds what the save found.
  if (msg.path == m.pcbPath) {
    m.boardStamp = m.watch.seen = r.Board;
    m.watch.changed = false;
    if (msg.reload) {
      // The table was read from a board that is no longer there; read the one just saved.
      m.flash = base::Sprintf("✓ saved %s onto the board as changed on disk — reading it again", file);
      m.loading = true;
      m.status = "Reading KiCad project…";
      return loadProjectCmd(m.pcbPath, "");
    }
    if (msg.saved.size() == m.items.size()) m.onBoard = msg.saved;
    if (r.Hidden > 0) m.bareOnBoard = 0, m.hideBare = false;
    for (kicad::FootprintFacts& f : m.boardFootprints)
      if (auto c = msg.codes.find(f.Key); c != msg.codes.end()) f.LCSC = c->second;
  }
  if (r == kicad::WriteResult{}) {
    m.flash = "✓ " + file + " already up to date";
    return {};
  }
  m.flash = base::Sprintf("✓ saved %s — %d code, %d exclude, %d rotation changes", file,
                          r.CodesUpdated + r.CodesInserted, r.Excluded + r.Included, r.RotSet + r.RotCleared);
  if (r.CodesCleared > 0) m.flash += base::Sprintf(", %d codes removed", r.CodesCleared);
  if (int moved = r.OffsetSet + r.OffsetCleared; moved > 0) m.flash += base::Sprintf(", %d centre changes", moved);
  if (r.Hidden > 0) m.flash += base::Sprintf(", %d codes hidden", r.Hidden);
  return {};
}

}  // namespace tui
