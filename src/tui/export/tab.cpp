// The Export tab: what is not ready, the pre-flight checks and the package manifest, the parts
// price by board count, the assembly-library summary and the rotation corrections, beside the
// board preview; the board-count and output fields below. Every verdict comes from the verdict
// module; this file only draws them and routes the tab's keys.
#include <algorithm>
#include <charconv>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "tui/app/app.hpp"
#include "tui/app/jump.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/background/records.hpp"
#include "tui/components/table.hpp"
#include "tui/export/placed.hpp"
#include "tui/export/preview.hpp"
#include "tui/export/tab.hpp"
#include "tui/verify/lastorder.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/order.hpp"
#include "verdict/rotation.hpp"

namespace tui {

namespace {

// Screen row of the first issue: tab bar, panel border, counts line, blank, issues title.
constexpr int firstIssueRow = 5;
// The pre-flight list and the manifest stand side by side in a left column wider than this.
constexpr int sideBySideAbove = 89;

// Rows left after 4 are taken off the terminal height, never fewer than 4.
int terminalRows(const Model& m) { return std::max(4, m.h - 4); }

// Both forms are two columns wide, so titles do not shift when the focus moves.
text::Line focusMark(bool focused) { return focused ? text::Line("▸ ", boldStyle) : text::Line("  "); }

// "12/14 assigned   3 warnings   15 line items".
text::Line countsLine(const Model& m, const verdict::Lines& ls) {
  // Assigned parts are counted against the active items, while the line item count at the end
  // covers all items, including those left out of the order.
  ItemCounts c = verdict::Counts(ls, boardCount(m));
  text::Line l(base::Sprintf("%d/%d assigned", c.Assigned, m.activeCount()), okStyle);
  l.Append("   ");
  l.Append(verdict::CountOf(c.Warnings, "warning", "warnings"), warnStyle);
  l.Append("   ");
  l.Append(verdict::CountOf(static_cast<int>(m.items.size()), "line item", "line items"), dimStyle);
  return l;
}

// Draws a title row and then at most issueRows(m) issues starting at check.top. mouseCheck maps
// clicks back through the same layout, so a row added above the issues must also change
// firstIssueRow.
text::Block issueBlock(const Model& m, const std::vector<Issue>& list, int width) {
  // While the board count is being edited the keys go to that field, so the issue cursor is not
  // shown even though the pane is still the current one.
  bool focused = m.check.pane == paneIssues && !m.check.qty.Focused();
  text::Block out;
  int n = static_cast<int>(list.size());
  if (n == 0) {
    text::Line l = focusMark(focused);
    // Nothing in the order is nothing checked: no claim about it.
    if (m.activeCount() == 0)
      l.Append(m.items.empty() ? "no design loaded — nothing to check" : "every line item is left out of the order",
               faintStyle);
    else
      l.Append("✓ every line item is assigned, in stock, and value-matched", okStyle);
    out.push_back(std::move(l));
    return out;
  }
  text::Line title = focusMark(focused);
  title.Append("issues to review", dimStyle);
  out.push_back(std::move(title));
  int rows = issueRows(m);
  // The model is const here and the list may have shrunk since clampIssues last ran, so the stored
  // top is brought into range for this drawing only.
  int top = std::clamp(m.check.top, 0, n - 1);
  for (int k = top; k < n && k < top + rows; ++k) {
    const Issue& is = list[k];
    if (focused && k == m.check.cur) {
      // The selected row is built as one plain string, filled with spaces to the full width, so a
      // single highlight style covers it from edge to edge instead of the per-part colours used
      // below.
      std::string row = "▶ " + pad(is.Ref, 10) + "  " + is.Label;
      row.append(std::max(0, width - text::Width(row)), ' ');
      out.push_back(truncANSI(text::Line(row, selectedRowStyle), width));
      continue;
    }
    stateLook look = stateDecor(is.Kind);
    text::Line row(look.marker, look.markerStyle);
    row.Append(" ");
    row.Append(pad(is.Ref, 10), boldStyle);
    row.Append("  ");
    row += colorIssue(is.Kind, is.Label);
    out.push_back(std::move(row));
  }
  // Counts only the issues below the window: with 20 issues, top 5 and 7 rows, it says 8 more.
  if (top + rows < n) out.push_back(text::Line(base::Sprintf("  … %d more (↓)", n - top - rows), faintStyle));
  return out;
}

text::Line manifestRow(std::string_view name, const text::Line& value) {
  text::Line l(pad(name, 14), faintStyle);
  l += value;
  return l;
}

text::Block manifestLines(const Model& m, const verdict::Lines& ls, bool cliFound) {
  verdict::Manifest mf = verdict::ManifestOf(ls, m.placements, m.fromBoard(), cliFound);
  text::Line gerbers;
  switch (mf.Gerbers) {
    case verdict::GerberSource::NoBoard:
      gerbers = text::Line("n/a — no board", faintStyle);
      break;
    case verdict::GerberSource::KicadCLI:
      gerbers = text::Line("top · bottom · drill", dimStyle);
      break;
    case verdict::GerberSource::MissingTool:
      gerbers = text::Line("needs kicad-cli", badStyle);
      break;
  }
  text::Block out{
      text::Line("Order package", boldStyle),
      manifestRow("bom.csv", text::Line(verdict::CountOf(mf.BOMLines, "line item", "line items"), dimStyle)),
      manifestRow("positions.csv", text::Line(verdict::PositionsText(mf), dimStyle)),
  };
  // The empty name keeps the 14-column indent, so this warning lines up under the positions value.
  if (std::string unplaced = verdict::NotPlacedText(mf); !unplaced.empty())
    out.push_back(manifestRow("", text::Line(unplaced, warnStyle)));
  out.push_back(manifestRow("gerbers", gerbers));
  out.push_back(manifestRow("components", text::Line(base::Sprintf("%d total", mf.Components), dimStyle)));
  return out;
}

// Why a listed placement is sent at its rotation: amber where it wants a look.
text::Line rotationWhy(const verdict::RotationCheck& c) {
  using verdict::RotationBasis;
  text::Style style = c.Basis == RotationBasis::Rule        ? faintStyle
                      : c.Basis == RotationBasis::PadsAgree ? okStyle
                                                            : warnStyle;
  return text::Line(verdict::RotationReason(c), style);
}

// Fixes and Checks are parallel lists: entry k of one explains entry k of the other. The shorter
// length bounds the loop, so neither is read past its end.
text::Block rotationRows(const verdict::RotationReview& review, int width, int shown) {
  text::Block out;
  auto degrees = [](double d) { return base::Sprintf("%g°", exporter::NormalizeRotation(d)); };
  int rows = static_cast<int>(std::min(review.Fixes.size(), review.Checks.size()));
  for (int k = 0; k < rows && k < shown; ++k) {
    const exporter::RotationFix& f = review.Fixes[k];
    std::string fp = f.Footprint;
    // Drops the library prefix up to the last colon, so "Lib:SOIC-8" shows as "SOIC-8".
    if (size_t colon = fp.rfind(':'); colon != std::string::npos) fp.erase(0, colon + 1);
    // The column is 22 wide, so a name cut to 21 still leaves a space before the next one.
    if (text::Width(fp) > 21) fp = shortenRunes(fp, 21);
    text::Line row("  ");
    row.Append(pad(f.Designator, 9), boldStyle);
    row.Append(pad(fp, 22), dimStyle);
    row.Append(pad(degrees(f.From), 8), faintStyle);
    row.Append(pad(degrees(f.To), 8), okStyle);
    row.Append(rotationWhy(review.Checks[k]));
    out.push_back(padRender(row, width));
  }
  return out;
}

}  // namespace

std::vector<Issue> issues(const Model& m) { return verdict::Issues(lines(m), boardCount(m)); }

// The issues are worked out anew on each call, so the cursor is checked against the current list;
// an empty list or an outdated cursor gives no issue.
std::optional<Issue> selectedIssue(const Model& m) {
  std::vector<Issue> list = issues(m);
  if (m.check.cur < 0 || m.check.cur >= static_cast<int>(list.size())) return std::nullopt;
  return list[m.check.cur];
}

// Reserves 24 rows for the rest of the column. A terminal 40 rows high gives 36 - 24 = 12 issues;
// at 31 rows or fewer the list stays at 3.
int issueRows(const Model& m) { return std::max(3, terminalRows(m) - 24); }

// Call this after anything that moves the cursor or changes the issues. The cursor is put in range
// first, then the window follows it: with cur 9, top 0 and 5 rows, top becomes 5 and issues 5 to 9
// show. An empty list resets both to 0.
void clampIssues(Model& m) {
  int n = static_cast<int>(issues(m).size());
  checkState& c = m.check;
  if (n == 0) {
    c.cur = c.top = 0;
    return;
  }
  int rows = issueRows(m);
  c.cur = std::clamp(c.cur, 0, n - 1);
  if (c.top > c.cur) c.top = c.cur;
  if (c.cur >= c.top + rows) c.top = c.cur - rows + 1;
  c.top = std::clamp(c.top, 0, n - 1);
}

text::Line formatCheck(const verdict::CheckLine& c) {
  switch (c.Kind) {
    case verdict::CheckKind::Passed:
      return text::Line("✓ ", okStyle).Append(c.Text, dimStyle);
    case verdict::CheckKind::Failed:
      return text::Line("✗ ", badStyle).Append(c.Text, warnStyle);
    case verdict::CheckKind::Note:
      break;
  }
  return text::Line(c.Text, faintStyle);
}

text::Line colorIssue(ItemState kind, const std::string& label) {
  switch (kind) {
    case stateUnassigned:
      return text::Line(label, faintStyle);
    case stateMismatch:
    case stateUnchecked:
      return text::Line(label, warnStyle);
    default:
      return text::Line(label, badStyle);
  }
}

// Gathers what the pre-flight checks need but cannot get from the line items alone. It runs a full
// placement review, so it does more work than a plain getter.
verdict::DesignFacts designFactsOf(const Model& m, const verdict::Lines& ls) {
  verdict::DesignFacts d;
  d.FromBoard = m.fromBoard();
  // A board that loaded but is empty counts as having no outline, the same test miniBoard uses
  // before drawing.
  d.Outline = m.board && !m.board->Empty();
  d.BoardW = m.boardW;
  d.BoardH = m.boardH;
  d.KicadCLI = m.check.cliFound;
  d.Placements = static_cast<int>(m.placements.size());
  d.CPLName = base::BaseName(m.cplPath);
  d.Fits = fitTally(m);
  verdict::PlacementReview placed = placedReview(m, ls);
  d.Seating = {placed.Checked, placed.Failing, placed.NoPads};
  d.VendorWaiting = waitingOnVendor(m);
  d.AsmLib = asmCounts(m, ls);
  return d;
}

text::Block preflightAndManifest(const Model& m, const verdict::Lines& ls, int width) {
  text::Block pre{text::Line("Pre-flight", boldStyle)};
  // The raw target is passed, so 0 here means that no board count was set.
  for (const verdict::CheckLine& c : verdict::PreflightChecks(ls, m.check.target, designFactsOf(m, ls)))
    pre.push_back(formatCheck(c));
  text::Block manifest = manifestLines(m, ls, m.check.cliFound);
  // Side by side each block gets half the width; otherwise the manifest goes below, after one
  // blank row.
  if (width > sideBySideAbove) return twoCol(pre, manifest, width / 2);
  pre.emplace_back();
  pre.insert(pre.end(), manifest.begin(), manifest.end());
  return pre;
}

// Returns nothing when no part has library data. The leading blank row belongs to the block, so no
// gap is left in the column when the block is absent.
text::Block librarySummary(const verdict::Lines& ls) {
  verdict::LibraryTally t = verdict::LibraryOf(ls);
  if (!t.AnyKnown()) return {};
  text::Block out{text::Line()};
  out.push_back(text::Line("Assembly library", boldStyle).Append("  extended parts pay a per-part setup fee", faintStyle));
  text::Line counts("  ");
  counts.Append(base::Sprintf("basic %d", t.Basic), okStyle);
  counts.Append(" · ", faintStyle);
  counts.Append(base::Sprintf("preferred %d", t.Preferred), boldStyle);
  counts.Append(" · ", faintStyle);
  counts.Append(base::Sprintf("extended %d", t.Extended), t.Extended > 0 ? warnStyle : faintStyle);
  out.push_back(std::move(counts));
  if (t.Extended > 0)
    out.push_back(text::Line(base::Sprintf("  %d %s not in the totals above — check JLCPCB's current rate", t.Extended,
                                           t.Extended == 1 ? "setup fee is" : "setup fees are"),
                             faintStyle));
  if (t.Unknown > 0)
    out.push_back(text::Line(
        "  " + verdict::CountOf(t.Unknown, "part has", "parts have") +
            " no library data — re-search on jlcpcb (^o in search) to fill it in",
        faintStyle));
  return out;
}

text::Block rotationList(const Model& m, const verdict::Lines& ls, int width) {
  verdict::RotationReview review = verdict::ReviewRotations(ls, m.placements);
  const std::vector<exporter::RotationFix>& fixes = review.Fixes;
  // Guesses can exist without any turned part; then the title and the closing note still show,
  // without the table header.
  if (fixes.empty() && review.Guesses == 0) return {};
  int manual = static_cast<int>(std::count_if(fixes.begin(), fixes.end(), [](const auto& f) { return f.Manual; }));
  text::Block out{text::Line()};
  text::Line title("JLCPCB rotation", boldStyle);
  title.Append("  " + verdict::CountOf(static_cast<int>(fixes.size()), "part", "parts") + " turned for the pick-and-place",
               faintStyle);
  if (manual > 0) title.Append(base::Sprintf(" · %d yours", manual), faintStyle);
  if (review.Guesses > 0) title.Append(base::Sprintf(" · %d guessed", review.Guesses), warnStyle);
  out.push_back(std::move(title));
  // The header widths repeat those in rotationRows (2, 9, 22, 8, 8); change them together.
  if (!fixes.empty())
    out.push_back(padRender(text::Line("  " + pad("REF", 9) + pad("FOOTPRINT", 22) + pad("BOARD", 8) + pad("CPL", 8) + "WHY",
                                       headerStyle),
                            width));
  // Every turned part is listed: the column scrolls to reach them.
  for (text::Line& row : rotationRows(review, width, static_cast<int>(fixes.size()))) out.push_back(std::move(row));
  if (review.Guesses > 0)
    out.push_back(padRender(text::Line(std::string("  ") + verdict::GuessedNote, faintStyle), width));
  return out;
}

// The hint follows updateCheck: left and right pan from either the issues or the board pane, but
// plain up and down pan only while the board has the focus.
std::string boardCaption(const Model& m) {
  std::string hint = m.check.pane == paneBoard ? "+- zoom · ←→↑↓ pan · 0 reset" : "+- zoom · ←→ pan · 0 reset · tab to pan ↑↓";
  if (m.placements.empty()) return hint;
  return base::Sprintf("%d placed · %s", static_cast<int>(m.placements.size()), hint);
}

text::Block boardPane(const Model& m, int width, int height) {
  text::Line head = focusMark(m.check.pane == paneBoard);
  head += boardHeader(m);
  if (m.boardW > 0) head.Append(base::Sprintf("%.1f × %.1f mm", m.boardW, m.boardH), faintStyle);
  if (m.boardv.zoom > 1) head.Append(base::Sprintf("  %.1f×", m.boardv.zoom), warnStyle);
  text::Block out{head, text::Line("  " + boardCaption(m), faintStyle)};
  // Two rows are already taken by the header and caption. With fewer than 4 rows in all the
  // drawing is left out; from there it gets height - 4, at least 1, and miniBoard itself refuses a
  // height of 1.
  if (height - 2 >= 2)
    for (text::Line& l : miniBoard(m, width, std::max(1, height - 4))) out.push_back(std::move(l));
  return out;
}

namespace {

// Rows of the tab's two columns: the board-count field takes a row of its own while it is edited.
int columnRowsOf(const Model& m) { return std::max(1, m.contentH() - 2 - (m.check.qty.Focused() ? 1 : 0)); }

// The left column whole: counts, issues, pre-flight and manifest, pricing, library, rotations.
text::Block leftColumn(const Model& m, int L) {
  // One reading of the line items serves every block of the frame.
  verdict::Lines ls = lines(m);
  std::vector<Issue> list = verdict::Issues(ls, boardCount(m));
  // These two rows, then the issue title, are what firstIssueRow counts below the tab bar and the
  // border, so issueBlock has to come straight after them.
  text::Block left{countsLine(m, ls), text::Line()};
  for (text::Line& l : issueBlock(m, list, L)) left.push_back(std::move(l));
  for (text::Line& l : placementBlock(placedReview(m, ls), L)) left.push_back(std::move(l));
  left.emplace_back();
  for (text::Line& l : preflightAndManifest(m, ls, L)) left.push_back(std::move(l));
  left.emplace_back();
  // Each block is copied from the list because initializer list elements are const; the copy is
  // what lets its rows be moved out. Empty blocks add nothing.
  for (text::Block part : {pricingBlock(m, ls, L), librarySummary(ls), rotationList(m, ls, L)})
    for (text::Line& l : part) left.push_back(std::move(l));
  return left;
}

// The first row of the left column that can be shown, and the most it can scroll: while the
// column is longer than its rows, the last row is the position mark.
int maxColumnScroll(int length, int rows) { return length > rows ? length - (rows - 1) : 0; }

// The rows of the left column from the scroll position, the last of them saying where they are.
text::Block scrolledColumn(const text::Block& left, int scroll, int rows) {
  int n = static_cast<int>(left.size());
  // A column that fits is returned whole without a position mark. With fewer than 2 rows there is
  // no room for both content and the mark.
  if (n <= rows || rows < 2) return left;
  int from = std::clamp(scroll, 0, maxColumnScroll(n, rows));
  int shown = rows - 1;
  text::Block out(left.begin() + from, left.begin() + std::min(n, from + shown));
  std::string where = base::Sprintf("  ── %d–%d of %d", from + 1, std::min(n, from + shown), n);
  if (from + shown < n) where += " · pgdn more";
  if (from > 0) where += " · pgup back";
  out.push_back(text::Line(where + " ──", faintStyle));
  return out;
}

}  // namespace

// The frame is the two columns, the board-count field while it is edited, the output field and a
// hint row. columnRowsOf gives up one row for the board-count field, so opening it does not push
// the hint down unless the height is already at its minimum.
text::Block viewCheck(const Model& m, int W, int H) {
  if (m.check.placed.open) return viewPlaced(m, W, H);
  int L = W / 2;
  // One column is left between the two halves.
  int R = W - L - 1;
  bool editingQty = m.check.qty.Focused();
  int columnRows = columnRowsOf(m);
  text::Block left = scrolledColumn(leftColumn(m, L), m.check.scroll, columnRows);

  text::Block out = sideBySide(left, boardPane(m, R, columnRows), L, W, columnRows);
  if (editingQty) out.push_back(text::Line("▸ ", boldStyle) + m.check.qty.View());
  bool outFocused = m.check.pane == paneOutput;
  text::Line output = outFocused ? text::Line("▸ Output  ", boldStyle) : text::Line("  ").Append("Output  ", faintStyle);
  out.push_back(output + m.check.out.View());
  out.push_back(text::Line(outFocused ? "  enter export · tab moves on · esc back to the issues"
                                      : "  enter opens the issue · x export · p as placed · v verify against a bom · tab moves pane",
                           faintStyle));
  return out;
}

namespace {

// Change panes through here: the output field must hold the focus exactly when its pane is
// current, or its drawing and the key routing would disagree.
void focusPane(Model& m, checkPane pane) {
  m.check.pane = pane;
  if (pane == paneOutput)
    m.check.out.Focus();
  else
    m.check.out.Blur();
}

// Digits and the editing keys; letters cannot reach the board count.
bool editsBoardCount(std::string_view k) {
  static constexpr std::string_view keys[] = {"left", "right", "backspace", "ctrl+a", "ctrl+e", "ctrl+u", "ctrl+w"};
  return (k.size() == 1 && k[0] >= '0' && k[0] <= '9') || std::find(std::begin(keys), std::end(keys), k) != std::end(keys);
}

// Esc closes the field and keeps the old target. Tab and enter accept it: an empty field clears
// the target to 0, "25" sets 25, and anything that is not a whole number from 1 up leaves the old
// target without a message.
Cmd updateQty(Model& m, const term::KeyMsg& key) {
  textfield& f = m.check.qty;
  const std::string& k = key.Name;
  if (k == "esc") {
    f.Blur();
  } else if (k == "tab" || k == "enter") {
    f.Blur();
    // Kept as a string: Value() hands back a temporary, and a view of it would dangle.
    std::string t(base::TrimSpace(f.Value()));
    int n = 0;
    // Parsing must use up the whole text, which the check on end below enforces. A number too
    // large for int sets ec and is refused as well.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty()) {
      m.check.target = 0;
    } else if (ec == std::errc() && end == t.data() + t.size() && n >= 1) {
      m.check.target = n;
      m.flash = "pricing for " + verdict::CountOf(n, "board", "boards");
    }
    // The issues depend on the board count, so a new count can shorten the list under the cursor.
    clampIssues(m);
  } else if (editsBoardCount(k)) {
    // Other keys are dropped while the field is open, so they cannot switch tabs or start an
    // export by accident.
    f.Update(k, key.Text);
  }
  return {};
}

// Only the keys tested here leave the field; everything else is handed to it as text, so letters
// such as x and q are typed instead of acting as shortcuts.
Cmd updateOutput(Model& m, const term::KeyMsg& key) {
  const std::string& k = key.Name;
  if (k == "esc" || k == "tab") {
    focusPane(m, paneIssues);
  } else if (k == "shift+tab") {
    focusPane(m, paneBoard);
  } else if (k == "enter") {
    // The focus goes back to the issues before the export is requested, so the field no longer
    // takes keys afterwards.
    focusPane(m, paneIssues);
    return requestExport(m);
  } else {
    m.check.out.Update(k, key.Text);
  }
  return {};
}

// The target index may lie outside the list; clampIssues corrects it, so moving up from the first
// issue gives -1 and lands on 0.
void moveIssue(Model& m, int to) {
  m.check.cur = to;
  m.check.scroll = 0;  // the issues are at the top of the column
  clampIssues(m);
}

// Scrolls the left column by `step` rows, within what it holds.
void scrollColumn(Model& m, int step) {
  // The column is built in full just to count its rows. The width must be the one it is drawn
  // with, since the pre-flight block changes height when it goes side by side.
  int most = maxColumnScroll(static_cast<int>(leftColumn(m, m.contentW() / 2).size()), columnRowsOf(m));
  m.check.scroll = std::clamp(m.check.scroll + step, 0, most);
}

}  // namespace

