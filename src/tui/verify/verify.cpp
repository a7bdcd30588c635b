// The Verify view: does a BOM (usually the one inside an order sent earlier) match the design?
// The schematic beside the design, the board as saved on disk and the BOM are compared off the
// event thread; the result is a table of designators, filtered, scrolled and followed from here.
#include "tui/verify/verify.hpp"

#include <algorithm>
#include <exception>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/design.hpp"
#include "kicad/sch.hpp"
#include "tui/app/app.hpp"
#include "tui/app/jump.hpp"
#include "tui/components/table.hpp"
#include "tui/verify/lastorder.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

using kicad::DiffKind;
using kicad::Side;

constexpr int refW = 9;
constexpr int scrollStep = 8;

// The starting values are the narrowest layout; a smaller screen scrolls sideways instead of
// squeezing them.
struct diffWidths {
  int g = 22;  // WHAT
  int h = 36;  // each side
  int C = 0;   // the whole row
};

// Shares out what a screen has beyond 154 columns: a third, up to 22, goes to WHAT and the rest
// evenly to the three sides. At 190 there are 36 spare, so WHAT gets 22 + 12 = 34 and each side 36
// + 24 / 3 = 44.
diffWidths widthsFor(int W) {
  diffWidths d;
  int e = W - 154;
  if (e > 0) {
    int extra = std::min(e / 3, 22);
    d.g = 22 + extra;
    d.h = 36 + (e - extra) / 3;
  }
  // The 23 fixed columns are the mark (2), the designator (9) and four separators of 3. At width
  // 154 the row is 22 + 108 + 23 = 153, leaving one column for the scroll bar.
  d.C = d.g + 3 * d.h + 23;
  return d;
}

// Tells whether a comparison is there to show. It stays true when a later run fails, because
// updateDiffDone then leaves the old result in place; d.ran says how the last run went.
bool hasResult(const Model& m) { return !m.diff.res.SchPath.empty(); }

// The order has to match the cells in rowLine and the titles in diffTable, which are paired with
// it by index.
const Side sides[] = {Side::Sch, Side::PCB, Side::BOM};

bool differsOn(const kicad::Row& row, Side s) { return std::find(row.Sides.begin(), row.Sides.end(), s) != row.Sides.end(); }

// The reference side is tested before the differing ones, so it stays green in a row that
// disagrees and the colour of fault falls on the others.
text::Style cellStyle(const kicad::Row& row, Side s) {
  if (row.Agrees()) return faintStyle;
  if (s == row.Ref) return okStyle;
  if (differsOn(row, s)) return row.Severe() ? badStyle : warnStyle;
  return faintStyle;
}

text::Style whatStyle(const kicad::Row& row) {
  if (row.Agrees()) return faintStyle;
  return row.Severe() ? badStyle : warnStyle;
}

// A row can agree and still not be a part to fit: when the reference marks it DNP or off the BOM
// it gets the empty-set sign instead of the tick.
std::string markGlyph(const kicad::Row& row) {
  if (row.Severe()) return "!";
  if (!row.Agrees()) return "~";
  const kicad::Cell& ref = row.CellOf(row.Ref);
  return ref.DNP || ref.OffBOM ? "∅" : "✓";
}

text::Line fileLine(const Model& m) {
  std::string sch = schPath(m);
  if (sch.empty()) return text::Line("no design open — load a board or bom first", badStyle);
  if (!hasResult(m)) {
    text::Line l("schematic will be found beside ", faintStyle);
    l.Append(base::BaseName(sch), dimStyle);
    return l;
  }
  const kicad::SchDiff& r = m.diff.res;
  text::Line l("sch ", faintStyle);
  l.Append(base::BaseName(r.SchPath), boldStyle);
  if (!r.PCBPath.empty()) {
    l.Append("  ·  pcb ", faintStyle);
    l.Append(base::BaseName(r.PCBPath), boldStyle);
  }
  l.Append("  ·  bom ", faintStyle);
  l.Append(base::BaseName(r.BOMPath), boldStyle);
  return l;
}

