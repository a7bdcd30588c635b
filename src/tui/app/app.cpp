/*
 * Turns each message into a change of the Model and a command for the event loop. Update routes
 * the message by its type, reseats the model, then batches the routed command with a pad request
 * for the selected code and a timer for a new notice. Keys and mouse events go on to the handler
 * of the current mode. Tab keys and clicks on the tab bar end in gotoTab, which takes focus from
 * the text fields before it changes the mode.
 */
#include "tui/app/app.hpp"

#include <algorithm>
#include <type_traits>

#include "export/pack.hpp"
#include "term/cmd.hpp"
#include "tui/app/focus.hpp"
#include "tui/app/keys.hpp"
#include "tui/app/lines.hpp"
#include "tui/background/records.hpp"
#include "tui/components/bomsave.hpp"
#include "tui/components/leave.hpp"

namespace tui {

Cmd Init(Model& m) { return m.spin.TickCmd<Msg>(); }

namespace {

// How long an error or a notice stays on the bottom bar before it makes way for the summary.
constexpr auto kNoticeLife = std::chrono::seconds(8);

// A new notice starts its own expiry; one still asking a question stays until it is answered.
Cmd expiryCmd(Model& m, const std::string& errBefore, const std::string& flashBefore) {
  // A text equal to the one before counts as old and starts no timer. Raising noticeSeq makes
  // earlier timers stale: if a second notice comes 5 seconds after the first, the first timer
  // fires at 8 with an outdated number and leaves the second standing until 13.
  if ((m.err.empty() || m.err == errBefore) && (m.flash.empty() || m.flash == flashBefore)) return {};
  return term::Tick<Msg>(kNoticeLife, noticeExpiryMsg{++m.noticeSeq});
}

}  // namespace

Cmd Update(Model& m, const Msg& msg) {
  // Copied before routing, because a handler may overwrite either text and expiryCmd has to
  // compare old with new.
  std::string errBefore = m.err, flashBefore = m.flash;
  Cmd routed = route(m, msg);
  // Must come before selCode is read below, so that the pad request is for the selection as
  // reseating leaves it.
  reseat(m);
  return term::Batch<Msg>({routed, askPadsCmd(m, m.selCode()), expiryCmd(m, errBefore, flashBefore)});
}

namespace {

mouseEvent toMouseEvent(const term::MouseMsg& mm) {
  mouseEvent ev{mm.X, mm.Y, mm.Button, mm.Alt, mm.Ctrl, mm.Shift, false, false};
  // The wheel is tested first, so a wheel event is not also taken for a click, whatever its action
  // says.
  if (mm.IsWheel()) {
    ev.wheel = true;
  } else if (mm.Action == term::MouseAction::Press) {
    ev.click = true;
  } else if (mm.Action == term::MouseAction::Release) {
    // A release holds no button, so a drag that ends reads as motion without one.
    ev.button = term::MouseButton::None;
  }
  return ev;
}

}  // namespace

Cmd route(Model& m, const Msg& msg) {
  return std::visit(
      [&m](const auto& v) -> Cmd {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, term::SizeMsg>) {
          m.w = v.Width;
          m.h = v.Height;
          clampScroll(m);
          return {};
        } else if constexpr (std::is_same_v<T, term::KeyMsg>) {
          // Handled ahead of the pending question, the help and the view, so it also works while
          // the help is open or a field is being typed in. The flash is not cleared on this path.
          if (v.Name == "ctrl+c") return mayLeave(m, leaveQuit, "ctrl+c") ? term::Quit<Msg>() : Cmd{};
          m.flash.clear();
          leaveStep asked = m.pending;
          // Tested before the help and the view, so that "y" answers the question instead of being
          // typed into a field.
          if (asked != leaveNone && v.Name == "y") return confirmLeave(m, asked);
          if (m.help) {
            m.help = false;  // any key closes the help, and does nothing else
            return {};
          }
          // F1 opens the help from anywhere, but "?" has to reach a focused text field as an
          // ordinary character.
          if (v.Name == "f1" || (v.Name == "?" && !typingFocused(m))) {
            m.help = true;
            return {};
          }
          Cmd routed = routeKey(m, v);
          // The handler may have raised a different question while routing, and that one must
          // survive. Only a value unchanged since before the key is reset.
          if (m.pending == asked) m.pending = leaveNone;  // any other key lets the question go
          return routed;
        } else if constexpr (std::is_same_v<T, term::MouseMsg>) {
          return routeMouse(m, toMouseEvent(v));
        } else if constexpr (std::is_same_v<T, term::SpinnerTickMsg>) {
          // A tick that Advance turns down schedules no successor; an accepted one schedules the
          // next, which keeps the animation going.
          if (!m.spin.Advance(v)) return {};
          return m.spin.TickCmd<Msg>();
        } else if constexpr (std::is_same_v<T, term::TaskErrorMsg>) {
          // A task that died of an exception ends whatever long work it was part of.
          m.err = v.Message;
          m.loading = false;
          m.check.exporting = false;
          return {};
        } else if constexpr (std::is_same_v<T, projectLoadedMsg>) {
          return updateProjectLoaded(m, v);
        } else if constexpr (std::is_same_v<T, searchDoneMsg>) {
          return updateSearch(m, v);
        } else if constexpr (std::is_same_v<T, searchDebounceMsg>) {
          return updateSearchDebounce(m, v);
        } else if constexpr (std::is_same_v<T, partsDoneMsg>) {
          return updatePartsDone(m, v);
        } else if constexpr (std::is_same_v<T, partsDebounceMsg>) {
          // Only the timer that carries the current debounce number starts a search; one with
          // another number is dropped.
          if (v.seq != m.parts.debounce) return {};
          return researchParts(m);
        } else if constexpr (std::is_same_v<T, catsLoadedMsg>) {
          return updateCatsLoaded(m, v);
        } else if constexpr (std::is_same_v<T, diffDoneMsg>) {
          return updateDiffDone(m, v);
        } else if constexpr (std::is_same_v<T, autoAssignedMsg>) {
          return updateAutoAssigned(m, v);
        } else if constexpr (std::is_same_v<T, refreshDoneMsg>) {
          return updateRefreshDone(m, v);
        } else if constexpr (std::is_same_v<T, detailDoneMsg>) {
          return updateDetailDone(m, v);
        } else if constexpr (std::is_same_v<T, pinDetailMsg>) {
          return updatePinDetail(m, v);
        } else if constexpr (std::is_same_v<T, footprintDoneMsg>) {
          return updateFootprintDone(m, v);
        } else if constexpr (std::is_same_v<T, padResumeMsg>) {
          return updatePadResume(m);
        } else if constexpr (std::is_same_v<T, asmDoneMsg>) {
          return updateAsmDone(m, v);
        } else if constexpr (std::is_same_v<T, asmResumeMsg>) {
          return updateAsmResume(m);
        } else if constexpr (std::is_same_v<T, savedMsg>) {
          return updateSaved(m, v);
        } else if constexpr (std::is_same_v<T, saveReviewMsg>) {
          return updateSaveReview(m, v);
        } else if constexpr (std::is_same_v<T, boardWatchMsg>) {
          return updateBoardWatch(m, v);
        } else if constexpr (std::is_same_v<T, exportDoneMsg>) {
          return updateExportDone(m, v);
        } else if constexpr (std::is_same_v<T, renderDoneMsg>) {
          return updateRenderDone(m, v);
        } else if constexpr (std::is_same_v<T, bomSavedMsg>) {
          return updateBOMSaved(m, v);
        } else if constexpr (std::is_same_v<T, memoryFreedMsg>) {
          return updateMemoryFreed();
        } else if constexpr (std::is_same_v<T, noticeExpiryMsg>) {
          // A timer acts only if no later notice has taken a newer number, and then clears both
          // texts, whichever of them started it. If a leave question is pending, the timer is
          // spent without clearing anything.
          if (v.seq == m.noticeSeq && m.pending == leaveNone) {
            m.err.clear();
            m.flash.clear();
          }
          return {};
        } else {
          // The condition depends on T, so it fails only when an alternative of Msg really reaches
          // this branch. Adding a message type without a branch above therefore stops the build.
          static_assert(sizeof(T) == 0, "a message type without a route");
        }
      },
      msg);
}

