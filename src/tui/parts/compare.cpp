// Comparing the pinned parts: which fields they share, where they differ, and which has the
// best stock and price.
#include "tui/parts/compare.hpp"

#include <algorithm>
#include <map>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "render/footprint.hpp"
#include "tui/app/app.hpp"
#include "tui/app/opener.hpp"
#include "tui/components/table.hpp"
#include "tui/parts/browser.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// Columns below which a card or a shared column is not worth drawing.
constexpr int kMinColumn = 24;

// Only a blank value becomes a dash. Other text is returned untrimmed, so stray spaces count as a
// difference in compareRows.
std::string orDash(const std::string& s) { return base::TrimSpace(s).empty() ? "—" : s; }

std::string libText(part::LibKind k) { return k == part::Unknown ? "—" : part::String(k); }

// Values are stored in the order of the parts, so vals[i] belongs to part i and `best` is an index
// in that same order. The differ flag stays false here; compareRows sets it once all rows exist.
cmpRow fixedRow(const std::vector<part::Part>& parts, std::string label,
                const std::function<std::string(const part::Part&)>& value, int best = -1) {
  cmpRow row{std::move(label), {}, false, best, false};
  for (const part::Part& p : parts) row.vals.push_back(value(p));
  return row;
}

// Takes the minimum over all price entries, since the first need not be the lowest. No prices
// gives nullopt, which argBest skips.
std::optional<double> lowestPrice(const part::Part& p) {
  if (p.Prices.empty()) return std::nullopt;
  double lo = p.Prices.front().USD;
  for (const part::Price& pr : p.Prices) lo = std::min(lo, pr.USD);
  return lo;
}

// The number of field lines a card has on the current terminal.
int pageOfFields(const Model& m) {
  int T = m.contentH();
  // Repeats the split made by viewCompare and compareColumns, so the three must change together.
  // At T = 40, 16 lines go to the shared block and (40 - 16 - 3) / 2 = 10 to fields; the 3 are the
  // legend and the card's two borders.
  return std::max(1, (T - T * 4 / 10 - 3) / 2);
}

// The last scroll position still shows a full page: 15 differing fields at 10 a page stop at 5.
int largestTop(const Model& m) { return std::max(0, compareDiffCount(m) - pageOfFields(m)); }

// compareLayout only reads the model, so the corrected selection and first card are written back
// here. Call it after changing the selection or the pinned list, or the next layout starts from an
// outdated window.
void relayCards(Model& m) {
  cardLayout lay = compareLayout(m, m.contentW());
  m.compare.sel = lay.sel;
  m.compare.first = lay.first;
}

// The rows shown on the cards. compare.top is an index into this list, not into compareRows.
std::vector<cmpRow> differing(const std::vector<cmpRow>& rows) {
  std::vector<cmpRow> out;
  for (const cmpRow& r : rows)
    if (!r.rule && r.differ) out.push_back(r);
  return out;
}

text::Line cell(const std::string& label, const std::string& value, int width) {
  text::Line l(pad(shortenRunes(label, 13), 14), faintStyle);
  // Label column plus value come to 14 + (width - 15), which leaves one blank column before the
  // next cell. At width 40 the value gets 25.
  l.Append(shortenRunes(value, std::max(4, width - 15)), dimStyle);
  return padRender(l, width);
}

}  // namespace

int argBest(const std::vector<part::Part>& parts, const std::function<std::optional<double>(const part::Part&)>& measure,
            bool higherIsBetter) {
  int best = -1, counted = 0;
  double bestValue = 0;
  for (int i = 0; i < static_cast<int>(parts.size()); ++i) {
    std::optional<double> v = measure(parts[i]);
    // Zero counts as unknown, so a part with no stock or a price of 0 neither wins nor counts as a
    // rival.
    if (!v || *v == 0) continue;
    ++counted;
    // The strict comparison leaves a tie with the earlier part.
    if (best < 0 || (higherIsBetter ? *v > bestValue : *v < bestValue)) {
      best = i;
      bestValue = *v;
    }
  }
  // A lone value has nothing to beat. Stocks of 0, 500 and 200 give index 1, while 0, 500 and 0
  // give -1.
  return counted >= 2 ? best : -1;
}