// The first case that holds wins. While the path is being typed its completions replace an older
// error or summary, but a running comparison takes precedence over them.
text::Line statusLine(const Model& m, int width) {
  const diffState& d = m.diff;
  if (d.field.Focused() && !d.load) return diffCandidateLine(m, width);
  if (d.load) return text::Line(m.spin.Frame() + " reading the schematic…");
  if (!d.err.empty()) return text::Line("✗ " + d.err, badStyle);
  if (!hasResult(m)) return text::Line("enter a bom path and press enter", faintStyle);
  if (!d.res.Findings.empty()) return text::Line(d.res.Summary(), warnStyle);
  return text::Line("✓ " + d.res.Summary(), okStyle);
}

text::Style kindStyle(DiffKind k) {
  switch (k) {
    case DiffKind::Missing:
    case DiffKind::NotInSchematic:
      return badStyle;
    case DiffKind::DNPListed:
    case DiffKind::Value:
    case DiffKind::PartCode:
      return warnStyle;
    default:
      return dimStyle;
  }
}

// "pcb: 2 missing, 1 value" for the findings on one side; empty without any.
text::Line sideCounts(const kicad::SchDiff& r, Side s) {
  // Fixes the order in which the kinds are listed. A kind left out of this array would not be
  // counted at all.
  static constexpr DiffKind order[] = {DiffKind::Missing, DiffKind::NotInSchematic, DiffKind::DNPListed,
                                       DiffKind::Value,   DiffKind::Footprint,      DiffKind::PartCode,
                                       DiffKind::ExcludedListed};
  text::Line parts;
  for (DiffKind k : order) {
    int n = static_cast<int>(std::count_if(r.Findings.begin(), r.Findings.end(),
                                           [&](const kicad::Finding& f) { return f.Side == s && f.Kind == k; }));
    if (n == 0) continue;
    if (!parts.Empty()) parts.Append(", ", faintStyle);
    parts.Append(base::Sprintf("%d %s", n, kicad::String(k)), kindStyle(k));
  }
  if (parts.Empty()) return parts;
  text::Line l(kicad::String(s) + ": ", boldStyle);
  l += parts;
  return l;
}

// Draws one cell of the scroll bar for r visible rows out of n. With r 20, n 80 and top 30 the
// thumb is 20 * 20 / 80 = 5 cells and starts at 30 * 15 / 60 = 7; at the last top, 60, it starts
// at 15 and ends on the bottom row.
text::Line scrollCell(const Model& m, int row, int r, int n) {
  // Everything fits, so there is no bar, and n - r below is at least 1.
  if (n <= r) return text::Line(" ");
  int thumb = std::max(1, r * r / n);
  int start = m.diff.top * (r - thumb) / std::max(1, n - r);
  bool on = row >= start && row < start + thumb;
  return on ? text::Line("█", boldStyle) : text::Line("│", ruleStyle);
}

text::Line rowLine(const kicad::Row& row, bool selected, const diffWidths& w) {
  std::string cols[] = {pad(row.Designator, refW), pad(row.What(), w.g), pad(row.Sch.Text(), w.h),
                        pad(row.PCB.Text(), w.h), pad(row.BOM.Text(), w.h)};
  // The selected row is one plain text in a single style, so the highlight runs unbroken. Its
  // two-cell mark and three-blank gaps are as wide as the mark and separators of other rows, which
  // keeps the columns in line.
  if (selected) {
    std::string line = "▶" + markGlyph(row);
    for (int k = 0; k < 5; ++k) line += (k > 0 ? "   " : "") + cols[k];
    return text::Line(pad(line, w.C), selectedRowStyle);
  }
  text::Line l = diffMark(row);
  const text::Line sep(" │ ", faintStyle);
  l.Append(cols[0], row.Agrees() ? dimStyle : boldStyle);
  l += sep;
  l.Append(cols[1], whatStyle(row));
  for (int k = 0; k < 3; ++k) {
    l += sep;
    l.Append(cols[2 + k], cellStyle(row, sides[k]));
  }
  return l;
}

// Takes the target as it comes, which can be -1 when the list is empty; updateDiffKey calls
// clampDiff afterwards.
void moveDiffCursor(Model& m, int to) { m.diff.cursor = to; }

}  // namespace

