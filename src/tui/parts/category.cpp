// The category picker: what kind of part the user wants, as a grid of the source's categories
// with the number of current results in each, laid over the Parts tab.
#include "tui/parts/category.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/app/views.hpp"
#include "tui/parts/browser.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Turns the source's category list, the current results and the typed filter into a popup grid
// over the Parts tab. Nothing derived is stored: catCells rebuilds the flat cell list, catLayout
// groups it into rows of cell indices and catGeom sizes the popup. Drawing, keys and mouse all go
// through these three, which keeps what is clicked in step with what is drawn. The stored cursor
// is an index into the cell list and the stored top is a grid row, so both lose their meaning when
// the filter or the column count changes. Picking a cell ends in applyCategory, which hands over
// to the Parts search.
const std::string kAll = "all categories";

// Grid row of cell `cell`, or -1.
int rowOf(const std::vector<std::vector<int>>& grid, int cell) {
  for (size_t r = 0; r < grid.size(); ++r)
    if (std::find(grid[r].begin(), grid[r].end(), cell) != grid[r].end()) return static_cast<int>(r);
  return -1;
}

// A single leaf left over at the end of a group also forms a row of one, so the size alone is not
// enough and the heading flag decides. Testing the size first also keeps row[0] from being read on
// an empty row.
bool headingRow(const std::vector<catCell>& cells, const std::vector<int>& row) {
  return row.size() == 1 && cells[row[0]].heading;
}

// The first leaf cell (neither heading nor "all categories"), or 0.
int firstLeaf(const std::vector<catCell>& cells) {
  for (size_t i = 0; i < cells.size(); ++i)
    if (!cells[i].heading && !cells[i].all) return static_cast<int>(i);
  return 0;
}

// Zero gives an empty string, so a box without results shows no number at all.
std::string countText(int n) { return n > 0 ? groupThousands(n) : std::string(); }

// What the status line says about the list.
text::Line catStatus(const Model& m, const std::vector<catCell>& cells) {
  bool hasCells = !cells.empty();
  // The spinner stands alone only while there is nothing to show. Once cells exist, loading is
  // merely noted after the count below.
  if (m.cat.loading && !hasCells)
    return text::Line(m.spin.Frame() + " reading the category list from " + m.srcLabel() + "…");
  if (!hasCells && !base::TrimSpace(m.cat.field.Value()).empty())
    return text::Line("nothing here matches — esc, then search for it and it gets added", faintStyle);
  if (hasCells) {
    int leaves = 0;
    for (const catCell& c : cells)
      if (!c.heading && !c.all) ++leaves;
    text::Line l(leaves == 1 ? "1 category" : base::Sprintf("%d %s", leaves, "categories"), dimStyle);
    if (m.cat.loading)
      l.Append("   " + m.spin.Frame() + " loading more", faintStyle);
    else if (m.cat.field.Value().empty())
      l.Append("   not in here? search for it and it gets added", faintStyle);
    return l;
  }
  // Reached only with no cells, no load running and a blank filter.
  return text::Line("no category list yet — search first and it fills in", faintStyle);
}

// Changes ASCII letters only. The bytes of multi-byte UTF-8 characters fall outside a to z and
// pass through untouched.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A heading row: the parent upper-cased between two empty lines.
text::Block headingLines(const catCell& cell) {
  text::Line name(upper(cell.label), boldStyle);
  if (cell.count > 0) name.Append(base::Sprintf("  %d", cell.count), faintStyle);
  // Three lines, the same height as a box. catGeom, catContent and mouseCat all count three lines
  // per grid row, so a heading of another height would shift every click below it.
  return {text::Line(), name, text::Line()};
}

}  // namespace

Cmd openCategories(Model& m) {
  catState& st = m.cat;
  st.open = true;
  st.cursor = 0;
  st.top = 0;
  st.field.SetValue("");
  st.field.Focus();
  m.parts.field.Blur();
  // Categories seen in the current results are merged in first, so the picker can offer something
  // before the source's list has arrived.
  st.cats = taxonomy::Merge(st.cats, taxonomy::FromParts(m.parts.results));
  // Skips the load when this source's list is already in, or when a load is still running.
  if (st.loaded == m.srcID() || st.loading) return {};
  Cmd load = catsCmd(m);
  // Set only if there is a command to run, because only the arrival of its message clears the flag
  // again. Without this test the spinner would turn for ever when no source is active.
  if (load) st.loading = true;
  return load;
}