// The order of these checks is the order of precedence: the confirm dialog, then the two text
// fields, then the placed view, then tab switching, and only then the tab's own keys. Moving a
// shortcut above the text fields would take characters away from what the user types.
Cmd updateCheck(Model& m, const term::KeyMsg& key) {
  if (m.check.confirm.open) return updateConfirmKey(m, key);
  if (m.check.qty.Focused()) return updateQty(m, key);
  if (m.check.pane == paneOutput) return updateOutput(m, key);
  if (m.check.placed.open) {
    // The tab keys still switch tabs; coming back shows the Export tab itself.
    if (tabKeyResult r = tabSwitchKey(m, key.Name); r.handled) {
      m.check.placed.open = false;
      return r.cmd;
    }
    return updatePlaced(m, key);
  }
  if (tabKeyResult r = tabSwitchKey(m, key.Name); r.handled) return r.cmd;
  const std::string& k = key.Name;
  bool board = m.check.pane == paneBoard;
  // A scrolled column shows one row fewer than its height because of the position mark, and a page
  // moves one less again, so one line stays in view: 20 rows show 19 lines and move 18.
  int page = std::max(1, columnRowsOf(m) - 2);
  // This is -1 when there are no issues, so down goes straight to scrolling the column.
  int last = static_cast<int>(issues(m).size()) - 1;
  if (k == "up" || k == "k") {
    // On the issues pane a scrolled column first moves back up one row at a time; only at scroll 0
    // does the key move the issue cursor, which keeps the cursor's row in sight.
    if (board)
      m.boardv.pan(0, -boardState::panStep);
    else if (m.check.scroll > 0)
      scrollColumn(m, -1);
    else
      moveIssue(m, m.check.cur - 1);
  } else if (k == "down" || k == "j") {
    // Past the last issue, and while the column is scrolled, the arrows scroll the column.
    if (board)
      m.boardv.pan(0, boardState::panStep);
    else if (m.check.scroll > 0 || m.check.cur >= last)
      scrollColumn(m, +1);
    else
      moveIssue(m, m.check.cur + 1);
  } else if (k == "pgdown" || k == "ctrl+d") {
    scrollColumn(m, +page);
  } else if (k == "pgup" || k == "ctrl+u") {
    scrollColumn(m, -page);
  } else if (m.boardv.viewKey(k)) {
  } else if (k == "home" || k == "g") {
    moveIssue(m, 0);
  } else if (k == "end" || k == "G") {
    moveIssue(m, static_cast<int>(issues(m).size()) - 1);
  } else if (k == "e" || k == "/") {
    focusPane(m, paneOutput);
  } else if (k == "q") {
    // The field opens empty, so typing replaces the old count, and pressing enter at once clears
    // it.
    m.check.qty.SetValue("");
    m.check.qty.Focus();
  } else if (k == "x") {
    return requestExport(m);
  } else if (k == "v") {
    openVerify(m);
  } else if (k == "p") {
    // Assigning a fresh value opens the view with its other fields at their defaults instead of
    // where it was last left.
    m.check.placed = {.open = true};
  } else if (k == "t" || k == "b" || k == "i") {
    return openRender(m, k == "t" ? "top" : k == "b" ? "bottom" : "iso");
  } else if (k == "enter") {
    // Enter opens the selected issue unless the board pane has the focus; on the board, or with no
    // issue left, it asks for the export.
    if (std::optional<Issue> is = selectedIssue(m); is && !board) {
      jumpToComponent(m, is->Ref);
      return {};
    }
    return requestExport(m);
  } else if (k == "tab") {
    focusPane(m, static_cast<checkPane>((m.check.pane + 1) % 3));
  } else if (k == "shift+tab") {
    // Adding 2 modulo 3 steps back one pane without going negative: pane 0 goes to 2.
    focusPane(m, static_cast<checkPane>((m.check.pane + 2) % 3));
  } else if (k == "esc") {
    return gotoTab(m, modeTable);
  }
  return {};
}