// The place the schematic is looked for from: the board file if there is one, else the folder of
// the BOM. It is empty when neither is loaded.
std::string schPath(const Model& m) {
  if (!m.pcbPath.empty()) return m.pcbPath;
  if (!m.bomPath.empty()) return base::DirName(m.bomPath);
  return "";
}

// Works from its arguments alone and touches no Model, so it can run off the event thread. The
// first input that fails to load ends it with that error.
base::Result<kicad::SchDiff> runDiff(const std::string& sch, const std::string& pcb, Side ref,
                                     const std::string& bomPath) {
  if (sch.empty()) return base::Error("open a design first — the schematic is found beside it");
  auto schematic = kicad::LoadSchematic(sch);
  if (!schematic) return schematic.error();
  std::vector<kicad::Item> board;
  // Without a board the list stays empty and the comparison still runs.
  if (!pcb.empty()) {
    // The board as saved: choices not yet written back are not what the order was made from.
    auto design = kicad::Load(pcb);
    if (!design) return design.error();
    board = std::move(design->Items);
  }
  auto bom = importOrderBOM(bomPath);
  if (!bom) return bom.error();
  kicad::SchDiff res = kicad::Compare(*schematic, board, *bom, ref);
  // Compare is not given these paths; they are added here for fileLine to show.
  res.PCBPath = pcb;
  res.BOMPath = bomPath;
  return res;
}

// The arguments are copied into the task, so later changes to the field or the design do not reach
// a comparison already under way.
Cmd diffCmd(const std::string& sch, const std::string& pcb, Side ref, const std::string& bomPath) {
  return term::Task<Msg>([sch, pcb, ref, bomPath]() -> Msg {
    // Caught here so that a failure ends the view's "running" state like any other error.
    try {
      auto res = runDiff(sch, pcb, ref, bomPath);
      if (!res) return diffDoneMsg{{}, res.error()};
      return diffDoneMsg{std::move(*res), std::nullopt};
    } catch (const std::exception& e) {
      return diffDoneMsg{{}, base::Error(std::string("compare failed: ") + e.what())};
    }
  });
}

// Reads the path from the field, so callers set the field first. An empty one sets an error and
// starts nothing. The previous result is kept until the new one arrives.
Cmd startDiff(Model& m) {
  std::string path(base::TrimSpace(m.diff.field.Value()));
  if (path.empty()) {
    m.diff.err = "type the path to a bom csv or an order zip";
    return {};
  }
  m.diff.err.clear();
  m.diff.load = true;
  m.diff.cursor = 0;
  m.diff.top = 0;
  return diffCmd(schPath(m), m.pcbPath, m.diff.ref, path);
}

// A failure keeps the earlier result and shows the error in the status line; success replaces the
// result and announces its summary.
Cmd updateDiffDone(Model& m, const diffDoneMsg& msg) {
  m.diff.load = false;
  if (msg.err) {
    m.diff.err = msg.err->Message();
    m.diff.ran = false;
  } else {
    m.diff.err.clear();
    m.diff.ran = true;
    m.diff.res = msg.res;
    m.flash = m.diff.res.Summary();
  }
  // The new result may have fewer rows than the old, so cursor and window must be brought back
  // into range.
  clampDiff(m);
  return {};
}

// Returns indices into res.Rows; cursor and top count positions in this list, not in Rows. For
// rows that agree, differ severely and differ mildly, showDiffering gives 1 and 2, showSerious
// just 1.
std::vector<int> diffShown(const Model& m) {
  std::vector<int> out;
  const std::vector<kicad::Row>& rows = m.diff.res.Rows;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const kicad::Row& r = rows[i];
    bool keep = m.diff.show == showEvery || (m.diff.show == showDiffering && !r.Agrees()) ||
                (m.diff.show == showSerious && r.Severe());
    if (keep) out.push_back(i);
  }
  return out;
}

// The nine lines are the five above the table, its head and rule, the horizontal scroll row and
// the footer. Adding a line to viewDiff or diffTable means changing this number.
int diffPage(const Model& m) { return std::max(1, m.contentH() - 9); }