Cmd catsCmd(const Model& m) {
  if (m.srcIdx < 0 || m.srcIdx >= static_cast<int>(m.srcs.size())) return {};
  // The task keeps its own shared pointer, so the provider outlives a source switch while the load
  // runs. The task reads nothing from the model.
  std::shared_ptr<part::Provider> src = m.srcs[m.srcIdx];
  return term::Task<Msg>([src]() -> Msg {
    auto cats = taxonomy::Load(src.get());
    // A failure still carries the source's ID, so updateCatsLoaded can drop it if the user has
    // moved to another source.
    if (!cats) return catsLoadedMsg{src->ID(), {}, cats.error()};
    return catsLoadedMsg{src->ID(), std::move(*cats), std::nullopt};
  });
}

Cmd updateCatsLoaded(Model& m, const catsLoadedMsg& msg) {
  // A list for a source that is no longer active is dropped, and so is the wait for it: the next
  // opening loads the active source's list at once.
  m.cat.loading = false;
  if (msg.source != m.srcID()) return {};
  // Recorded on failure as well, so reopening the picker does not ask the same source again
  // straight away.
  m.cat.loaded = msg.source;
  // An empty list without an error counts as success. The else branch therefore runs only with err
  // set, which its dereference relies on.
  if (!msg.err || !msg.cats.empty()) {
    m.cat.cats = taxonomy::Merge(msg.cats, taxonomy::FromParts(m.parts.results));
  } else {
    m.flash = "could not load the category list: " + msg.err->Message();
  }
  return {};
}

std::map<std::string, int> catCounts(const Model& m) {
  std::map<std::string, int> counts;
  for (const part::Part& p : m.parts.results) {
    if (m.parts.inStockOnly && p.Stock <= 0) continue;
    // The key is trimmed and lower-cased because catGroups looks up lower-cased leaf names. A part
    // with a blank category is counted nowhere, not even in the "all categories" total.
    std::string leaf = base::ToLower(base::TrimSpace(p.Category));
    if (!leaf.empty()) ++counts[leaf];
  }
  return counts;
}

std::vector<catCell> catGroups(const std::vector<taxonomy::Cat>& cats, const std::map<std::string, int>& counts,
                               const std::string& text) {
  std::string q = base::ToLower(base::TrimSpace(text));
  struct group {
    std::string parent;
    int total = 0;
    std::vector<catCell> cells;
  };
  std::vector<group> groups;
  for (const taxonomy::Cat& c : cats) {
    std::string leaf = base::ToLower(c.Leaf);
    // A match on the parent keeps all of its leaves, so typing a parent's name shows that whole
    // group.
    if (!q.empty() && leaf.find(q) == std::string::npos && base::ToLower(c.Parent).find(q) == std::string::npos)
      continue;
    auto found = counts.find(leaf);
    int n = found == counts.end() ? 0 : found->second;
    auto g = std::find_if(groups.begin(), groups.end(), [&](const group& x) { return x.parent == c.Parent; });
    if (g == groups.end()) {
      groups.push_back({c.Parent, 0, {}});
      // push_back may move the vector's storage, so the iterator is taken afresh before it is
      // used.
      g = groups.end() - 1;
    }
    g->cells.push_back({c.Leaf, n, c.Parent, false, false});
    g->total += n;
  }
  // No match returns no cells at all, not even "all categories". catStatus reads the empty list as
  // nothing found.
  if (groups.empty()) return {};
  // Groups with the most results come first and ties go by name: B with 5, C with 9 and A with 5
  // come out as C, A, B. A group's total covers only the leaves that passed the filter.
  std::stable_sort(groups.begin(), groups.end(), [](const group& a, const group& b) {
    return a.total != b.total ? a.total > b.total : a.parent < b.parent;
  });
  // Summed over all counts rather than the groups, so the filter does not change it and results in
  // categories missing from the list are included.
  int all = 0;
  for (const auto& [leaf, n] : counts) all += n;
  std::vector<catCell> out{{kAll, all, "", false, true}};
  for (group& g : groups) {
    out.push_back({g.parent, g.total, g.parent, true, false});
    std::stable_sort(g.cells.begin(), g.cells.end(), [](const catCell& a, const catCell& b) {
      return a.count != b.count ? a.count > b.count : a.label < b.label;
    });
    out.insert(out.end(), g.cells.begin(), g.cells.end());
  }
  return out;
}

std::vector<catCell> catCells(const Model& m) { return catGroups(m.cat.cats, catCounts(m), m.cat.field.Value()); }

