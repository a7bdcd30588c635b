// The frame around every view: tab bar, main panel and bottom bar.
#include <algorithm>

#include "base/format.hpp"
#include "tui/app/app.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// The size laid out before the terminal has told its own.
constexpr int kDefaultW = 110;
constexpr int kDefaultH = 34;

const std::string kBrand = "taldrun";

int brandWidth() { return text::Width(kBrand) + 2 * tabPadding; }

// Counts the padding on both sides of each label, as tabBar draws it and tabAtX measures it. If
// these drift apart, clicks land on the wrong tab.
int tabsWidth() {
  int w = 0;
  for (const tabDef& t : tabs) w += text::Width(t.label) + 2 * tabPadding;
  return w;
}

// The counts at the right of the tab bar, when a design with items is loaded.
text::Line rightPart(const Model& m) {
  // The empty line has width 0, which layoutTabs treats as no counts to place.
  if (m.items.empty()) return {};
  ItemCounts c = counts(m);
  text::Line right(base::Sprintf(" %d/%d ", c.Assigned, m.activeCount()), okStyle);
  right += warnBadge(c.Warnings);
  return right;
}

struct tabLayout {
  int brand;  // 0 when dropped
  int gap1;
  int right;  // 0 when dropped
  int gap2;
};

// Drops the brand first and the counts second as W shrinks; the 2 in both tests reserves one cell
// for each gap. With brand 10, tabs 40 and counts 20, W = 100 gives gaps of 20 and 10. W = 60 is
// below 72, so the brand goes, and still below 62, so the counts go too, leaving gaps of 10 and
// 10.
tabLayout layoutTabs(int W, int rightW) {
  int B = brandWidth();
  int T = tabsWidth();
  int R = rightW;
  if (W < B + T + R + 2) B = 0;
  // Subtracting B centres the tabs in the whole bar, not in the space beside the brand. B must
  // already be settled here.
  int gap1 = std::max(1, (W - T) / 2 - B);
  if (W < B + T + R + 2) R = 0;
  int gap2 = std::max(1, W - B - gap1 - T - R);
  return {B, gap1, R, gap2};
}

int screenWidth(const Model& m) { return m.w > 0 ? m.w : kDefaultW; }

text::Line labelled(std::string_view label, std::string_view value) {
  text::Line l(std::string(label) + " ", faintStyle);
  l.Append(value, brightStyle);
  return l;
}

}  // namespace

text::Block View(const Model& m) { return screen(m); }

text::Block screen(const Model& m) {
  // The model is const, so a copy takes the default size. The recursion ends at once because the
  // copy's width is not 0.
  if (m.w == 0) {
    Model sized = m;
    sized.w = kDefaultW;
    sized.h = kDefaultH;
    return screen(sized);
  }
  titledBody tb = titleBody(m);
  if (m.help) {
    int W = m.contentW();
    text::Block box = helpOverlay(m, W, m.contentH());
    // A view may draw fewer rows than the panel holds; the help lies over the whole panel.
    if (static_cast<int>(tb.body.size()) < m.contentH()) tb.body.resize(m.contentH());
    // An odd cell is left on the right: a panel of 81 and a box of 76 give column 2.
    tb.body = overlay(tb.body, box, std::max((W - text::Width(box)) / 2, 0), 0, W);
  }
  text::Block out;
  out.reserve(std::max(m.h, 8));
  out.push_back(tabBar(m));
  // Four of the screen's rows are held back from the height given to panelBox, the two bars among
  // them. The floor of 4 keeps a very low terminal from passing zero or a negative height.
  for (text::Line& l : panelBox(tb.title, tb.body, m.w, std::max(m.h - 4, 4))) out.push_back(std::move(l));
  out.push_back(bottomBar(m));
  return out;
}

titledBody titleBody(const Model& m) {
  int W = m.contentW();
  int H = m.contentH();
  auto withName = [&m](std::string title) {
    if (!m.name.empty()) title += " · " + m.name;
    return title;
  };
  switch (m.mode) {
    case modeLoad:
      return {"Open project", viewLoad(m, W, H)};
    case modeTable:
      // Tested before the review, so that the question shown is the one routeKey sends the keys
      // to.
      if (m.saveReview.open) return {withName("Components"), viewSaveReview(m, W, H)};
      return {withName("Components"), m.review.open ? viewReview(m, W, H) : viewTable(m, W, H)};
    case modeSearch:
      return {"Search " + m.srcLabel(), viewSearch(m, W, H)};
    case modeParts:
      return {"Parts · " + m.srcLabel(), m.cat.open ? viewCategories(m, W, H) : viewParts(m, W, H)};
    case modeCompare:
      return {compareTitle(m), viewCompare(m, W, H)};
    case modeNets:
      return {withName("Nets"), viewNets(m, W, H)};
    case modeCheck:
      return {"Export the order", m.check.confirm.open ? viewConfirm(m, W, H) : viewCheck(m, W, H)};
    case modeDiff:
      return {"Verify the design against a bom", viewDiff(m, W, H)};
  }
  return {};
}

text::Line warnBadge(int n) {
  if (n > 0) return text::Line(base::Sprintf(" %d ⚠ ", n), badStyle);
  return text::Line(" ✓ all clear ", okStyle);
}