// How far the table can move left. At width 120 the row takes 153 columns plus one for the scroll
// bar, so the limit is 34; at 154 it is 0.
int diffMaxHoff(const Model& m) {
  int W = m.contentW();
  return std::max(0, widthsFor(W).C + 1 - W);
}

// Needed after any change to the rows, the filter, the cursor or the sideways offset, as drawing
// relies on the cursor and top being in range.
void clampDiff(Model& m) {
  clampWindow(m.diff.cursor, m.diff.top, static_cast<int>(diffShown(m).size()), diffPage(m));
  m.diff.hoff = std::clamp(m.diff.hoff, 0, diffMaxHoff(m));
}

Cmd updateDiffKey(Model& m, const term::KeyMsg& key) {
  diffState& d = m.diff;
  const std::string& k = key.Name;
  // The focused field takes every key, so the letter commands further down cannot fire while a
  // path is typed.
  if (d.field.Focused()) {
    if (k == "esc") {
      d.field.Blur();
    } else if (k == "enter") {
      d.field.Blur();
      return startDiff(m);
    } else if (k == "tab" || k == "shift+tab") {
      completion c = completeBOMPath(d.field.Value());
      if (c.completed) {
        d.field.SetValue(c.path);
        // The path no longer matches the result on show, so "m" must not rerun the comparison on
        // its own.
        d.ran = false;
      } else if (diffCandidates(d.field.Value()).entries.empty()) {
        d.field.Blur();
      }
    } else {
      std::string before = d.field.Value();
      d.field.Update(key.Name, key.Text);
      if (d.field.Value() != before) d.ran = false;
    }
    return {};
  }
  if (tabKeyResult t = tabSwitchKey(m, k); t.handled) return t.cmd;
  std::vector<int> shown = diffShown(m);
  int n = static_cast<int>(shown.size());
  int r = diffPage(m);
  if (k == "enter") {
    // Before any comparison the path (the newest order, filled in on entry) is what enter acts on.
    if (!hasResult(m)) return startDiff(m);
    // The cursor goes through shown to reach the real row, since the filter may hide rows before
    // it.
    if (d.cursor >= 0 && d.cursor < n) jumpToComponent(m, d.res.Rows[shown[d.cursor]].Designator);
    return {};
  }
  if (k == "r") return startDiff(m);
  if (k == "o") return pickOrder(m, 0);
  if (k == "O") return usePrevOrder(m);
  if (k == "i" || k == "e" || k == "/" || k == "tab" || k == "shift+tab") {
    d.field.Focus();
    return {};
  }
  if (k == "esc") return gotoTab(m, modeCheck);
  if (k == "m") {
    // Steps through the three sides and back to the first, which relies on their values being 0 to
    // 2.
    d.ref = static_cast<Side>((static_cast<int>(d.ref) + 1) % 3);
    // Without a finished run for this path the new reference just waits for the next comparison.
    if (d.ran) return startDiff(m);
  } else if (k == "up" || k == "k") {
    moveDiffCursor(m, std::max(d.cursor - 1, 0));
  } else if (k == "down" || k == "j") {
    moveDiffCursor(m, std::min(d.cursor + 1, n - 1));
  } else if (k == "pgup") {
    moveDiffCursor(m, std::max(d.cursor - r, 0));
  } else if (k == "pgdown") {
    moveDiffCursor(m, std::min(d.cursor + r, n - 1));
  } else if (k == "home" || k == "g") {
    moveDiffCursor(m, 0);
  } else if (k == "end" || k == "G") {
    moveDiffCursor(m, n - 1);
  } else if (k == "left" || k == "h") {
    d.hoff = std::clamp(d.hoff - scrollStep, 0, diffMaxHoff(m));
  } else if (k == "right" || k == "l") {
    d.hoff = std::clamp(d.hoff + scrollStep, 0, diffMaxHoff(m));
  } else if (k == "s") {
    d.show = static_cast<diffShow>((d.show + 1) % 3);
    // Positions in the old list mean nothing under the new filter.
    d.cursor = d.top = 0;
  } else {
    return {};
  }
  // The moves above rely on this: it corrects the cursor and scrolls the window to follow it.
  clampDiff(m);
  return {};
}

