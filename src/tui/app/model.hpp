#pragma once
// The whole state of the interactive program: one Model, changed only by Update on the event
// thread. Tasks get copies of what they need and answer with a message.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "kicad/design.hpp"
#include "part/part.hpp"
#include "source/source.hpp"
#include "term/spinner.hpp"
#include "tui/app/states.hpp"
#include "tui/components/choice.hpp"
#include "verdict/placement.hpp"
#include "verdict/state.hpp"
#include "webjson/lookups.hpp"

namespace tui {

// The view on screen.
enum Mode : int {
  modeLoad = 0,
  modeTable = 1,
  modeSearch = 2,
  modeParts = 3,
  modeCompare = 4,
  modeNets = 5,
  modeCheck = 6,
  modeDiff = 7,
};

// The verdict on one line item (see verdict/state.hpp), under the names every view uses.
using verdict::ItemState;
using enum verdict::ItemState;
using verdict::ItemCounts;

// Steps that drop the table's unsaved choices.
// Whether the Components table has its sidebar: as the width allows, or as the user asked.
enum sidebarMode : int { sidebarAuto = 0, sidebarShown = 1, sidebarHidden = 2 };

enum leaveStep : int { leaveNone = 0, leaveQuit = 1, leaveLoad = 2 };

// The table's sort column.
enum sortKey : int {
  sortNone = 0,
  sortRef = 1,
  sortValue = 2,
  sortFootprint = 3,
  sortQty = 4,
  sortCode = 5,
  sortStock = 6,
  sortPrice = 7,
  sortRot = 8,
};

using TimePoint = std::chrono::steady_clock::time_point;

// The spinner's frames and rate: braille dots, twelve a second.
term::Spinner newSpinner();

struct Model {
  source::Registry srcs;
  int srcIdx = 0;
  Mode mode = modeLoad;
  int w = 0, h = 0;  // 0 until the first size message
  std::string err;
  std::string status;
  std::string flash;
  bool help = false;  // the key help lies over the view
  int noticeSeq = 0;  // counts the notices shown, so an expiry clears only its own
  term::Spinner spin = newSpinner();
  bool loading = false;

  loadState load;
  searchState search;
  partsState parts;
  catState cat;
  compareState compare;
  boardState boardv;
  checkState check;
  filterState filter;
  netState nets;
  diffState diff;

  std::string name;
  std::string pcbPath, bomPath, cplPath;
  std::vector<kicad::Item> items;
  std::vector<kicad::Placement> placements;
  kicad::PositionOrigin placeOrigin;  // of a board's position files
  std::optional<kicad::Board> board;
  std::vector<kicad::Net> designNets;
  std::map<std::string, std::vector<kicad::Land>> designLands;

  std::shared_ptr<easyeda::Client> eda;
  std::map<std::string, easyeda::Footprint> edaLands;  // also footprints without lands
  webjson::Lookups pads;  // footprint fetches: attempts, in flight, the pause after rate limiting
  // Codes whose last uncounted fetch (a pinned part's) failed, so the comparison can say so
  // instead of waiting on a reply that already came.
  std::set<std::string> landsFailed;
  bool padFill = false;
  // The clock the look-up pauses are measured by; tests turn it.
  TimePoint (*clock)() = &std::chrono::steady_clock::now;

  std::map<std::string, AsmRecord> asmRecords;  // the assembler's answers, by code
  webjson::Lookups asmLookups;  // the same bookkeeping for the assembler's library
  // Codes whose catalog look-up ended without a record, and why; cleared when one arrives.
  std::map<std::string, std::string> recordGaps;

  std::vector<std::optional<part::Part>> assigned;  // one per item
  std::vector<bool> excluded;                       // one per item
  // What the board file holds for each item, as loaded or last saved: a save writes only where
  // the table differs from it, and leaving asks first while it does.
  std::vector<itemChoice> onBoard;
  // The board file as loaded or last saved, and each footprint then: a save writes only the
  // choices that differ from it, and compares it with the file as it finds it.
  kicad::FileStamp boardStamp;
  std::vector<kicad::FootprintFacts> boardFootprints;
  // The placement check's word on each line item (tui::reseat), and what it was worked out from.
  std::vector<verdict::ItemSeating> seating;
  size_t seatingKey = 0;
  // Properties an earlier version of the program wrote in the bare form that KiCad 8 and later
  // show on the fab layer, and whether the next save is to rewrite them hidden ("H").
  int bareOnBoard = 0;
  bool hideBare = false;
  saveReviewState saveReview;
  boardWatchState watch;
  leaveStep pending = leaveNone;  // a step that would drop unsaved changes, asked and awaiting "y"
  int layers = 0;
  double boardW = 0, boardH = 0;
  std::string cplArg;

  std::vector<int> view;  // item indices in display order
  int cursor = 0;
  int top = 0;
  int hoff = 0;
  int drag = 0;
  sortKey sort = sortNone;
  bool sortAsc = false;
  sidebarMode sidebar = sidebarAuto;
  int autoRemaining = 0, autoOK = 0;
  undoState undo;
  reviewState review;
  int refreshRemaining = 0, refreshOK = 0;

  // Item index of the selected row, or -1.
  int sel() const;
  // Part code of the selected item, or "".
  std::string selCode() const;
  bool fromBoard() const { return !pcbPath.empty(); }
  const std::string& sourcePath() const { return pcbPath.empty() ? bomPath : pcbPath; }
  // Items not excluded.
  int activeCount() const;
  bool isExcluded(int i) const { return i >= 0 && i < static_cast<int>(excluded.size()) && excluded[i]; }
  // Space inside the main panel.
  int contentW() const;
  int contentH() const;
  // ID of the active catalog source, or "".
  std::string srcID() const;
  // Label of the active catalog source, or "no source".
  std::string srcLabel() const;
  // The active catalog source, or null.
  part::Provider* src() const;
  // The same, for tasks that use the source after this model has moved on.
  std::shared_ptr<part::Provider> srcHandle() const;
  // The active source can narrow its searches to the Basic library.
  bool srcHasBasic() const;
  // The active source says which library (Basic or Extended) each part is in.
  bool srcHasLibrary() const;
  // True when the active source has a Basic filter; otherwise says so on the flash line.
  bool offerBasic();
  // Makes the next source active and says which; false when there is no other.
  bool cycleSrc();
};

// The initial model for the command line's project path, placement path and source name:
// settings read, catalog sources built, the active one picked.
Model New(std::string_view projectPath, std::string_view cplPath, std::string_view sourceName);
// The same with the settings, sources and footprint client given.
Model New(std::string_view projectPath, std::string_view cplPath, std::string_view sourceName,
          const config::Config& cfg, source::Registry srcs, std::shared_ptr<easyeda::Client> eda);

// The verdict on item i for the board count in force; stateUnassigned outside the items.
ItemState stateOf(const Model& m, int i);
ItemCounts counts(const Model& m);

}  // namespace tui
