// The Load tab: typing, completing and browsing to a design, and filling the model once it is read.
#include "tui/load/load.hpp"

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "kicad/write.hpp"
#include "base/strings.hpp"
#include "kicad/bom.hpp"
#include "tui/app/app.hpp"
#include "tui/app/views.hpp"
#include "tui/components/boardwatch.hpp"
#include "tui/components/leave.hpp"
#include "tui/components/save.hpp"
#include "tui/components/table.hpp"
#include "tui/components/undo.hpp"
#include "tui/load/logo.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// The kind comes from the name alone, compared in lower case, so "Main.KICAD_PCB" is a board too.
// A .kicad_pro project file counts as a board, and the BOM test is reached only for names that are
// neither.
entryKind kindOf(std::string_view name) {
  std::string lower = base::ToLower(name);
  if (lower.ends_with(".kicad_pcb") || lower.ends_with(".kicad_pro")) return entryBoard;
  if (kicad::IsBOMFile(name)) return entryBOM;
  return entryOther;
}

// Folders first, then boards, BOM files and the rest.
int rankOf(const fsEntry& e) {
  // A folder ranks first whatever its name says: a directory called "old.kicad_pcb" has the board
  // kind but still gets rank 0.
  if (e.isDir) return 0;
  switch (e.kind) {
    case entryBoard:
      return 1;
    case entryBOM:
      return 2;
    default:
      return 3;
  }
}

// Returns the names in `folder` that start with `prefix`, ignoring case and in the order the file
// system gives them; sorting and cutting to a limit are left to listDir(). A folder that can't be
// opened gives an empty list, not an error.
std::vector<fsEntry> readFolder(const std::string& folder, const std::string& prefix) {
  namespace fs = std::filesystem;
  std::vector<fsEntry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  std::string lowPrefix = base::ToLower(prefix);
  // Hidden names appear only once the typed prefix itself begins with a dot.
  bool showHidden = prefix.starts_with(".");
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.starts_with(".") && !showHidden) continue;
    if (!base::ToLower(name).starts_with(lowPrefix)) continue;
    // A separate error code, so an entry whose type can't be read is listed as a non-folder and
    // does not end the loop.
    std::error_code dirErr;
    out.push_back(fsEntry{name, it->is_directory(dirErr), kindOf(name)});
  }
  return out;
}

// Tells "boards/", which lists the folder itself, from "boards", which lists its parent with
// "boards" as the prefix.
bool endsWithSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '/' || path.back() == std::filesystem::path::preferred_separator);
}

// The picked row is drawn in one style from end to end. Other rows start with two blanks where the
// picked one has "▶ ", so the markers stay in one column.
text::Line entryLine(const fsEntry& e, bool picked) {
  std::string marker;
  text::Style style;
  if (e.isDir) {
    marker = "▪ ", style = boldStyle;
  } else if (e.kind == entryBoard) {
    marker = "◆ ", style = accentStyle;
  } else if (e.kind == entryBOM) {
    marker = "▤ ", style = okStyle;
  } else {
    marker = "· ", style = faintStyle;
  }
  std::string name = e.name + (e.isDir ? "/" : "");
  if (picked) return text::Line("▶ " + marker + name, selectedRowStyle);
  text::Line line("  ");
  line.Append(marker + name, style);
  return line;
}

}  // namespace

// Reads the folder afresh on each call and keeps nothing between calls. The view, the key handler
// and the opener each call it with the same limit, which is what lets a cursor index stand for the
// same row in all three while the folder is unchanged.
dirListing listDir(std::string_view path, int limit) {
  dirListing out;
  std::string_view typed = base::TrimSpace(path);
  if (typed.empty()) {
    out.folder = ".";
  } else {
    // A path that can't be expanded is handed back as typed with no entries, so the view still has
    // a folder to show above "(no matches)".
    auto expanded = base::ExpandPath(path);
    if (!expanded) {
      out.folder = std::string(path);
      return out;
    }
    if (endsWithSeparator(typed)) {
      out.folder = *expanded;
    } else {
      out.folder = base::DirName(*expanded);
      out.prefix = base::BaseName(*expanded);
    }
  }
  out.entries = readFolder(out.folder, out.prefix);
  // Names that compare equal without case, such as "A.csv" and "a.csv", keep the order they were
  // read in because the sort is stable.
  std::stable_sort(out.entries.begin(), out.entries.end(), [](const fsEntry& a, const fsEntry& b) {
    int ra = rankOf(a), rb = rankOf(b);
    if (ra != rb) return ra < rb;
    return base::LessFold(a.name, b.name);
  });
  // Cut only after sorting, so the entries dropped are the last in rank. The max() keeps a
  // negative limit from turning into a huge unsigned size.
  if (static_cast<int>(out.entries.size()) > limit) out.entries.resize(std::max(limit, 0));
  return out;
}

