#pragma once
// The state record of every view, held by the Model. Each view's file owns the operations on
// its record; the records live together so the Model can hold them all by value.
#include <optional>
#include <string>
#include <vector>

#include "kicad/drift.hpp"
#include "kicad/schdiff.hpp"
#include "kicad/stamp.hpp"
#include "part/part.hpp"
#include "taxonomy/taxonomy.hpp"
#include "tui/components/choice.hpp"
#include "tui/widgets/parttable.hpp"
#include "tui/widgets/textfield.hpp"
#include "value/value.hpp"
#include "verdict/line.hpp"

namespace tui {

// Load tab.
struct loadState {
  textfield field{"› ", "a .kicad_pcb, a project folder, or a BOM .csv", 60};
  int cursor = -1;  // picked listing entry, -1 when none
  // Back to typing: focus on the field, no entry picked.
  void focusPath() {
    field.Focus();
    cursor = -1;
  }
};

// Catalog search for the selected line item.
struct searchState : partList {
  textfield field{"› ", "search parts…", 46};
  bool pkgOnly = false;
  bool typeOnly = false;
  std::string pkg;
  value::Kind kind = value::None;
  value::Parsed want;  // the line item's value, read with its designator's kind

  // A fresh screen for one line item; the stock and basic filters keep their values.
  void begin(const std::string& query, const std::string& footprint, const std::string& value,
             const std::string& prefix);
  // The results that pass the client-side filters: those of exactly the item's value in stock
  // first, then those of that value out of stock, each group in catalog order.
  std::vector<const part::Part*> filtered() const;
};

// What the table holds for one line item: its choices and the catalog record of its code.
struct itemSnap {
  itemChoice choice;
  std::optional<part::Part> part;
};
// One line item's change: what it was and what it became.
struct itemEdit {
  int idx = 0;
  itemSnap before, after;
};
// One step the user can take back: every line item one action changed (an auto-assign run is one).
struct undoStep {
  std::vector<itemEdit> edits;
};
// Table changes, newest last; a new change empties `undone`.
struct undoState {
  std::vector<undoStep> done, undone;
  undoStep run;  // the auto-assign run under way, pushed as one step when it ends
};

// What one auto-assign run did for one line item.
struct autoOutcome {
  int idx = 0;
  bool assigned = false;
  std::string why;  // why its part won, or why it was skipped
  itemSnap before;  // the line item before the run gave it a part
};
// The review of the last auto-assign run, over the Components table.
struct reviewState {
  bool open = false;
  std::vector<autoOutcome> rows;  // assigned first, then skipped, each in design order
  int cursor = 0;
  int top = 0;
};

// Parts tab: catalog browser.
struct partsState : partList {
  textfield field{"› ", "search any part by value, mpn or code…", 46};
  std::string cat;
  std::vector<part::Part> pinned;

  // Results that pass the stock and category filters, in catalog order.
  std::vector<part::Part> filtered() const;
  // What the table lists: the pinned parts in pinning order, then the other filtered results.
  std::vector<part::Part> rows() const;
  // Index in `pinned` of the part with this source and code, or -1.
  int pinAt(const std::string& source, const std::string& code) const;
  // Index of the first row that is not pinned.
  int resultsFrom() const { return static_cast<int>(pinned.size()); }
};

// Category picker over the Parts tab.
struct catState {
  bool open = false;
  textfield field{"› ", "type to narrow the categories…", 40};
  std::vector<taxonomy::Cat> cats;
  bool loading = false;
  std::string loaded;
  int cursor = 0;
  int top = 0;
};

// Side-by-side comparison of pinned parts.
struct compareState {
  int top = 0;
  int sel = 0;
  int first = 0;
};

// Board preview and 3D render.
struct boardState {
  std::string side;  // of the last render started; "" before the first
  std::string img;   // the last image opened
  bool rendering = false;
  double zoom = 1;  // 1 … 12; 1 shows the whole board
  double panX = 0;  // offset of the zoomed preview, in pixels of the board drawing
  double panY = 0;