// Draws brand, first gap, then the tabs with nothing between them. tabStart and tabAtX assume this
// order, so a change here has to be made there too.
text::Line tabBar(const Model& m) {
  int W = screenWidth(m);
  text::Line right = rightPart(m);
  tabLayout lay = layoutTabs(W, right.Width());
  text::Line line;
  if (lay.brand > 0) line += padded(kBrand, brandStyle, tabPadding);
  line += text::Blanks(lay.gap1);
  Mode current = tabOf(m.mode);
  for (const tabDef& t : tabs) line += padded(t.label, t.mode == current ? tabActiveStyle : tabStyle, tabPadding);
  line += text::Blanks(lay.gap2);
  if (lay.right > 0) line += right;
  return padRender(line, W);
}

int tabStart(const Model& m) {
  // Uses the same inputs as tabBar, so the column found is the one drawn, with or without the
  // brand.
  tabLayout lay = layoutTabs(screenWidth(m), rightPart(m).Width());
  return lay.brand + lay.gap1;
}

std::optional<Mode> tabAtX(const Model& m, int x) {
  int start = tabStart(m);
  for (const tabDef& t : tabs) {
    int w = text::Width(t.label) + 2 * tabPadding;
    // The range is half open, so a column where two tabs meet belongs to the right one only.
    // Brand, gaps and counts match no tab.
    if (x >= start && x < start + w) return t.mode;
    start += w;
  }
  return std::nullopt;
}

text::Line bottomBar(const Model& m) {
  int W = screenWidth(m);
  text::Line left;
  // An error hides the loading status, which hides a notice, which hides the summary. Nothing is
  // cleared here, so a hidden text shows again once those above it are gone.
  if (!m.err.empty()) {
    left = text::Line("✗ " + m.err, badStyle);
  } else if (m.loading) {
    left = text::Line(m.spin.Frame());
    left.Append(" ");
    left.Append(m.status, dimStyle);
  } else if (!m.flash.empty()) {
    left = text::Line(m.flash, okStyle);
  } else if (!m.items.empty()) {
    left = infoStats(m);
  } else {
    left = text::Line(m.status, dimStyle);
  }
  // The 3 stands for the leading blank and at least two between the halves. The width can turn
  // negative beside a long notice, yet helpLine still returns its first hint, which is why the sum
  // is checked again below.
  text::Line right = helpLine(m, W - left.Width() - 3);
  // The keys keep their place; a notice too long for the rest is cut, and says so.
  if (left.Width() + right.Width() + 3 > W) left = truncANSI(left, std::max(W - right.Width() - 3, 1));
  int leftW = left.Width();
  text::Line line(" ");
  line += left;
  // The 1 is the leading blank. With W = 100, left 40 and right 30 the gap is 29, and 1 + 40 + 29
  // + 30 fills the row exactly.
  line += text::Blanks(std::max(2, W - leftW - right.Width() - 1));
  line += right;
  return line;
}

text::Line infoStats(const Model& m) {
  // Collected first, so that separators fall only between the pieces that are present.
  std::vector<text::Line> pieces;
  int active = m.activeCount();
  // Without active items the share is 0 instead of a division by zero.
  double ready = active < 1 ? 0.0 : static_cast<double>(counts(m).Assigned) / active;
  pieces.push_back(readinessBar(ready));
  if (m.boardW > 0) pieces.push_back(labelled("board", base::Sprintf("%.1f×%.1f mm", m.boardW, m.boardH)));
  if (m.layers >= 1) pieces.push_back(labelled("layers", base::Sprintf("%d", m.layers)));
  CostEstimate cost = totalCost(m);
  text::Line costLine("cost ", faintStyle);
  costLine.Append(base::Sprintf("$%.2f", cost.USD) + (cost.Complete ? "" : "*"), okStyle);
  pieces.push_back(std::move(costLine));
  if (text::Line next = nextStep(m); !next.Empty()) pieces.push_back(std::move(next));
  text::Line out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.Append("  │  ", faintStyle);
    out += pieces[i];
  }
  return out;
}

text::Line readinessBar(double fraction) {
  // Adding 0.5 before the cast rounds to the nearest cell: 0.7 gives 11.7, so 11 filled and 5
  // empty. The clamp keeps the bar at 16 cells for fractions outside 0 to 1.
  int n = std::clamp(static_cast<int>(16 * fraction + 0.5), 0, 16);
  text::Line bar("assembly ", faintStyle);
  bar += text::Repeat("█", n, okStyle);
  bar += text::Repeat("░", 16 - n, faintStyle);
  bar.Append(base::Sprintf(" %d%%", static_cast<int>(100 * fraction + 0.5)), dimStyle);
  return bar;
}

text::Line nextStep(const Model& m) {
  if (m.mode != modeTable && m.mode != modeSearch && m.mode != modeNets) return {};
  // If there are items but none is active, 0 < 0 is false and the hint is shown.
  if (m.items.empty() || counts(m).Assigned < m.activeCount()) return {};
  // The 4 is the key that tabSwitchKey maps to the Export tab, so it has to follow the order of
  // tabs.
  return text::Line(base::Sprintf("→ %d %s", 4, "Export"), boldStyle);
}

}  // namespace tui
