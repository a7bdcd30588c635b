// The help overlay: every key of the current view and state, from the same table as the hints.
#include <algorithm>

#include "tui/app/app.hpp"
#include "tui/app/keys.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

constexpr int kMaxCap = 12;

std::string viewName(const Model& m) {
  switch (m.mode) {
    case modeLoad:
      return "Load";
    case modeTable:
      return m.review.open ? "auto-assign review" : m.filter.open ? "table filter" : "Components";
    case modeSearch:
      return "Search";
    case modeParts:
      return m.cat.open ? "categories" : "Parts";
    case modeCompare:
      return "Compare";
    case modeNets:
      return "Nets";
    case modeCheck:
      return m.check.confirm.open ? "export question" : "Export";
    case modeDiff:
      return "Verify";
  }
  return {};
}

text::Line row(const std::string& cap, const std::string& does, int capW) {
  text::Line l(pad(cap, capW), boldStyle);
  l.Append("  ");
  l.Append(does, brightStyle);
  return l;
}

}  // namespace

text::Block helpOverlay(const Model& m, int w, int h) {
  std::vector<keyUse> keys = keysFor(m);
  int capW = 1;
  for (const keyUse& k : keys) capW = std::max(capW, text::Width(k.cap));
  // The key column is as wide as the widest cap, but at least 1 and at most kMaxCap cells, so a
  // long cap cannot crowd out the descriptions.
  capW = std::min(capW, kMaxCap);
  text::Block rows;
  for (const keyUse& k : keys) rows.push_back(row(k.cap, k.does, capW));
  // While a field is being typed in, "?" goes to that field, so only F1 is named.
  rows.push_back(row(typingFocused(m) ? "F1" : "?/F1", "this help", capW));
  rows.push_back(row("esc", "close the help", capW));

  int boxW = std::min(w, 76);
  int inner = boxW - 5;
  // The 3 rows held back here are the ones added again for boxH.
  int room = std::max(h - 3, 1);
  text::Block body;
  if (static_cast<int>(rows.size()) <= room) {
    body = rows;
  } else {
    // Two columns before anything is left out; what still does not fit ends in "…".
    int half = (static_cast<int>(rows.size()) + 1) / 2;
    // At the full width of 76, inner is 71 and each column gets (71 - 2) / 2 = 34 cells.
    int colW = (inner - 2) / 2;
    // An odd row goes to the left: 21 rows split into 11 and 10.
    text::Block left(rows.begin(), rows.begin() + half), right(rows.begin() + half, rows.end());
    body = twoCol(truncANSI(left, colW), truncANSI(right, colW), colW);
    if (static_cast<int>(body.size()) > room) {
      body.resize(room);
      // Replaces the last row kept, so its keys are left out too. room is at least 1, which keeps
      // back() valid.
      body.back() = text::Line("… more than fits; a larger terminal shows every key", dimStyle);
    }
  }
  // With h below 4, room is still 1 and the sum would be 4; the limit keeps the popup within the
  // area.
  int boxH = std::min(static_cast<int>(body.size()) + 3, h);
  text::Block popup = popupFrame("Keys · " + viewName(m), body, boxW, boxH);
  return popup;
}

}  // namespace tui