// With 3 columns, the cells "all", heading, a, b, c, d become the rows {0}, {1}, {2,3,4}, {5}.
// Each row holds indices into `cells`, never copies, so they are valid only for that same list.
std::vector<std::vector<int>> catLayout(const std::vector<catCell>& cells, int columns) {
  std::vector<std::vector<int>> grid;
  std::vector<int> row;
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    if (cells[i].heading) {
      // A part-filled row is closed before the heading, otherwise leaves of two parents would
      // share a row.
      if (!row.empty()) grid.push_back(std::move(row));
      row.clear();
      grid.push_back({i});
      continue;
    }
    row.push_back(i);
    if (static_cast<int>(row.size()) == columns) {
      grid.push_back(std::move(row));
      row.clear();
    }
  }
  if (!row.empty()) grid.push_back(std::move(row));
  return grid;
}

catGeometry catGeom(const Model& m) {
  int W = m.contentW();
  int H = m.contentH();
  catGeometry g;
  g.width = std::min(W - 8, 108);
  // At full width, 108 gives 104 / 27 = 3 columns, boxes of (108 - 4 - 3) / 3 = 33 and a gap of
  // (108 - 5 - 99) / 2 = 2. That is 3 * 33 + 2 * 2 = 103 columns, exactly the width - 5 that
  // viewCategories passes to catContent.
  g.columns = std::max(1, (g.width - 4) / 27);
  g.box = (g.width - 4 - g.columns) / g.columns;
  g.gap = g.columns > 1 ? (g.width - 5 - g.columns * g.box) / (g.columns - 1) : 1;
  g.rows = std::max<int>(1, catLayout(catCells(m), g.columns).size());
  g.height = std::min(H < 9 ? 6 : H - 3, g.rows * 3 + 8);
  g.x = std::max((W - g.width) / 2, 0);
  g.y = std::max((H - g.height) / 2 - 1, 0);
  // catContent gets height - 3 lines and spends four above the grid and one on the footer, which
  // leaves height - 8. With H = 30 and 10 grid rows the height is min(27, 38) = 27, so 19 / 3 = 6
  // rows show.
  g.visible = std::max(1, (g.height - 8) / 3);
  return g;
}

void moveCat(Model& m, int dx, int dy) {
  std::vector<catCell> cells = catCells(m);
  std::vector<int> selectable;
  for (int i = 0; i < static_cast<int>(cells.size()); ++i)
    if (!cells[i].heading) selectable.push_back(i);
  if (selectable.empty()) return;
  int& cursor = m.cat.cursor;
  // Sideways steps walk the flat list of selectable cells, so they skip headings and run on from
  // the end of one row into the next. They stop at both ends. If both dx and dy are given, dx
  // wins.
  if (dx != 0) {
    auto at = std::find(selectable.begin(), selectable.end(), cursor);
    int pos = at == selectable.end() ? 0 : static_cast<int>(at - selectable.begin());
    cursor = selectable[std::clamp(pos + dx, 0, static_cast<int>(selectable.size()) - 1)];
  } else if (dy != 0) {
    auto grid = catLayout(cells, catGeom(m).columns);
    int r = rowOf(grid, cursor);
    // The cursor can point past the end after the list has shrunk. The first move then only brings
    // it back to the first selectable cell.
    if (r < 0) {
      cursor = selectable.front();
    } else {
      int col = static_cast<int>(std::find(grid[r].begin(), grid[r].end(), cursor) - grid[r].begin());
      int to = r + dy;
      while (to >= 0 && to < static_cast<int>(grid.size()) && headingRow(cells, grid[to])) to += dy;
      // Nothing selectable lies further that way, so cursor and scroll both stay put.
      if (to < 0 || to >= static_cast<int>(grid.size())) return;
      const std::vector<int>& row = grid[to];
      // Keeps the column where it can. From column 2 into a row with one cell, the cursor lands on
      // that cell.
      cursor = col < static_cast<int>(row.size()) ? row[col] : row.back();
    }
  }
  clampCat(m);
}

// Scrolls by the least that brings the cursor's row into view. With 6 rows visible, top 0 and the
// cursor in row 9, top becomes 9 - 6 + 1 = 4. A cursor outside the grid leaves the scroll alone.
void clampCat(Model& m) {
  catGeometry g = catGeom(m);
  int r = rowOf(catLayout(catCells(m), g.columns), m.cat.cursor);
  if (r < 0) return;
  if (r < m.cat.top) m.cat.top = r;
  if (r >= m.cat.top + g.visible) m.cat.top = r - g.visible + 1;
}