// The wheel scrolls the whole left column wherever the pointer is. A left click on an issue
// selects it and opens its line item in the table tab.
Cmd mouseCheck(Model& m, const mouseEvent& ev) {
  // The order as placed is worked from the keyboard; the issue rows it covers take no clicks.
  if (m.check.placed.open) return {};
  int n = static_cast<int>(issues(m).size());
  if (ev.wheel) {
    scrollColumn(m, ev.button == term::MouseButton::WheelUp ? -3 : 3);
    return {};
  }
  if (!ev.click || ev.button != term::MouseButton::Left || n == 0) return {};
  // Issues are drawn in the left column only.
  if (ev.x < 2 || ev.x >= 2 + m.contentW() / 2) return {};
  // Turns the screen row into an issue index: the column scroll gives the row within the column,
  // and top adds the issues hidden above the window. With y 7, scroll 0 and top 4, it is 7 + 0 + 4
  // - 5 = 6.
  int i = ev.y + m.check.scroll + m.check.top - firstIssueRow;
  // The window may hold fewer issues than it has rows near the end of the list. The bound also
  // keeps the "more" row and the blocks below from counting as issues.
  int shown = std::min(issueRows(m), n - std::clamp(m.check.top, 0, n - 1));
  if (i < 0 || i >= n || ev.y + m.check.scroll - firstIssueRow >= shown) return {};
  focusPane(m, paneIssues);
  m.check.cur = i;
  // The issue is turned into an item index before the tab changes, because the table's cursor
  // counts positions in m.view, not issues or items.
  int item = issues(m)[i].Idx;
  Cmd cmd = gotoTab(m, modeTable);
  // An item hidden by the filter is not in the view; the table then opens with its cursor where it
  // was.
  if (auto at = std::find(m.view.begin(), m.view.end(), item); at != m.view.end())
    m.cursor = static_cast<int>(at - m.view.begin());
  // Runs after the cursor is set, so the scroll is adjusted for the new row.
  clampScroll(m);
  return cmd;
}

}  // namespace tui