  static constexpr double minZoom = 1, maxZoom = 12;
  // Steps of the pan keys, in pixels at zoom 1.
  static constexpr double panStep = 4;

  const std::string& sideOr() const;
  void zoomIn();
  void zoomOut();
  void resetView();
  // Moves the view by (dx, dy) pixels at zoom 1; nothing while the whole board shows.
  void pan(double dx, double dy);
  // The keys that move and zoom a board preview (←→ h l, shift+↑↓, + -, 0); whether `key` was one.
  bool viewKey(const std::string& key);

 private:
  void zoomTo(double z);
};

// Export confirmation popup.
struct confirmState {
  bool open = false;
  bool yes = false;
};

enum checkPane : int { paneIssues = 0, paneBoard = 1, paneOutput = 2 };

// The question a save asks when the board changed on disk under the choices it would write.
struct saveReviewState {
  bool open = false;
  std::vector<kicad::Drift> drift;
  kicad::FileStamp stamp;  // the board the user was shown; a save writes only onto it
};

// Noticing the board change on disk while it is open: one watch at a time, the latest numbered.
struct boardWatchState {
  bool enabled = false;
  int gen = 0;
  kicad::FileStamp seen;  // the board as last seen on disk
  bool changed = false;   // it differs from what was loaded or last saved
  bool saving = false;    // a save of ours is under way: its own write is no outside change
};

// Export tab.
// The order as placed, opened from the Export tab: the placed parts (failing ones first) and the
// one under the cursor; the board drawing shares the tab's zoom and pan.
struct placedState {
  bool open = false;
  int cur = 0;
  int top = 0;
};

struct checkState {
  textfield out{"› ", "output .zip path", 56};
  int top = 0;
  int cur = 0;
  int scroll = 0;  // first row of the left column shown
  int target = 0;  // board count for pricing and stock checks; 0 while unset
  textfield qty{"boards › ", "how many boards?", 10};
  confirmState confirm;
  checkPane pane = paneIssues;
  bool exporting = false;  // an export task is running
  bool cliFound = false;   // kicad-cli was on this machine when the tab was last entered
  placedState placed;

  // Fills the output path once: beside `path`, named after it with "-order.zip".
  void setDefault(const std::string& path);
};

// One word of the table filter.
struct filterTerm {
  std::string key;   // one of the filter keys; "" for a bare word
  std::string want;  // lower-case, never empty
  bool negate = false;
};

// The parsed table filter.
struct filter {
  std::string raw;
  std::vector<filterTerm> terms;
  std::vector<std::string> unknown;
  bool active() const { return !terms.empty(); }
};

// Table filter bar.
struct filterState {
  textfield field{"", "filter…", 60};
  bool open = false;
  filter f;
  int sug = 0;
};

// Net list popup.
struct netState {
  bool open = false;
  int cursor = 0;
  int top = 0;
  textfield field{"", "type to narrow the net list…", 40};
};

enum diffShow : int { showEvery = 0, showDiffering = 1, showSerious = 2 };
// "every part", "differences", "serious only".
std::string String(diffShow s);

// An order package found beside the design.
struct orderFile {
  std::string Path;
  long long When = 0;  // modification time, seconds since the epoch
  std::string Name() const;
};

// Verify view.
struct diffState {
  textfield field{"› ", "path to the bom csv to compare against…", 56};
  kicad::SchDiff res;
  bool ran = false;
  bool load = false;
  std::string err;
  int cursor = 0;
  int top = 0;
  int hoff = 0;
  kicad::Side ref = kicad::Side::PCB;
  diffShow show = showEvery;
  // The orders beside the design as last looked up (on entering the view and on "o"/"O"), so
  // drawing never touches the disk.
  std::vector<orderFile> orders;
};

using verdict::AsmRecord;

}  // namespace tui
