#pragma once
// What each view offers the frame and the router: its drawer (viewX, the body of the main
// panel for the content width and height), its key handler (updateX), its mouse handler
// (mouseX) and the handlers of the completions it started. The router in app.cpp calls these
// and nothing else of a view.
#include <optional>
#include <string>

#include "term/events.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "verdict/pricing.hpp"
#include "verdict/rotation.hpp"
#include "verdict/stock.hpp"

namespace tui {

// A mouse event as the views see it, in screen cells. `click` is a button press, `wheel` a
// wheel turn; with neither set it is motion (or a release, which holds no button).
struct mouseEvent {
  int x = 0;
  int y = 0;
  term::MouseButton button = term::MouseButton::None;
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool click = false;
  bool wheel = false;
};

// Load tab.
text::Block viewLoad(const Model& m, int w, int h);
Cmd updateLoad(Model& m, const term::KeyMsg& key);
Cmd updateProjectLoaded(Model& m, const projectLoadedMsg& msg);
Cmd updateMemoryFreed();

// Components table.
text::Block viewTable(const Model& m, int w, int h);
Cmd updateTable(Model& m, const term::KeyMsg& key);
Cmd mouseTable(Model& m, const mouseEvent& ev);
void clampScroll(Model& m);

// Catalog search for the selected line item.
text::Block viewSearch(const Model& m, int w, int h);
Cmd updateSearchKey(Model& m, const term::KeyMsg& key);
Cmd mouseSearch(Model& m, const mouseEvent& ev);
Cmd updateSearch(Model& m, const searchDoneMsg& msg);
Cmd updateSearchDebounce(Model& m, const searchDebounceMsg& msg);

// Parts tab and pinning.
text::Block viewParts(const Model& m, int w, int h);
Cmd updatePartsKey(Model& m, const term::KeyMsg& key);
Cmd mouseParts(Model& m, const mouseEvent& ev);
Cmd updatePartsDone(Model& m, const partsDoneMsg& msg);
Cmd researchParts(Model& m);
Cmd updatePinDetail(Model& m, const pinDetailMsg& msg);

// Category picker.
text::Block viewCategories(const Model& m, int w, int h);
Cmd updateCatKey(Model& m, const term::KeyMsg& key);
Cmd mouseCat(Model& m, const mouseEvent& ev);
Cmd updateCatsLoaded(Model& m, const catsLoadedMsg& msg);

// Part comparison.
std::string compareTitle(const Model& m);
text::Block viewCompare(const Model& m, int w, int h);
Cmd updateCompareKey(Model& m, const term::KeyMsg& key);
Cmd mouseCompare(Model& m, const mouseEvent& ev);

// Net list popup.
text::Block viewNets(const Model& m, int w, int h);
Cmd updateNetKey(Model& m, const term::KeyMsg& key);
Cmd mouseNets(Model& m, const mouseEvent& ev);

// Export tab and its confirmation.
text::Block viewCheck(const Model& m, int w, int h);
text::Block viewConfirm(const Model& m, int w, int h);
Cmd updateCheck(Model& m, const term::KeyMsg& key);
Cmd mouseCheck(Model& m, const mouseEvent& ev);
Cmd updateExportDone(Model& m, const exportDoneMsg& msg);

// Verify view.
text::Block viewDiff(const Model& m, int w, int h);
Cmd updateDiffKey(Model& m, const term::KeyMsg& key);
Cmd updateDiffDone(Model& m, const diffDoneMsg& msg);

// Vendor footprints.
Cmd askPadsCmd(Model& m, const std::string& code);
Cmd fitCmds(Model& m);
Cmd landsCmd(Model& m, const std::string& code);
Cmd updateFootprintDone(Model& m, const footprintDoneMsg& msg);
Cmd updatePadResume(Model& m);

// Automatic assignment, refresh, prefill and assembly-library look-ups.
Cmd updateAutoAssigned(Model& m, const autoAssignedMsg& msg);
// The review of an auto-assign run over the Components table: what it assigned and why each part
// won, what it skipped and why; the user accepts it, takes one assignment back, or opens the
// search for a line item. `openReview` lists assigned first, then skipped, each in design order.
void openReview(Model& m);
text::Block viewReview(const Model& m, int w, int h);
Cmd updateReview(Model& m, const term::KeyMsg& key);
Cmd mouseReview(Model& m, const mouseEvent& ev);
Cmd updateRefreshDone(Model& m, const refreshDoneMsg& msg);
Cmd updateDetailDone(Model& m, const detailDoneMsg& msg);
Cmd updateAsmDone(Model& m, const asmDoneMsg& msg);
Cmd updateAsmResume(Model& m);

// Write-back and 3D render.
Cmd updateSaved(Model& m, const savedMsg& msg);
// The question a save asks when the board changed on disk under its choices.
Cmd updateSaveReview(Model& m, const saveReviewMsg& msg);
Cmd updateSaveReviewKey(Model& m, const term::KeyMsg& key);
text::Block viewSaveReview(const Model& m, int w, int h);
// The watch on the open board.
Cmd updateBoardWatch(Model& m, const boardWatchMsg& msg);
Cmd updateRenderDone(Model& m, const renderDoneMsg& msg);
// A 3D render of the board from "top", "bottom" or "iso"; nothing while one is running.
Cmd openRender(Model& m, const std::string& side);
// The render task: the image of the board from `side`, as a renderDoneMsg.
Cmd renderCmd(const std::string& boardPath, const std::string& side);

// What the Components table starts in other views.
Cmd openSearch(Model& m, int cursor);
Cmd startAutoAssign(Model& m);
Cmd refreshCmd(Model& m);
// Looks up the catalog record of every line item that already carries a code.
Cmd prefillCmd(Model& m);

// Table filter.
// The bar is open or the filter is active; the table then gives its first line to the bar.
bool filterBarVisible(const Model& m);
// Whether line item i matches one term (its negate flag not applied).
bool hit(const Model& m, int i, const filterTerm& t);
Cmd updateFilterKey(Model& m, const term::KeyMsg& key);
// Closes the bar; with `clear` also empties the filter and re-filters the table.
void closeFilter(Model& m, bool clear);
text::Line filterBar(const Model& m, int width);
text::Block suggestBox(const Model& m, int width);
// A press on a row of the suggestion box accepts that suggestion; false when the press missed it.
bool clickSuggestion(Model& m, const mouseEvent& ev);

// Vendor footprint fit and stock, as they bear on a line item's state.
using verdict::FitCounts;
using verdict::FitVerdict;
FitVerdict landFit(const Model& m, int i);
FitCounts fitTally(const Model& m);
// The footprint fetches are paused while the vendor rate-limits.
bool waitingOnVendor(const Model& m);
// The sidebar's vendor-footprint pane for the selected line item.
text::Block partFootprintHeader(const Model& m, int width);
text::Block partFootprint(const Model& m, int width, int height);
// The board's lands of a line item's footprint, or null when the board has none for it.
const std::vector<kicad::Land>* boardLandsOf(const Model& m, const kicad::Item& it);
// The vendor footprint fetched for a code (possibly without lands), or null.
const easyeda::Footprint* fetchedFootprint(const Model& m, const std::string& code);

// A rotation the vendor's pads call for that differs from what the export would send for line item
// i, both as offsets added to the design rotation (as the table's ROT column shows them).
struct padHint {
  double pads = 0;
  double sends = 0;
  const char* source = "rule";  // what decides the export's: "rule" or "override"
};
std::optional<padHint> padSuggestion(const Model& m, int i);
// What stands behind the rotation line item i is sent at (its first placement's), or absent when
// it has no placement.
std::optional<verdict::RotationCheck> rotationCheckOf(const Model& m, int i);
// "p" in the table: the selected line item's override becomes the pads' suggestion.
void applyPadRotation(Model& m);
// The part's centre the vendor's pads call for, from the footprint's anchor in its drawing, when
// it differs from the centre positions.csv sends (components/partoffset).
std::optional<kicad::Point> offsetSuggestion(const Model& m, int i);
// "m" and "M" in the table: send the part at the centre its pads call for, or at its anchor again.
void applyPartOffset(Model& m);
void resetPartOffset(Model& m);
// Under the rotation ("centre"): how far the centre the pads call for lies from the anchor, or the
// one the user applied; empty when neither.
text::Line offsetNote(const Model& m, int i);
using verdict::Shortfall;
// Whether item i's stock cannot fill the order of the board count in force.
Shortfall stockShort(const Model& m, int i);

// The running parts cost of one board, excluded items included, and whether every item has a price.
using verdict::CostEstimate;
CostEstimate totalCost(const Model& m);

}  // namespace tui