Cmd applyCategory(Model& m, const catCell& cell) {
  partsState& ps = m.parts;
  if (cell.all) {
    // An empty category stands for no restriction, so the "all categories" label itself is never
    // stored.
    ps.cat.clear();
    m.flash = "searching every category";
  } else {
    ps.cat = cell.label;
    m.flash = cell.count <= 0 ? cell.label + " · now search inside it"
                              : base::Sprintf("%s · %d of the results so far", cell.label, cell.count);
  }
  ps.cursor = 0;
  ps.top = 0;
  m.cat.open = false;
  m.cat.field.Blur();
  ps.field.Focus();
  // With neither a query nor a category there is nothing to search for, so the present results
  // stay and only their cursor and scroll are clamped.
  if (!base::TrimSpace(ps.field.Value()).empty() || !ps.cat.empty()) return researchParts(m);
  clampParts(m);
  return {};
}

namespace {

// Leaves the chosen category and the results as they were, and gives the keyboard back to the
// Parts search field.
Cmd closeCategories(Model& m) {
  m.cat.open = false;
  m.cat.field.Blur();
  m.parts.field.Focus();
  return {};
}

Cmd enterCategory(Model& m) {
  std::vector<catCell> cells = catCells(m);
  int c = m.cat.cursor;
  // An empty grid has no cell to apply, so enter then acts like esc.
  if (c < 0 || c >= static_cast<int>(cells.size()) || cells[c].heading) return closeCategories(m);
  return applyCategory(m, cells[c]);
}

}  // namespace

// Movement, enter, esc and tab are handled before the text field sees the key, so they work while
// typing. The letter commands come last because a focused field must receive those letters as
// text.
Cmd updateCatKey(Model& m, const term::KeyMsg& key) {
  const std::string& k = key.Name;
  catState& st = m.cat;
  if (k == "up" || k == "down" || k == "left" || k == "ctrl+p" || k == "right" || k == "ctrl+n") {
    bool vertical = k == "up" || k == "down";
    int step = k == "up" || k == "left" || k == "ctrl+p" ? -1 : 1;
    moveCat(m, vertical ? 0 : step, vertical ? step : 0);
    return {};
  }
  if (k == "enter") return enterCategory(m);
  if (k == "esc") return closeCategories(m);
  if (k == "tab" || k == "shift+tab") {
    st.field.Focused() ? st.field.Blur() : st.field.Focus();
    return {};
  }
  if (st.field.Focused()) {
    std::string before = st.field.Value();
    st.field.Update(k, key.Text);
    // Only a real change of text resets the selection; a key that leaves the text alone keeps the
    // cursor where it is.
    if (st.field.Value() != before) {
      st.top = 0;
      // Starts on the first matching leaf rather than cell 0, so typing and pressing enter picks a
      // match instead of "all categories".
      st.cursor = firstLeaf(catCells(m));
    }
    return {};
  }
  if (k == "k") moveCat(m, 0, -1);
  else if (k == "j") moveCat(m, 0, 1);
  else if (k == "h") moveCat(m, -1, 0);
  else if (k == "l") moveCat(m, 1, 0);
  else if (k == "/" || k == "i") st.field.Focus();
  return {};
}

Cmd mouseCat(Model& m, const mouseEvent& ev) {
  if (ev.wheel) {
    if (ev.button == term::MouseButton::WheelUp) moveCat(m, 0, -1);
    if (ev.button == term::MouseButton::WheelDown) moveCat(m, 0, 1);
    return {};
  }
  if (!ev.click || ev.button != term::MouseButton::Left) return {};
  catGeometry g = catGeom(m);
  // The grid starts 7 lines below the popup's top, 4 of them catContent's own head lines, and 4
  // columns in. The test also keeps the divisions below from rounding negative offsets to row or
  // column 0.
  if (ev.y < g.y + 7 || ev.x < g.x + 4) return {};
  std::vector<catCell> cells = catCells(m);
  auto grid = catLayout(cells, g.columns);
  // With the popup at y = 2 and top = 1, a click at y = 12 gives (12 - 2 - 7) / 3 + 1 = grid row
  // 2.
  int r = (ev.y - g.y - 7) / 3 + m.cat.top;
  if (r >= static_cast<int>(grid.size()) || headingRow(cells, grid[r])) return {};
  // One step is a box plus its gap, so a click in the gap counts for the box on its left.
  int c = (ev.x - g.x - 4) / (g.box + g.gap);
  if (c >= static_cast<int>(grid[r].size())) return {};
  return applyCategory(m, cells[grid[r][c]]);
}

text::Block viewCategories(const Model& m, int width, int height) {
  text::Block base = viewParts(m, width, height);
  // The tab's own view may be shorter than the panel. It is filled up, never cut, so that the
  // popup has lines to lie on.
  base.resize(std::max<size_t>(base.size(), height));
  catGeometry g = catGeom(m);
  text::Block popup = popupFrame(catTitle(m), catContent(m, g.width - 5, g.height - 3), g.width, g.height);
  return overlay(base, popup, g.x, g.y, width);
}