text::Line diffMark(const kicad::Row& row) {
  // Of two agreeing rows, the glyph tells the fitted part (green) from the one left off (faint),
  // so the tick here must be the one markGlyph returns.
  text::Style style = row.Severe() ? badStyle : !row.Agrees() ? warnStyle : markGlyph(row) == "✓" ? okStyle : faintStyle;
  text::Line l(markGlyph(row), style);
  l.Append(" ");
  return l;
}

text::Line diffCandidateLine(const Model& m, int width) {
  dirListing l = diffCandidates(m.diff.field.Value());
  if (l.entries.empty()) return text::Line("no csv or zip in " + l.folder + " — tab completes folders too", faintStyle);
  text::Line prefix("tab completes  ", faintStyle);
  text::Line entries;
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const fsEntry& e = l.entries[i];
    std::string name = e.name + (e.isDir ? "/" : "");
    int gap = entries.Empty() ? 0 : 2;
    // The 12 columns are kept free for the closing "+N more". diffCandidates stops at 60 entries,
    // so with its two blanks that text takes at most 10.
    if (width < prefix.Width() + entries.Width() + gap + text::Width(name) + 12) {
      if (gap > 0) entries.Append("  ", faintStyle);
      // Entry i did not fit either, so the count includes it.
      entries.Append(base::Sprintf("+%d more", static_cast<int>(l.entries.size() - i)), faintStyle);
      break;
    }
    if (gap > 0) entries.Append("  ", faintStyle);
    entries.Append(name, e.isDir ? boldStyle : okStyle);
  }
  return prefix + entries;
}

// Counts the findings by side, then adds what limits the comparison: unread sheets, missing
// columns and a code reference other than the schematic. With none of these it falls back to plain
// totals.
text::Line diffCounts(const Model& m) {
  const kicad::SchDiff& r = m.diff.res;
  std::vector<text::Line> pieces;
  for (Side s : {Side::PCB, Side::BOM})
    if (text::Line l = sideCounts(r, s); !l.Empty()) pieces.push_back(std::move(l));
  if (r.SkippedDNP > 0) pieces.emplace_back(base::Sprintf("%d dnp rightly absent", r.SkippedDNP), faintStyle);
  for (const std::string& sheet : r.Unread) pieces.emplace_back("unread sheet " + sheet, badStyle);
  if (!r.NotCompared.empty()) pieces.emplace_back("no " + base::Join(r.NotCompared, "/") + " column", warnStyle);
  if (r.CodeRef != Side::Sch) pieces.emplace_back("codes vs the " + kicad::String(r.CodeRef), faintStyle);
  if (pieces.empty())
    return text::Line(
        base::Sprintf("%d symbols · %d on the pcb · %d bom designators", r.SchCount, r.PCBCount, r.BOMCount),
        faintStyle);
  text::Line out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.Append(" · ", faintStyle);
    out += pieces[i];
  }
  return out;
}

