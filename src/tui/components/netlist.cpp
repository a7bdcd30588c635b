// The net list: the board's nets with the components on each, narrowed by typing; picking one
// filters the Components table to the line items on it.
#include "tui/components/netlist.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/table.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Shared by netRow and the header in viewNets, which keeps names and columns aligned.
constexpr int nameW = 30;
constexpr int countW = 8;
constexpr int firstNetRow = 5;  // panel rows: query, header, rule, then the nets

// "net:GND", "NET:GND" and the negated "-net:GND" all count; a bare "net" without a colon is
// ordinary text.
bool isNetWord(std::string_view word) {
  if (word.starts_with('-')) word.remove_prefix(1);
  size_t colon = word.find(':');
  return colon != std::string_view::npos && base::ToLower(word.substr(0, colon)) == "net";
}

// Callers may pass a row past either end, as the wheel does, or -1 when no net matches; clampNets
// then settles cursor and window.
void moveNetCursor(Model& m, int to) {
  m.nets.cursor = to;
  clampNets(m);
}

text::Line netRow(const kicad::Net& net, bool selected, int W, int C) {
  std::string name = pad(net.Name, nameW);
  std::string count = pad(base::Sprintf("%d", static_cast<int>(net.Refs.size())), countW);
  std::string refs = pad(base::Join(net.Refs, " "), C);
  // The marker takes the two cells of the blank margin and three spaces replace each " | ", so the
  // columns do not shift when a row is selected.
  if (selected) return text::Line(pad("▶ " + name + "   " + count + "   " + refs, W), selectedRowStyle);
  text::Line l("  ");
  l.Append(name, boldStyle);
  l.Append(" | ", faintStyle);
  l.Append(count, okStyle);
  l.Append(" | ", faintStyle);
  l.Append(refs, faintStyle);
  return padRender(l, W);
}

}  // namespace

// A height of 40 gives 32 rows and one of 10 gives 2; from 8 down the difference is 0, and one row
// is kept so that paging still moves.
int netRows(const Model& m) {
  int r = std::max(4, m.h - 4) - 4;
  return r == 0 ? 1 : r;
}

// The cursor and top count positions in this result, not in designNets, so a position must go
// through it to reach a net. A blank query matches every net.
std::vector<int> netsMatching(const Model& m) {
  std::string query = base::ToLower(base::TrimSpace(m.nets.field.Value()));
  std::vector<int> out;
  out.reserve(m.designNets.size());
  for (int i = 0; i < static_cast<int>(m.designNets.size()); ++i)
    if (query.empty() || base::ContainsFold(m.designNets[i].Name, query)) out.push_back(i);
  return out;
}

void clampNets(Model& m) {
  clampWindow(m.nets.cursor, m.nets.top, static_cast<int>(netsMatching(m).size()), netRows(m));
}

// Other filter words survive in their order. Picking SDA while the filter holds "R1 net:GND
// -net:VCC" keeps "R1" and adds one net word for SDA.
void pickNet(Model& m, const std::string& name) {
  std::vector<std::string> kept;
  std::string text = m.filter.field.Value();
  for (std::string_view word : filterWords(text))
    if (!isNetWord(word)) kept.emplace_back(word);
  kept.push_back("net:" + quotedValue(name));
  m.filter.field.SetValue(base::Join(kept, " "));
  // Parsed from the field's new text, so that the filter in force and the one shown agree.
  m.filter.f = parseFilter(m.filter.field.Value());
  m.cursor = 0;
  m.top = 0;
  m.flash = "filtering on " + name;
  m.nets.open = false;
  m.nets.field.Blur();
  m.mode = modeTable;
  reindex(m);
}