Cmd routeKey(Model& m, const term::KeyMsg& key) {
  switch (m.mode) {
    case modeLoad:
      return updateLoad(m, key);
    case modeTable:
      return m.saveReview.open ? updateSaveReviewKey(m, key) : updateTable(m, key);
    case modeSearch:
      return updateSearchKey(m, key);
    case modeParts:
      return m.cat.open ? updateCatKey(m, key) : updatePartsKey(m, key);
    case modeCompare:
      return updateCompareKey(m, key);
    case modeNets:
      return updateNetKey(m, key);
    case modeCheck:
      return updateCheck(m, key);
    case modeDiff:
      return updateDiffKey(m, key);
  }
  return {};
}

Cmd routeMouse(Model& m, const mouseEvent& ev) {
  // The save question waits for its answer from the keyboard.
  if (m.mode == modeTable && m.saveReview.open) return {};
  // Row 0 is the tab bar. It takes clicks only once items exist, and a click there that misses
  // every tab falls through to the view's own handler.
  if (ev.click && ev.y == 0 && !m.items.empty()) {
    if (std::optional<Mode> tab = tabAtX(m, ev.x)) return gotoTab(m, *tab);
  }
  switch (m.mode) {
    case modeTable:
      return mouseTable(m, ev);
    case modeSearch:
      return mouseSearch(m, ev);
    case modeParts:
      return m.cat.open ? mouseCat(m, ev) : mouseParts(m, ev);
    case modeCompare:
      return mouseCompare(m, ev);
    case modeNets:
      return mouseNets(m, ev);
    case modeCheck:
      return mouseCheck(m, ev);
    case modeLoad:
    case modeDiff:
      return {};
  }
  return {};
}