// Returns the same number of lines whatever the result holds, so the scroll row and footer stay in
// place.
text::Block diffTable(const Model& m) {
  int W = m.contentW();
  diffWidths w = widthsFor(W);
  int r = diffPage(m);
  // Clamped again because the width may have changed since the offset was set, and m cannot be
  // altered here.
  int off = std::clamp(m.diff.hoff, 0, diffMaxHoff(m));
  // Cuts the visible window out of the full row and adds the scroll cell after the cut, so the bar
  // keeps to the last column while the table moves beneath it.
  auto shifted = [&](const text::Line& line, const text::Line& scroll) {
    return padRender(text::Cut(line, off, off + W - 1), W - 1) + scroll;
  };
  text::Block out;
  // Taken from the result rather than from d.ref, which "m" may have moved on since; the diamond
  // has to mark the side these rows were judged against.
  Side used = hasResult(m) ? m.diff.res.Ref : Side::Sch;
  static constexpr std::string_view titles[] = {"SCHEMATIC", "PCB", "BOM"};
  std::vector<std::string> names;
  for (int k = 0; k < 3; ++k)
    names.push_back(pad(std::string(titles[k]) + (hasResult(m) && sides[k] == used ? " ◆" : ""), w.h));
  std::string head = "  " + pad("REF", refW) + " │ " + pad("WHAT", w.g) + " │ " + base::Join(names, " │ ");
  out.push_back(shifted(text::Line(pad(head, w.C), headerStyle), text::Line(" ")));
  out.push_back(shifted(text::Repeat("─", w.C, ruleStyle), text::Line(" ")));

  std::vector<int> shown = diffShown(m);
  int n = static_cast<int>(shown.size());
  // Runs over all rows of the page; those past the end are drawn blank but still carry their piece
  // of the bar.
  for (int k = 0; k < r; ++k) {
    int pos = m.diff.top + k;
    text::Line line;
    if (pos < n) {
      line = rowLine(m.diff.res.Rows[shown[pos]], pos == m.diff.cursor, w);
    } else if (k == 0 && n == 0 && hasResult(m)) {
      line = text::Line(base::Sprintf("  nothing at this filter — %d designators hidden, press s for %s",
                                      static_cast<int>(m.diff.res.Rows.size()),
                                      String(static_cast<diffShow>((m.diff.show + 1) % 3))),
                        faintStyle);
    }
    out.push_back(shifted(line, scrollCell(m, k, r, n)));
  }
  out.push_back(hScrollRow(W - 1, w.C, off) + text::Line(" "));
  return out;
}

text::Line diffFooter(const Model& m, int width) {
  const diffState& d = m.diff;
  if (d.field.Focused()) return text::Line("  tab complete · enter compare · esc leaves the path", faintStyle);
  // The newest order is offered until there is a result or an error to deal with.
  if (!hasResult(m) && d.err.empty() && !d.orders.empty()) {
    const orderFile& o = d.orders.front();
    text::Line l("  o ", faintStyle);
    l.Append(o.Name(), boldStyle);
    l.Append("  (" + orderTime(o) + ")", faintStyle);
    l.Append("   O older · tab type a path · esc back", faintStyle);
    return l;
  }
  int n = static_cast<int>(diffShown(m).size());
  text::Line right(base::Sprintf("%d of %d · ↑↓ rows · ←→ columns · esc back", n, static_cast<int>(d.res.Rows.size())),
                   faintStyle);
  text::Line left("  enter opens it in Components · s ", faintStyle);
  left.Append(String(d.show), boldStyle);
  left.Append(" · m against ", faintStyle);
  left.Append(kicad::String(d.ref), boldStyle);
  // Too narrow for both halves, so the left one shrinks to the filter and the row count on the
  // right is kept.
  if (width < left.Width() + right.Width() + 1) {
    left = text::Line("  s ", faintStyle);
    left.Append(String(d.show), boldStyle);
  }
  return left + text::Blanks(std::max(1, width - left.Width() - right.Width())) + right;
}

text::Block viewDiff(const Model& m, int width, int height) {
  const diffState& d = m.diff;
  bool typing = d.field.Focused();
  text::Block body;
  text::Line intro(typing ? text::Line("  ") : text::Line("▸ ", boldStyle));
  intro.Append("does a bom match this design? point it at one, or press ", dimStyle);
  intro.Append("o", boldStyle);
  intro.Append(" for the last order you sent", dimStyle);
  body.push_back(intro);
  text::Line path(typing ? text::Line("▸ ", boldStyle) : text::Line("  "));
  path += d.field.View();
  body.push_back(path);
  body.push_back(fileLine(m));
  body.push_back(statusLine(m, width));
  body.push_back(hasResult(m) ? diffCounts(m) : text::Line());
  for (text::Line& l : diffTable(m)) body.push_back(std::move(l));

  text::Block out;
  // One line is held back for the footer. At a height of 30 the page is 21 rows, so the body is 5
  // + 2 + 21 + 1 = 29 lines and just fits.
  int keep = std::max(height - 1, 0);
  // A shorter body is filled up with blank lines and a longer one loses its end, so the footer
  // lands on the last row.
  for (int i = 0; i < keep; ++i) out.push_back(padRender(i < static_cast<int>(body.size()) ? body[i] : text::Line(), width));
  if (height > 0) out.push_back(padRender(diffFooter(m, width), width));
  return out;
}

}  // namespace tui