std::vector<cmpRow> paramRows(const std::vector<part::Part>& parts) {
  std::vector<std::map<std::string, std::string>> byPart;
  std::vector<std::string> names;
  for (const part::Part& p : parts) {
    std::map<std::string, std::string> values;
    for (const part::Param& prm : p.Params) {
      std::string name(base::TrimSpace(prm.Name));
      // If a part repeats a parameter, its first value is kept.
      if (name.empty() || values.count(name)) continue;
      values[name] = prm.Value;
      // Names are collected in the order first met, which keeps the vendor's order instead of the
      // map's alphabetical one.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    byPart.push_back(std::move(values));
  }
  std::vector<cmpRow> everyone, some;
  for (const std::string& name : names) {
    // Only the label is lower-cased. Matching between parts uses the exact name, so two spellings
    // that differ in case stay separate rows.
    cmpRow row{base::ToLower(name), {}, false, -1, false};
    bool all = true;
    for (const auto& values : byPart) {
      auto v = values.find(name);
      // A parameter present with a blank value is treated like a missing one.
      bool has = v != values.end() && !base::TrimSpace(v->second).empty();
      all = all && has;
      row.vals.push_back(has ? v->second : "—");
    }
    (all ? everyone : some).push_back(std::move(row));
  }
  // Rows that have a value for every part come first, then the patchy ones, each set in the order
  // collected.
  everyone.insert(everyone.end(), some.begin(), some.end());
  return everyone;
}

std::vector<cmpRow> compareRows(const std::vector<part::Part>& parts) {
  std::vector<cmpRow> rows;
  rows.push_back(fixedRow(parts, "source", [](const part::Part& p) { return p.Source; }));
  rows.push_back(fixedRow(parts, "mpn", [](const part::Part& p) { return orDash(p.MPN); }));
  rows.push_back(fixedRow(parts, "brand", [](const part::Part& p) { return orDash(p.Brand); }));
  rows.push_back(fixedRow(parts, "package", [](const part::Part& p) { return orDash(p.Package); }));
  rows.push_back(fixedRow(parts, "library", [](const part::Part& p) { return libText(p.Lib); }));
  rows.push_back(fixedRow(parts, "stock", [](const part::Part& p) { return groupThousands(p.Stock); },
                          argBest(parts, [](const part::Part& p) { return std::optional<double>(p.Stock); }, true)));
  // The mark goes to the part with the lowest of its price entries, while the text shown is the
  // part's own price label.
  rows.push_back(fixedRow(parts, "unit price", [](const part::Part& p) { return p.PriceLabel(); },
                          argBest(parts, lowestPrice, false)));
  rows.push_back(fixedRow(parts, "moq", [](const part::Part& p) {
    return p.MinBuy > 0 ? base::Sprintf("%d", p.MinBuy) : std::string("—");
  }));
  // The row appears only when at least one part has such a figure, otherwise it would be a line of
  // dashes.
  if (std::any_of(parts.begin(), parts.end(), [](const part::Part& p) { return p.AsmMin > 0 || p.Loss > 0; }))
    rows.push_back(fixedRow(parts, "asm min", [](const part::Part& p) {
      return p.AsmMin != 0 || p.Loss != 0 ? base::Sprintf("%d +%d loss", p.AsmMin, p.Loss) : std::string("—");
    }));
  std::vector<cmpRow> params = paramRows(parts);
  if (!params.empty()) {
    // The rule row has no values, so code that reads vals must test `rule` first.
    rows.push_back(cmpRow{"", {}, false, -1, true});
    rows.insert(rows.end(), params.begin(), params.end());
  }
  // Compares the displayed text, dashes included, so a missing value differs from a present one.
  // With no parts the value lists are empty and front() is never reached.
  for (cmpRow& r : rows)
    if (!r.rule)
      r.differ = std::any_of(r.vals.begin(), r.vals.end(), [&](const std::string& v) { return v != r.vals.front(); });
  return rows;
}

cardLayout compareLayout(const Model& m, int W) {
  int n = static_cast<int>(m.parts.pinned.size());
  // Callers recognise this empty layout by its width of 0 and must test it before dividing by the
  // width.
  if (n == 0) return {};
  cardLayout lay;
  // At W = 80 with 4 pinned parts, 80 / 24 = 3 cards show, each 26 wide. At least one card is
  // shown however narrow the panel is.
  lay.shown = std::min(n, std::max(1, W / kMinColumn));
  lay.width = W / lay.shown;
  lay.sel = std::clamp(m.compare.sel, 0, n - 1);
  if (n <= lay.shown) return lay;
  lay.first = m.compare.first;
  // Moves the window only as far as the selection requires. With 4 parts, 3 shown, first 0 and
  // card 3 selected, first becomes 3 - 3 + 1 = 1.
  if (lay.first > lay.sel) lay.first = lay.sel;
  if (lay.sel > lay.first + lay.shown - 1) lay.first = lay.sel - lay.shown + 1;
  lay.first = std::clamp(lay.first, 0, n - lay.shown);
  return lay;
}

std::string compareTitle(const Model& m) {
  int n = static_cast<int>(m.parts.pinned.size());
  cardLayout lay = compareLayout(m, m.contentW());
  if (lay.shown < n) return base::Sprintf("Compare %d parts · showing %d-%d", n, lay.first + 1, lay.first + lay.shown);
  return base::Sprintf("Compare %d parts", n);
}

int compareDiffCount(const Model& m) { return static_cast<int>(differing(compareRows(m.parts.pinned)).size()); }

text::Block viewCompare(const Model& m, int W, int H) {
  if (m.parts.pinned.size() < 2)
    return {text::Line("pin at least two parts in the Parts tab to compare them", faintStyle)};
  int s = H * 4 / 10, c = H - s;
  // The cards get c - 1 lines and compareColumns draws nothing at 6 or fewer, so 8 is the least
  // that still shows them. At H = 11 the split of 4 and 7 becomes 3 and 8.
  if (c < 8) {
    c = std::min(H - 2, 8);
    s = H - c;
  }
  text::Block out = compareShared(m, W, s);
  // Padded or cut to exactly s lines, so the cards start at the same height however many fields
  // are shared.
  out.resize(std::max<int>(s, 0));
  for (text::Line& l : compareColumns(m, W, c - 1)) out.push_back(std::move(l));
  // Leaves the last line for the legend.
  out.resize(std::max(H - 1, 0));
  out.push_back(padRender(compareLegend(), W));
  return out;
}

text::Block compareShared(const Model& m, int W, int h) {
  const auto& pinned = m.parts.pinned;
  text::Block out;
  text::Line head("In common", boldStyle);
  head.Append(base::Sprintf("  all %d parts", static_cast<int>(pinned.size())), faintStyle);
  out.push_back(head);
  std::vector<cmpRow> common;
  for (const cmpRow& r : compareRows(pinned))
    if (!r.rule && !r.differ) common.push_back(r);
  if (common.empty()) {
    out.emplace_back("  nothing — these parts differ on every field", faintStyle);
    return out;
  }
  int n = static_cast<int>(common.size());
  int cols = std::min(3, n);
  // Three columns at most, fewer if they would be too narrow. At W = 60 with 5 shared fields, 60 /
  // 3 = 20 is below 24, so two columns of 30 are used.
  if (W / cols < kMinColumn) cols = std::max(1, W / kMinColumn);
  int colW = W / cols;
  int lines = std::min(std::max(1, h - 1), (n + cols - 1) / cols);
  int placed = 0;
  for (int l = 0; l < lines && placed < n; ++l) {
    text::Line row;
    // The values in a common row are all equal, so the first stands for every part.
    for (int c = 0; c < cols && placed < n; ++c, ++placed)
      row += cell(common[placed].label, common[placed].vals.front(), colW);
    out.push_back(std::move(row));
  }
  if (placed < n) out.emplace_back(base::Sprintf("  +%d more in common", n - placed), faintStyle);
  return out;
}

text::Block compareColumns(const Model& m, int W, int h) {
  cardLayout lay = compareLayout(m, W);
  if (lay.width == 0 || h <= 6) return {};
  std::vector<cmpRow> rows = differing(compareRows(m.parts.pinned));
  // Half the inside of the card goes to fields and the rest to the footprint. At h = 23 that is f
  // = 10 and g = 11, which with the two borders makes 23.
  int f = (h - 2) / 2;
  int g = h - f - 2;
  if (h - f < 4) g = 2;
  // The stored scroll can be too large after parts were unpinned or the terminal grew, so it is
  // clamped for drawing without touching the model.
  int start = std::clamp(m.compare.top, 0, std::max(0, static_cast<int>(rows.size()) - f));
  text::Block out(h);
  for (int i = lay.first; i < lay.first + lay.shown; ++i) {
    text::Block card = compareCard(m, i, rows, start, lay.width, g, f);
    // Each card line is padded to the full card width, a missing one with blanks, so the next card
    // always starts in the same column.
    for (int j = 0; j < h; ++j) out[j] += padRender(j < static_cast<int>(card.size()) ? card[j] : text::Line(), lay.width);
  }
  for (text::Line& l : out) l = padRender(l, W);
  return out;
}

text::Block compareCard(const Model& m, int i, const std::vector<cmpRow>& rows, int start, int w, int g, int f) {
  const part::Part& p = m.parts.pinned[i];
  bool selected = i == compareLayout(m, m.contentW()).sel;
  text::Style border = selected ? boldStyle : ruleStyle;
  std::string title = p.Code.empty() ? "—" : p.Code;
  text::Block out;
  text::Line top("╭ ", border);
  top.Append(title, selected ? caretStyle : boldStyle);
  top.Append(" ", border);
  // The corners and the spaces around the title use 4 columns; the line fills what is left.
  top += text::Repeat("─", std::max(0, w - text::Width(title) - 4), border);
  top.Append("╮", border);
  out.push_back(top);

  text::Block body = compareFootprint(m, i, w - 2, g);
  // The drawing takes exactly g lines whatever its own size, so the same field sits on the same
  // line in every card.
  body.resize(g);
  for (int r = start; r < static_cast<int>(rows.size()) && static_cast<int>(body.size()) < g + f; ++r) {
    bool best = rows[r].best == i;
    text::Line l(pad(shortenRunes(rows[r].label, 10), 11), faintStyle);
    // 11 for the label, w - 15 for the value, a space and the mark add up to the inner width w -
    // 2. At w = 26 that is 11 + 11 + 2 = 24.
    l.Append(shortenRunes(rows[r].vals[i], std::max(3, w - 15)), best ? okStyle : dimStyle);
    l.Append(" ");
    l.Append(best ? "▴" : " ", okStyle);
    body.push_back(std::move(l));
  }
  body.resize(g + f);
  for (const text::Line& l : body) {
    text::Line row("│", border);
    row += padRender(l, w - 2);
    row.Append("│", border);
    out.push_back(std::move(row));
  }
  text::Line bottom("╰", border);
  bottom += text::Repeat("─", w - 2, border);
  bottom.Append("╯", border);
  out.push_back(bottom);
  return out;
}

// Tries the pads from the open design first, then those fetched for the part, and falls back to
// text. A footprint from the design is drawn with its item's rotation, a fetched one unrotated.
text::Block compareFootprint(const Model& m, int i, int width, int height) {
  const part::Part& p = m.parts.pinned[i];
  text::Block drawn;
  for (int it = 0; it < static_cast<int>(m.items.size()) && drawn.empty(); ++it) {
    // A part without a code is skipped here, or it would match any design item whose own code is
    // empty.
    if (p.Code.empty() || m.items[it].LCSC != p.Code) continue;
    auto lands = m.designLands.find(m.items[it].Footprint);
    if (lands != m.designLands.end() && !lands->second.empty())
      drawn = render::Footprint(lands->second, width, height, "", rotOf(m, it));
  }
  auto fetched = m.edaLands.find(p.Code);
  if (drawn.empty() && fetched != m.edaLands.end() && !fetched->second.Lands.empty())
    drawn = render::Footprint(fetched->second.Lands, width, height, "", 0);
  if (!drawn.empty()) return drawn;
  std::string package = fetched != m.edaLands.end() && !fetched->second.Package.empty() ? fetched->second.Package
                        : !p.Package.empty()                                             ? p.Package
                                                                                         : "unknown package";
  // An entry in edaLands means an answer came; a code in landsFailed means the attempt failed.
  // Neither means the pads are still awaited.
  const char* why = fetched != m.edaLands.end()    ? "  no footprint published for this part"
                    : m.landsFailed.contains(p.Code) ? "  could not reach the vendor for its pads"
                                                     : "  fetching footprint…";
  return {text::Line(), text::Line("  " + package, faintStyle), text::Line(why, faintStyle)};
}

text::Line compareLegend() {
  text::Line l("▴", okStyle);
  l.Append(" best of these   ", faintStyle);
  l.Append("tab or ←→ card · ↑↓ more fields · x unpin · d datasheet · esc back to Parts", faintStyle);
  return l;
}

void unpinSelected(Model& m) {
  auto& pinned = m.parts.pinned;
  int sel = m.compare.sel;
  if (sel < 0 || sel >= static_cast<int>(pinned.size())) return;
  // The message is built before the erase, which removes the part it names.
  m.flash = "unpinned " + pinned[sel].Code;
  pinned.erase(pinned.begin() + sel);
  // The index stays, so the next card moves under the selection. Removing the last of three, at
  // index 2, selects index 1.
  m.compare.sel = std::clamp(sel, 0, std::max(0, static_cast<int>(pinned.size()) - 1));
  relayCards(m);
  // The list's visible rows depend on whether anything is pinned, so its cursor and scroll must be
  // checked again.
  clampParts(m);
  // One part cannot be compared, so the view returns to the Parts tab.
  if (pinned.size() < 2) m.mode = modeParts;
}

Cmd updateCompareKey(Model& m, const term::KeyMsg& key) {
  // Keys that switch tabs are taken first and never reach the bindings below.
  if (tabKeyResult t = tabSwitchKey(m, key.Name); t.handled) return t.cmd;
  const std::string& k = key.Name;
  int last = static_cast<int>(m.parts.pinned.size()) - 1;
  int& top = m.compare.top;
  if (k == "l" || k == "right" || k == "tab") {
    m.compare.sel = std::min(m.compare.sel + 1, std::max(last, 0));
    relayCards(m);
  } else if (k == "h" || k == "left" || k == "shift+tab") {
    m.compare.sel = std::max(m.compare.sel - 1, 0);
    relayCards(m);
  } else if (k == "j" || k == "down") {
    // The limit is worked out afresh at each key press, because it depends on the terminal height
    // and the pinned parts.
    top = std::min(top + 1, largestTop(m));
  } else if (k == "k" || k == "up") {
    top = std::max(top - 1, 0);
  } else if (k == "pgdown") {
    top = std::min(top + pageOfFields(m), largestTop(m));
  } else if (k == "pgup") {
    top = std::max(top - pageOfFields(m), 0);
  } else if (k == "g" || k == "home") {
    top = 0;
  } else if (k == "G" || k == "end") {
    top = largestTop(m);
  } else if (k == "x") {
    unpinSelected(m);
  } else if (k == "d") {
    int sel = m.compare.sel;
    m.flash = openDatasheetOf(sel >= 0 && sel <= last ? &m.parts.pinned[sel] : nullptr);
  } else if (k == "esc") {
    m.mode = modeParts;
  }
  return {};
}

Cmd mouseCompare(Model& m, const mouseEvent& ev) {
  if (ev.wheel) {
    if (ev.button == term::MouseButton::WheelUp) m.compare.top = std::max(m.compare.top - 1, 0);
    if (ev.button == term::MouseButton::WheelDown) m.compare.top = std::min(m.compare.top + 1, largestTop(m));
    return {};
  }
  if (!ev.click || ev.button != term::MouseButton::Left || ev.x < 2) return {};
  cardLayout lay = compareLayout(m, m.contentW());
  if (lay.width == 0) return {};
  // Cards start at column 2. With cards 26 wide and first = 1, a click at x = 30 gives 1 + 28 / 26
  // = card 2.
  int card = lay.first + (ev.x - 2) / lay.width;
  // Ignores the strip right of the last card that the width division leaves over. A card that was
  // hit is already in view, so no new layout is needed.
  if (card < lay.first + lay.shown && card < static_cast<int>(m.parts.pinned.size())) m.compare.sel = card;
  return {};
}

}  // namespace tui