// Views without a tab of their own map to the tab that is highlighted for them and from which
// cycling starts.
Mode tabOf(Mode mode) {
  switch (mode) {
    case modeSearch:
    case modeNets:
      return modeTable;
    case modeCompare:
      return modeParts;
    case modeDiff:
      return modeCheck;
    default:
      return mode;
  }
}

Cmd gotoTab(Model& m, Mode target) {
  // Runs even when the switch is then refused: with fewer than two pinned parts the mode stays,
  // but the fields have already lost focus.
  blurTabFields(m);
  if (target == modeCompare) {
    int pinned = static_cast<int>(m.parts.pinned.size());
    if (pinned < 2) {
      m.flash = "pin at least two parts to compare";
      return {};
    }
    // The number of pins may have changed since the last visit. With three pinned, a selection of
    // 5 becomes 2; the check above keeps the upper bound from falling below the lower one.
    m.compare.sel = std::clamp(m.compare.sel, 0, pinned - 1);
    m.mode = target;
    std::vector<Cmd> fetches;
    for (const part::Part& p : m.parts.pinned) fetches.push_back(landsCmd(m, p.Code));
    return term::Batch<Msg>(std::move(fetches));
  }
  if (target == modeCheck) {
    m.check.setDefault(m.sourcePath());
    // Looked up here, not on every frame: the tab's checks and manifest name it.
    m.check.cliFound = !exporter::FindKicadCLI().empty();
    m.padFill = true;
    m.mode = target;
    // The assembler's look-ups start here too, not only after a footprint reply: a design whose
    // footprints are all known (or a vendor without footprints) would otherwise never check them.
    return term::Batch<Msg>({fitCmds(m), asmCmds(m)});
  }
  m.mode = target;
  return {};
}

Cmd cycleTab(Model& m, int step) {
  constexpr int n = std::size(tabs);
  Mode current = tabOf(m.mode);
  // Components serves as the starting point should no tab carry the mode.
  int pos = 1;
  for (int i = 0; i < n; ++i)
    if (tabs[i].mode == current) pos = i;
  // Adding n before the remainder keeps a backward step from giving a negative index: from Load,
  // (0 - 1 + 4) % 4 is 3, which is Export, and from Export a forward step gives 8 % 4 = 0. A step
  // must not be below -n.
  return gotoTab(m, tabs[(pos + step + n) % n].mode);
}

tabKeyResult tabSwitchKey(Model& m, std::string_view key) {
  // Names of several characters, such as "f1", are not tab keys, and an empty name leaves here
  // before key[0] is read.
  if (key.size() != 1) return {};
  char c = key[0];
  if (c >= '1' && c <= '4') return {gotoTab(m, tabs[c - '1'].mode), true};
  if (c == '5') return {{}, true};
  if (c == '[') return {cycleTab(m, -1), true};
  if (c == ']') return {cycleTab(m, +1), true};
  return {};
}

}  // namespace tui
