// The review of an auto-assign run, laid over the Components table.
#include <algorithm>

#include "base/format.hpp"
#include "tui/app/jump.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/components/table.hpp"
#include "tui/components/undo.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/pricing.hpp"

namespace tui {

namespace {

// Rows of the popup that are not the list: a heading, a rule, three lines of detail, the keys.
constexpr int detailRows = 6;

struct reviewBox {
  int width = 0, height = 0, listRows = 0;
};

// Sizes the popup to its list within the screen. Four rows want 4 + 6 + 3 = 13 lines, which leaves
// 13 - 3 - 6 = 4 for the list. Twenty rows want 29, but a height of 24 allows 23, so 14 are listed
// and the rest scroll. The width stops at 110 columns.
reviewBox boxOf(const Model& m, int W, int H) {
  reviewBox b;
  b.width = std::clamp(std::min(W - 2, 110), 8, std::max(8, W));
  int want = static_cast<int>(m.review.rows.size()) + detailRows + 3;
  b.height = std::clamp(want, 8, std::max(8, H - 1));
  b.listRows = std::max(1, b.height - 3 - detailRows);
  return b;
}

// Callers move the cursor freely and rely on this to bring it back into range and scroll the list
// after it. With 10 visible rows, moving to row 12 from a top of 0 sets the top to 3. An empty
// list ends with both at 0.
void clampReview(reviewState& r, int rows) {
  int n = static_cast<int>(r.rows.size());
  r.cursor = std::clamp(r.cursor, 0, std::max(n - 1, 0));
  if (r.cursor < r.top) r.top = r.cursor;
  if (r.cursor >= r.top + rows) r.top = r.cursor - rows + 1;
  r.top = std::clamp(r.top, 0, std::max(n - 1, 0));
}

// Gives null for an empty list and for a row whose item index is out of range, so callers may
// index the items with a non-null result unchecked.
const autoOutcome* current(const Model& m) {
  const reviewState& r = m.review;
  if (r.cursor < 0 || r.cursor >= static_cast<int>(r.rows.size())) return nullptr;
  const autoOutcome& o = r.rows[r.cursor];
  return o.idx >= 0 && o.idx < static_cast<int>(m.items.size()) ? &o : nullptr;
}

// Only the upper bound is tested, because the parts list can be shorter than the items; the caller
// must pass an index that is not negative.
const part::Part* partOf(const Model& m, int i) {
  return i < static_cast<int>(m.assigned.size()) && m.assigned[i] ? &*m.assigned[i] : nullptr;
}

text::Line listRow(const Model& m, const autoOutcome& o, bool selected, int width) {
  // Needs a valid item index, which viewReview checks before calling.
  const kicad::Item& it = m.items[o.idx];
  const part::Part* p = o.assigned ? partOf(m, o.idx) : nullptr;
  // An assigned row whose part is no longer held falls back to the reason text.
  std::string what = o.assigned && p ? p->Code + "  " + p->Description() : o.why;
  if (selected) {
    std::string row = "▶ " + pad(refText(it), 10) + " " + pad(it.Value, 10) + " " + what;
    return padRender(text::Line(row, selectedRowStyle), width);
  }
  text::Line row(o.assigned ? "✓ " : "– ", o.assigned ? okStyle : faintStyle);
  row.Append(pad(refText(it), 10), accentStyle);
  row.Append(" ");
  row.Append(pad(it.Value, 10));
  row.Append(" ");
  row.Append(what, o.assigned ? dimStyle : faintStyle);
  return padRender(row, width);
}

text::Block details(const Model& m, int width) {
  text::Block out;
  const autoOutcome* o = current(m);
  if (o == nullptr) return out;
  const kicad::Item& it = m.items[o->idx];
  out.push_back(padRender(text::Line(it.ID(), boldStyle).Append("  " + it.Value + " · " + it.Footprint, dimStyle), width));
  const part::Part* p = o->assigned ? partOf(m, o->idx) : nullptr;
  if (p != nullptr) {
    // Read from the part's own description, so it can be compared with the design value on the
    // line above.
    value::Parsed v = value::ExtractValue(p->Description());
    std::string shown = v.Found ? value::Format(v.Kind, v.Magnitude) : "no value stated";
    std::string cls = part::Known(p->Lib) ? part::String(p->Lib) : "class unknown";
    out.push_back(padRender(text::Line("→ " + p->Code, boldStyle)
                                .Append(base::Sprintf("  %s · %s · %s · stock %s · %s", shown, p->Package, cls,
                                                      groupThousands(p->Stock),
                                                      verdict::UnitPriceBoughtText(it, *p, boardCount(m)) + " each")),
                            width));
    out.push_back(padRender(text::Line("won: " + o->why, okStyle), width));
  } else {
    out.push_back(padRender(text::Line("skipped: " + o->why, warnStyle), width));
    // The blank line makes a skipped row as tall as an assigned one, three lines in all.
    out.push_back(text::Line());
  }
  return out;
}

// "u" on an assigned row: that line item goes back to what it was before the run, as a step of
// its own so it too can be undone.
void undoOne(Model& m) {
  autoOutcome* o = m.review.cursor < static_cast<int>(m.review.rows.size()) ? &m.review.rows[m.review.cursor] : nullptr;
  if (o == nullptr || !o->assigned || o->idx < 0 || o->idx >= static_cast<int>(m.items.size())) {
    m.flash = "nothing assigned on this row to undo";
    return;
  }
  // Taken before the restore: it is what lets this undo be undone, and it supplies the code named
  // in the row's new reason.
  itemSnap now = snapOf(m, o->idx);
  restore(m, o->idx, o->before);
  recordEdit(m, o->idx, now);
  // Clearing the flag makes a second "u" on this row do nothing, and moves the row to the skipped
  // side of the heading's count.
  o->assigned = false;
  o->why = "undone by you, was " + now.choice.code;
  m.flash = base::Sprintf("%s back to %s", m.items[o->idx].ID(), o->before.choice.code.empty() ? "no code" : o->before.choice.code);
}

// The review closes before the jump and stays closed if the jump misses. The search opens at the
// table's cursor, so it starts only once the selected item is the row's own.
Cmd searchFor(Model& m) {
  const autoOutcome* o = current(m);
  if (o == nullptr) return {};
  std::string ref = m.items[o->idx].ID();
  m.review.open = false;
  jumpToComponent(m, ref);
  if (m.sel() != o->idx) return {};  // the jump said why on the flash line
  return openSearch(m, m.cursor);
}

}  // namespace

void openReview(Model& m) {
  // Rows were added as skips were found and results came in; this puts the assigned ones first,
  // each group in item order.
  std::stable_sort(m.review.rows.begin(), m.review.rows.end(), [](const autoOutcome& a, const autoOutcome& b) {
    if (a.assigned != b.assigned) return a.assigned;
    return a.idx < b.idx;
  });
  m.review.open = true;
  m.review.cursor = m.review.top = 0;
}

text::Block viewReview(const Model& m, int W, int H) {
  text::Block base = viewTable(m, W, H);
  reviewBox b = boxOf(m, W, H);
  int inner = b.width - 5;
  const reviewState& r = m.review;
  int assigned = static_cast<int>(std::count_if(r.rows.begin(), r.rows.end(), [](const autoOutcome& o) { return o.assigned; }));
  text::Block lines;
  lines.push_back(text::Line(base::Sprintf("%d assigned", assigned), okStyle)
                      .Append(base::Sprintf(" · %d skipped", static_cast<int>(r.rows.size()) - assigned), warnStyle));
  // The model is const here, so the scroll position is bounded again for this drawing without
  // being stored.
  int top = std::clamp(r.top, 0, std::max(0, static_cast<int>(r.rows.size()) - 1));
  for (int k = top; k < static_cast<int>(r.rows.size()) && k < top + b.listRows; ++k)
    if (r.rows[k].idx >= 0 && r.rows[k].idx < static_cast<int>(m.items.size()))
      lines.push_back(listRow(m, r.rows[k], k == r.cursor, inner));
  while (static_cast<int>(lines.size()) < 1 + b.listRows) lines.push_back(text::Line());
  lines.push_back(text::Repeat("─", inner, ruleStyle));
  // The detail block may be empty, so the lines are then filled up to the height less 4, which
  // keeps the key line at the bottom. In a box 13 high that is 9 lines, with the keys as the
  // tenth.
  for (text::Line& l : details(m, inner)) lines.push_back(std::move(l));
  while (static_cast<int>(lines.size()) < b.height - 4) lines.push_back(text::Line());
  lines.push_back(text::Line("y", boldStyle)
                      .Append(" accept  ", dimStyle)
                      .Append("u", boldStyle)
                      .Append(" undo this one  ", dimStyle)
                      .Append("enter", boldStyle)
                      .Append(" search for it  ", dimStyle)
                      .Append("esc", boldStyle)
                      .Append(" back", dimStyle));
  text::Block popup = popupFrame("Auto-assign review", lines, b.width, b.height);
  return overlay(base, popup, std::max(0, (W - b.width) / 2), 0, W);
}

Cmd updateReview(Model& m, const term::KeyMsg& key) {
  const std::string& k = key.Name;
  // Worked out afresh from the current content size, so paging and clamping follow the same list
  // height as the drawing.
  reviewBox b = boxOf(m, m.contentW(), m.contentH());
  reviewState& r = m.review;
  if (k == "esc" || k == "y" || k == "a") {
    r.open = false;
    // Accepting changes no item: the parts went into the model as the results arrived, so every
    // way out of here keeps them.
    if (k != "esc") m.flash = "auto-assign accepted — u on the table undoes the run";
  } else if (k == "up" || k == "k") {
    --r.cursor;
  } else if (k == "down" || k == "j") {
    ++r.cursor;
  } else if (k == "pgup") {
    r.cursor -= b.listRows;
  } else if (k == "pgdown") {
    r.cursor += b.listRows;
  } else if (k == "home" || k == "g") {
    r.cursor = 0;
  } else if (k == "end" || k == "G") {
    r.cursor = static_cast<int>(r.rows.size()) - 1;
  } else if (k == "u") {
    undoOne(m);
  } else if (k == "enter" || k == "s") {
    // Returns past the clamp below, since the review has closed or has no usable row.
    return searchFor(m);
  }
  clampReview(r, b.listRows);
  return {};
}

Cmd mouseReview(Model& m, const mouseEvent& ev) {
  if (!ev.wheel) return {};
  // The wheel moves the selection, not just the view, and the clamp then scrolls the list to keep
  // it visible.
  if (ev.button == term::MouseButton::WheelUp) --m.review.cursor;
  if (ev.button == term::MouseButton::WheelDown) ++m.review.cursor;
  clampReview(m.review, boxOf(m, m.contentW(), m.contentH()).listRows);
  return {};
}

}  // namespace tui