std::string catTitle(const Model& m) {
  if (!m.parts.results.empty())
    return base::Sprintf("What kind of part? · %d results to narrow", static_cast<int>(m.parts.results.size()));
  return "What kind of part? · " + m.srcLabel();
}

text::Block catContent(const Model& m, int width, int height) {
  const catState& st = m.cat;
  std::vector<catCell> cells = catCells(m);
  catGeometry g = catGeom(m);
  auto grid = catLayout(cells, g.columns);
  text::Block out;
  out.reserve(std::max(height, 0));
  auto add = [&](text::Line l) { out.push_back(padRender(l, width)); };

  // The marker sits on this line when the grid has the keyboard and on the field's line when the
  // field has it.
  text::Line head(st.field.Focused() ? "  " : "▸ ", boldStyle);
  head.Append("pick one, then search inside it", dimStyle);
  add(head);
  text::Line field(st.field.Focused() ? "▸ " : "  ", boldStyle);
  add(field + st.field.View());
  add(catStatus(m, cells));
  add(text::Repeat("─", width, ruleStyle));
  for (int r = st.top; r < static_cast<int>(grid.size()) && r < st.top + g.visible; ++r) {
    if (headingRow(cells, grid[r])) {
      for (text::Line& l : headingLines(cells[grid[r][0]])) add(std::move(l));
      continue;
    }
    // Boxes are joined sideways: line i of each box is added to line i of the row, with a gap
    // before all but the first.
    text::Block lines(3);
    for (size_t j = 0; j < grid[r].size(); ++j) {
      int idx = grid[r][j];
      text::Block box = catBox(cells[idx], g.box, idx == st.cursor);
      for (int i = 0; i < 3; ++i) {
        if (j > 0) lines[i] += text::Blanks(g.gap);
        lines[i] += box[i];
      }
    }
    for (text::Line& l : lines) add(std::move(l));
  }
  while (static_cast<int>(out.size()) < height - 1) add(text::Line());
  if (height > 0) {
    add(text::Line(catFooter(static_cast<int>(grid.size()), st.top, g.visible, width), faintStyle));
    // Keeps the block at exactly `height` lines. In a very low popup the lines past that, footer
    // included, are cut.
    out.resize(height);
  }
  return out;
}

std::string catFooter(int rows, int top, int visible, int width) {
  std::vector<std::string> more;
  if (top > 0) more.push_back(base::Sprintf("%d↑", top));
  // Counts grid rows, headings included. With 10 rows, top 2 and 6 visible, the text reads "2↑ 2↓
  // more".
  if (int below = rows - top - visible; below > 0) more.push_back(base::Sprintf("%d↓", below));
  std::string moreText = more.empty() ? "" : "   " + base::Join(more, " ") + " more";
  // Ordered from longest to shortest. The first hint that fits together with the scroll counts
  // wins, and if none does only the counts remain.
  for (std::string_view hint : {"↑↓←→ pick · enter search inside it · type to narrow · esc back",
                                "↑↓←→ pick · enter pick it · type to narrow · esc back",
                                "↑↓←→ pick · enter pick it · esc back", "↑↓←→ · enter · esc"}) {
    std::string line = std::string(hint) + moreText;
    if (text::Width(line) <= width) return line;
  }
  return std::string(base::TrimSpace(moreText));
}

text::Block catBox(const catCell& cell, int width, bool selected) {
  int inner = std::max(width - 2, 1);
  text::Style border = selected ? boldStyle : ruleStyle;
  std::string count = countText(cell.count);
  int countW = text::Width(count);
  // The 3 covers a space at each end and at least one between label and count. At width 33 the
  // inner width is 31, so a 3-digit count leaves 25 for the label.
  std::string label = shortenRunes(cell.label, std::max(inner - countW - 3, 1));
  // Selection takes precedence over the colour of "all categories".
  text::Style labelStyle = selected ? caretStyle : cell.all ? okStyle : dimStyle;
  text::Line mid("│", border);
  mid.Append(" ");
  mid.Append(label, labelStyle);
  mid += text::Blanks(std::max(inner - text::Width(label) - countW - 2, 1));
  mid.Append(count, faintStyle);
  mid.Append(" ");
  mid.Append("│", border);
  text::Line top("╭", border);
  top += text::Repeat("─", inner, border);
  top.Append("╮", border);
  text::Line bottom("╰", border);
  bottom += text::Repeat("─", inner, border);
  bottom.Append("╯", border);
  return {top, padRender(mid, width), bottom};
}

}  // namespace tui