// The order of the branches matters: moving, enter, esc and tab work even while the query has
// focus, whereas g, G, / and i come after the typing branch so that they can be typed into it.
Cmd updateNetKey(Model& m, const term::KeyMsg& key) {
  netState& s = m.nets;
  const std::string& k = key.Name;
  std::vector<int> match = netsMatching(m);
  int n = static_cast<int>(match.size());
  int R = netRows(m);
  bool typing = s.field.Focused();
  if (k == "up" || k == "ctrl+p") {
    moveNetCursor(m, std::max(s.cursor - 1, 0));
  } else if (k == "down" || k == "ctrl+n") {
    moveNetCursor(m, std::min(s.cursor + 1, n - 1));
  } else if (k == "pgup") {
    moveNetCursor(m, std::max(s.cursor - R, 0));
  } else if (k == "pgdown") {
    moveNetCursor(m, std::min(s.cursor + R, n - 1));
  } else if (k == "enter") {
    // The check covers an empty match list, where there is no net to pick.
    if (s.cursor >= 0 && s.cursor < n) pickNet(m, m.designNets[match[s.cursor]].Name);
  } else if (k == "esc") {
    s.field.Blur();
    s.open = false;
    m.mode = modeTable;
  } else if (k == "tab" || k == "shift+tab") {
    if (typing) {
      s.field.Blur();
    } else {
      s.field.Focus();
    }
  } else if (typing) {
    std::string before = s.field.Value();
    s.field.Update(key.Name, key.Text);
    // Only a changed query sends the list back to its top; a key that leaves the text alone leaves
    // the cursor alone too.
    if (s.field.Value() != before) {
      s.top = 0;
      moveNetCursor(m, 0);
    }
  } else if (k == "g" || k == "home") {
    moveNetCursor(m, 0);
  } else if (k == "G" || k == "end") {
    moveNetCursor(m, n - 1);
  } else if (k == "/" || k == "i") {
    s.field.Focus();
  }
  return {};
}

Cmd mouseNets(Model& m, const mouseEvent& ev) {
  netState& s = m.nets;
  if (ev.wheel) {
    if (ev.button == term::MouseButton::WheelUp) moveNetCursor(m, s.cursor - 1);
    if (ev.button == term::MouseButton::WheelDown) moveNetCursor(m, s.cursor + 1);
    return {};
  }
  if (!ev.click || ev.button != term::MouseButton::Left) return {};
  std::vector<int> match = netsMatching(m);
  // Turns a panel row into a list position: a click at y 7 with top at 10 is position 12.
  int i = ev.y + s.top - firstNetRow;
  // The test on ev.y is needed once the list is scrolled: y 3 with top at 10 gives 8, a valid
  // position, though the click was above the first net.
  if (i < 0 || i >= static_cast<int>(match.size()) || ev.y < firstNetRow) return {};
  // The first click on a row selects it, and a click on the row already selected picks it.
  if (i == s.cursor) {
    pickNet(m, m.designNets[match[i]].Name);
  } else {
    moveNetCursor(m, i);
  }
  return {};
}

text::Block viewNets(const Model& m, int W, int H) {
  const netState& s = m.nets;
  // The 46 is the two-cell margin, nameW, countW and two three-cell separators (2 + 30 + 8 + 6),
  // so changing either width means changing this too.
  int C = std::max(10, W - 46);
  text::Block out;
  text::Line query(s.field.Focused() ? text::Line("▸ ", boldStyle) : text::Line("  "));
  query.Append("pick a net to filter the table  ", dimStyle);
  query += s.field.View();
  out.push_back(padRender(query, W));
  // The two leading blanks line the column names up with the rows' marker column.
  std::string header = "  " + pad("NET", nameW) + " | " + pad("PARTS", countW) + " | " + pad("COMPONENTS", C);
  out.push_back(text::Line(pad(header, W), headerStyle));
  out.push_back(text::Repeat("─", W, ruleStyle));
  std::vector<int> match = netsMatching(m);
  int n = static_cast<int>(match.size());
  int R = netRows(m);
  for (int pos = s.top; pos < n && pos < s.top + R; ++pos)
    out.push_back(netRow(m.designNets[match[pos]], pos == s.cursor, W, C));
  if (n == 0) out.push_back(text::Line("  no net matches that", faintStyle));
  while (static_cast<int>(out.size()) < H - 1) out.push_back(text::Blanks(W));
  // Cuts rows that do not fit, so the footer added next still lands on row H.
  out.resize(std::max(H - 1, 0));
  std::string focus = s.field.Focused() ? "tab leaves the query" : "tab focuses the query";
  out.push_back(text::Line(
      base::Sprintf("  %d nets · enter filter · %s · esc back", static_cast<int>(m.designNets.size()), focus),
      faintStyle));
  return out;
}

}  // namespace tui