// Starts from the whole first name and shortens it from the end until each other name begins with
// it. "Board_v1" and "board_v2" give "Board_v"; names that differ from the first character give an
// empty string.
std::string commonPrefix(const std::vector<fsEntry>& entries) {
  if (entries.empty()) return {};
  std::string candidate = entries.front().name;
  for (size_t i = 1; i < entries.size() && !candidate.empty(); ++i) {
    std::string lowName = base::ToLower(entries[i].name);
    while (!candidate.empty() && !lowName.starts_with(base::ToLower(candidate))) candidate.pop_back();
  }
  // Names that part inside a multi-byte character ("café" and "cafè") share only the bytes
  // before it; half a character would put a broken path into the field.
  size_t end = candidate.size();
  // Steps back over UTF-8 continuation bytes (10xxxxxx), so that `lead - 1` is the first byte of
  // the last character.
  size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(candidate[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0 && static_cast<unsigned char>(candidate[lead - 1]) >= 0xC0) {
    unsigned char b = static_cast<unsigned char>(candidate[lead - 1]);
    size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    // "é" is C3 A9 and "è" is C3 A8, so "café" and "cafè" leave "caf" plus a lone C3. That byte
    // needs 2 and has 1, so the cut goes back to "caf".
    if (end - (lead - 1) < need) candidate.resize(lead - 1);
  }
  return candidate;
}

// On failure the path comes back unchanged with `completed` false, which updateLoad() takes as the
// sign to leave the field.
completion complete(std::string_view path, const std::function<bool(const fsEntry&)>& keep) {
  dirListing l = listDir(path, completionLimit);
  // Folders stay whatever `keep` says, since a wanted file may lie below them.
  if (keep) std::erase_if(l.entries, [&keep](const fsEntry& e) { return !e.isDir && !keep(e); });
  if (l.entries.empty()) return {std::string(path), false};
  std::string tail;
  // A single match is taken in full. The "/" after a folder makes the next completion look inside
  // it.
  if (l.entries.size() == 1) {
    tail = l.entries.front().name + (l.entries.front().isDir ? "/" : "");
  } else {
    tail = commonPrefix(l.entries);
    // Text that adds nothing to the typed prefix, apart from a change of case, does not count as a
    // completion.
    if (tail.empty() || base::ToLower(tail) == base::ToLower(l.prefix)) return {std::string(path), false};
  }
  // Built on the expanded folder, not on the typed text, so an empty field completes to "./name".
  // The "/" test avoids a double slash when the folder already ends in one.
  std::string folder = l.folder;
  if (!folder.ends_with("/")) folder += "/";
  return {folder + tail, true};
}

// `cursor` counts entries, not lines: the header is not part of it, and -1 marks no row.
text::Block renderListing(std::string_view path, int cursor) {
  dirListing l = listDir(path, listingLimit);
  text::Block out;
  text::Line header(l.folder, faintStyle);
  if (!l.prefix.empty()) {
    header.Append("  ", dimStyle);
    header.Append(l.prefix, warnStyle);
  }
  out.push_back(std::move(header));
  if (l.entries.empty()) {
    out.push_back(text::Line("  (no matches)", faintStyle));
    return out;
  }
  for (int i = 0; i < static_cast<int>(l.entries.size()); ++i) out.push_back(entryLine(l.entries[i], i == cursor));
  return out;
}

text::Block viewLoad(const Model& m, int w, int h) {
  text::Block head = logo();
  head.push_back(text::Line());
  head.push_back(text::Line("KiCad Fabrication tool", dimStyle));
  head.push_back(text::Line("▪ folder   ◆ board   ▤ bom csv", faintStyle));
  head = text::JoinVertical({head}, text::Align::Center);

  // A picked row decides the hint before the field's focus does.
  std::string hint;
  if (m.load.cursor >= 0)
    hint = "↑↓ pick · enter open · tab types the path · esc clears the pick";
  else if (m.load.field.Focused())
    hint = "↓ browse · tab complete · enter open · ^a select all · ^w delete word";
  else
    hint = "/ type a path · ↓ browse · enter open · 1-4 or [ ] switch tabs";

  text::Block form;
  text::Line prompt("Project  ", boldStyle);
  prompt.Append(m.load.field.Focused() ? "▸ " : "  ", boldStyle);
  prompt += m.load.field.View();
  form.push_back(std::move(prompt));
  form.push_back(text::Line());
  for (text::Line& l : renderListing(m.load.field.Value(), m.load.cursor)) form.push_back(std::move(l));
  form.push_back(text::Line());
  // The hints differ in length; padding them to one width keeps the centred form from shifting
  // sideways as they change.
  form.push_back(text::Line(pad(hint, 70), faintStyle));

  // The form is one left-aligned block, so the field and the listing's markers line up; only
  // the block as a whole is centred under the head.
  form = text::JoinVertical({form}, text::Align::Left);
  text::Block all = text::JoinVertical({head, text::Block{text::Line()}, form}, text::Align::Center);
  return text::Place(all, w, h, text::Align::Center, text::VAlign::Middle);
}

// Arrows, esc, tab and enter are handled before the field sees the key, so they work while typing.
// Other keys go to a focused field, and only an unfocused one leaves them free as shortcuts.
Cmd updateLoad(Model& m, const term::KeyMsg& key) {
  loadState& st = m.load;
  const std::string& k = key.Name;
  int n = static_cast<int>(listDir(st.field.Value(), listingLimit).entries.size());
  if (k == "up") {
    // Up from the first row leads back to the path field; with no row picked (-1) the key does
    // nothing.
    if (st.cursor == 0) {
      st.focusPath();
    } else if (st.cursor > 0) {
      --st.cursor;
    }
    return {};
  }
  if (k == "down") {
    // The cursor starts at -1, so the first press picks row 0, and with 3 entries it stops at 2.
    // Leaving the field also frees the letter keys for shortcuts.
    if (st.cursor + 1 < n) {
      ++st.cursor;
      st.field.Blur();
    }
    return {};
  }
  if (k == "esc") {
    // Esc works in two steps: it first leaves the field, and only the next press drops the pick.
    if (st.field.Focused())
      st.field.Blur();
    else
      st.cursor = -1;
    return {};
  }
  if (k == "tab" || k == "shift+tab") {
    if (!st.field.Focused()) {
      st.focusPath();
      return {};
    }
    completion c = complete(st.field.Value());
    if (c.completed)
      st.field.SetValue(c.path);
    else
      st.field.Blur();
    return {};
  }
  if (k == "enter") {
    dirListing l = listDir(st.field.Value(), listingLimit);
    // With no pick, or one the freshly read folder no longer has, the typed path itself is loaded.
    if (st.cursor < 0 || st.cursor >= static_cast<int>(l.entries.size())) return startLoad(m);
    return openLoadEntry(m, l.entries[st.cursor]);
  }
  if (st.field.Focused()) {
    std::string before = st.field.Value();
    st.field.Update(key.Name, key.Text);
    // New text means another listing, so the old index would point at an unrelated entry. Keys
    // that leave the text alone keep the pick.
    if (st.field.Value() != before) st.cursor = -1;
    return {};
  }
  // Reached only when the field is not focused; otherwise a digit or bracket in a path would
  // switch tabs.
  if (tabKeyResult t = tabSwitchKey(m, k); t.handled) return t.cmd;
  if (k == "/" || k == "i") {
    st.focusPath();
  } else if (k == "G" || k == "end") {
    // In an empty listing this gives -1, which is "no pick"; the jump to the first row needs its
    // own test for that.
    st.cursor = n - 1;
  } else if ((k == "g" || k == "home") && n > 0) {
    st.cursor = 0;
  }
  return {};
}

Cmd openLoadEntry(Model& m, const fsEntry& entry) {
  // An entry holds only its bare name, so the folder is worked out again from the field, which
  // must still hold the text the entry was listed for.
  std::string path = base::JoinPath(listDir(m.load.field.Value(), listingLimit).folder, entry.name);
  if (entry.isDir) {
    // The trailing "/" makes listDir() show the folder's contents and not the folder as a match in
    // its parent.
    m.load.field.SetValue(path + "/");
    m.load.focusPath();
    return {};
  }
  m.load.field.SetValue(path);
  return startLoad(m);
}

Cmd startLoad(Model& m) {
  std::string path(base::TrimSpace(m.load.field.Value()));
  if (path.empty()) {
    m.err = "enter a board or BOM path";
    return {};
  }
  // Asked before anything is changed, so a refusal leaves the error, the status and the current
  // design as they were.
  if (!mayLeave(m, leaveLoad, "enter")) return {};
  m.err.clear();
  m.loading = true;
  m.status = kicad::IsBOMFile(path) ? "Reading BOM…" : "Reading KiCad project…";
  return loadProjectCmd(path, m.cplArg);
}

Cmd loadProjectCmd(const std::string& path, const std::string& cplPath) {
  // The paths are captured by copy because the task runs after this function has returned. It does
  // not touch the model; the result travels back in a message.
  return term::Task<Msg>([path, cplPath]() -> Msg {
    auto design = kicad::Load(path, cplPath);
    if (!design) return projectLoadedMsg{std::nullopt, design.error()};
    // Saves of this board killed half-way left their temporary files beside it.
    if (!design->PCBPath.empty()) kicad::ClearLeftovers(base::DirName(design->PCBPath));
    return projectLoadedMsg{std::move(*design), std::nullopt};
  });
}

// Puts a finished load into the model. A failed one changes only `loading` and `err`, so the
// design that was open stays usable.
Cmd updateProjectLoaded(Model& m, const projectLoadedMsg& msg) {
  m.loading = false;
  if (msg.err || !msg.design) {
    m.err = msg.err ? msg.err->Message() : "the design could not be read";
    return {};
  }
  // The larger members are moved out of the message, so it can fill the model only once.
  kicad::Design& d = *msg.design;
  m.name = std::move(d.Name);
  m.pcbPath = std::move(d.PCBPath);
  m.bomPath = std::move(d.BOMPath);
  m.cplPath = std::move(d.CPLPath);
  m.items = std::move(d.Items);
  m.placements = std::move(d.Placements);
  m.placeOrigin = d.PlaceOrigin;
  // The output path belongs to the design: a second design's export must not overwrite the
  // first's zip.
  m.check.out.SetValue("");
  m.check.setDefault(m.sourcePath());
  m.board = std::move(d.Board);
  m.designNets = std::move(d.Nets);
  m.designLands = std::move(d.Lands);
  m.layers = d.Layers;
  m.boardW = d.BoardW;
  m.boardH = d.BoardH;
  m.boardv = boardState{};

  // `assigned` and `excluded` run parallel to `items` by index and must be resized with it.
  m.assigned.assign(m.items.size(), std::nullopt);
  m.recordGaps.clear();
  m.excluded.assign(m.items.size(), false);
  int dnp = 0, restored = 0, placeless = 0;
  for (size_t i = 0; i < m.items.size(); ++i) {
    m.excluded[i] = m.items[i].ExcludedByDesign();
    // Each item is counted under one heading at most: one that is both DNP and left out of the BOM
    // counts as DNP.
    if (m.items[i].DNP) {
      ++dnp;
    } else if (m.items[i].ExcludeBOM) {
      ++restored;
    } else if (m.excluded[i]) {
      ++placeless;
    }
  }
  // Both calls get the model with the new items and exclusions in place, so the loaded design is
  // their starting point.
  markSaved(m);
  resetUndo(m);
  m.pending = leaveNone;
  m.boardStamp = m.watch.seen = d.Stamp;
  m.boardFootprints = std::move(d.Footprints);
  m.bareOnBoard = d.BareOwnProperties;
  m.hideBare = false;
  m.saveReview = saveReviewState{};
  m.watch.changed = m.watch.saving = false;
  // Raised before the watch below is started, so the new watch carries a different number from the
  // previous design's.
  ++m.watch.gen;

  m.load.field.Blur();
  m.mode = modeTable;
  m.cursor = m.top = m.hoff = 0;
  m.sort = sortNone;
  m.sortAsc = false;
  // Comes after the items, exclusions and sort order are set, as the rows are rebuilt for the new
  // design.
  reindex(m);

  m.err.clear();
  int nItems = static_cast<int>(m.items.size());
  m.status = base::Sprintf("%s · %s · %d components in %d line items", m.name, m.fromBoard() ? "board" : "bom csv",
                           static_cast<int>(m.placements.size()), nItems);
  m.flash = base::Sprintf("loaded %s — %d line items", m.name, nItems);
  if (!m.cplPath.empty()) m.flash += " · cpl " + base::BaseName(m.cplPath);
  if (dnp > 0) m.flash += base::Sprintf(" · %d DNP", dnp);
  if (restored > 0) m.flash += base::Sprintf(" · %d excluded restored", restored);
  if (placeless > 0) m.flash += base::Sprintf(" · %d with nothing to place", placeless);
  if (m.bareOnBoard > 0)
    m.flash += base::Sprintf(" · %d codes written by an older taldrun show on KiCad's fab layer: H hides them",
                             m.bareOnBoard);
  // The previous design's memory is free now, and handed back once the first frame is drawn.
  Cmd release = term::Tick<Msg>(std::chrono::nanoseconds(0), memoryFreedMsg{});
  // A design read from a BOM file has no board to watch, so it gets only the prefill and the
  // memory release.
  if (!m.fromBoard() || !m.watch.enabled) return term::Batch<Msg>({prefillCmd(m), release});
  return term::Batch<Msg>({prefillCmd(m), watchBoardCmd(m.pcbPath, m.watch.gen, m.watch.seen), release});
}

// Without this every design opened in a session would leave its size behind in the allocator's
// pools; it takes a large board's tens of milliseconds, which the first frame does not wait for.
Cmd updateMemoryFreed() {
  // The argument is the spare room glibc may keep at the top of the heap; 0 asks it to keep none.
  malloc_trim(0);
  return {};
}

}  // namespace tui
