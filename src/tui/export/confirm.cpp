// Exporting the order: the request from the Export tab, the confirmation asked while issues are
// open, and the task that writes the order package.
#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "term/cmd.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/export/tab.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"
#include "verdict/order.hpp"
#include "verdict/placement.hpp"
#include "verdict/preflight.hpp"

namespace tui {

namespace {

const char* const emptyPathError = "output path is empty — press e to type one";

// One line of the popup's summary: the kind counted, the style of its number, and the words that
// follow the number.
struct kindText {
  ItemState kind;
  text::Style countStyle;
  const char* text;
};
// The order the popup names the kinds of issue in.
const kindText kindTexts[] = {
    {stateUnassigned, badStyle, "with no part assigned — listed in the bom without a code, so nothing is fitted there"},
    {stateOutOfStock, badStyle, "out of stock — the assembler cannot buy them"},
    {stateNoAsm, badStyle, "the assembler has no record of — they will come back unmatched"},
    {stateShort, badStyle, "whose stock cannot fill this order"},
    {stateWrongFootprint, badStyle, "whose part has more pads than the land it sits on"},
    {statePlacement, badStyle, "that positions.csv would place off their lands"},
    {statePackage, badStyle, "whose part's package is not the one their footprint names"},
    {stateMismatch, warnStyle, "whose value does not match the schematic"},
    {stateUnchecked, warnStyle, "whose code no catalog has confirmed yet"},
};

// Trimmed, so a path of nothing but spaces counts as empty.
std::string outputPath(const Model& m) { return std::string(base::TrimSpace(m.check.out.Value())); }

// What the zip will hold, from the same manifest the Export tab shows.
std::string zipContents(const Model& m) {
  verdict::Manifest mf = verdict::ManifestOf(lines(m), m.placements, m.fromBoard(), m.check.cliFound);
  std::string text = "The zip will hold bom.csv with " + verdict::CountOf(mf.BOMLines, "line item", "line items") +
                     ", positions.csv with " + verdict::CountOf(mf.Placed, "placement", "placements");
  text += mf.Gerbers == verdict::GerberSource::KicadCLI ? " and the gerbers." : ", and no gerbers.";
  return text;
}

}  // namespace

// Exports straight away when no line item has an issue, else opens the popup. The path is checked
// before the question, so nobody confirms an export that has nowhere to go.
Cmd requestExport(Model& m) {
  if (issues(m).empty()) return startExport(m);
  if (outputPath(m).empty()) {
    m.err = emptyPathError;
    return {};
  }
  // Opens with "no" picked, so pressing enter straight away cancels.
  m.check.confirm = {true, false};
  return {};
}

// Reached from requestExport and from the popup, so it checks the path itself. The loading and
// exporting flags it sets stay on until updateExportDone clears them.
Cmd startExport(Model& m) {
  std::string path = outputPath(m);
  if (path.empty()) {
    m.err = emptyPathError;
    return {};
  }
  // Two writers on one path would race; the running one reports first.
  if (m.check.exporting) {
    m.flash = "an export is already running";
    return {};
  }
  m.err.clear();
  m.loading = true;
  m.check.exporting = true;
  m.status = "Exporting (generating Gerbers)…";
  return exportCmd(m, path);
}

// Works out everything the order needs before the task starts and hands it over by value, so the
// running task does not read the model, which may change meanwhile.
Cmd exportCmd(const Model& m, const std::string& path) {
  verdict::Lines ls = lines(m);
  std::vector<kicad::Item> items = verdict::OrderItems(ls);
  exporter::SkipSet skip = verdict::ExcludedDesignators(ls);
  exporter::Overrides overrides = verdict::RotationOverrides(ls);
  exporter::Shifts shifts = verdict::PartShifts(ls, m.placements);
  return term::Task<Msg>([path, items = std::move(items), placements = m.placements,
                          board = exporter::OrderBoard{m.pcbPath, m.placeOrigin}, skip = std::move(skip),
                          overrides = std::move(overrides), shifts = std::move(shifts)]() -> Msg {
    base::Status st = exporter::WriteOrderZip(path, items, placements, skip, board, overrides, shifts);
    // Failure and success both come back as an exportDoneMsg; without one the exporting flag would
    // stay set and block further exports.
    if (!st) return exportDoneMsg{path, st.error()};
    return exportDoneMsg{path, std::nullopt};
  });
}

// y exports whichever button is picked, while enter follows the pick. Each answer closes the popup
// before anything else, so it is gone even when startExport refuses. Other keys leave it open.
Cmd updateConfirmKey(Model& m, const term::KeyMsg& key) {
  confirmState& c = m.check.confirm;
  const std::string& k = key.Name;
  if (k == "y" || k == "Y") {
    c.open = false;
    return startExport(m);
  }
  if (k == "n" || k == "N" || k == "q" || k == "esc") {
    c.open = false;
  } else if (k == "enter") {
    c.open = false;
    if (c.yes) return startExport(m);
    m.flash = "export cancelled";
  } else if (k == "left" || k == "right" || k == "h" || k == "l" || k == "tab" || k == "shift+tab") {
    // With two buttons, a step in either direction is the same flip.
    c.yes = !c.yes;
  }
  return {};
}

Cmd updateExportDone(Model& m, const exportDoneMsg& msg) {
  // Cleared on failure too, so the user can try again.
  m.loading = false;
  m.check.exporting = false;
  m.status.clear();
  if (msg.err)
    m.err = "export failed: " + msg.err->Message();
  else
    m.flash = "✓ exported → " + msg.path;
  return {};
}

// Builds the popup's text: the total, a count for each kind of issue, the first few line items,
// what the zip will hold, and the answers. The buttons and the key hint must stay the last two
// lines, because viewConfirm keeps exactly those when it shortens the text.
text::Block confirmContent(const Model& m, int width) {
  std::vector<Issue> list = issues(m);
  int n = static_cast<int>(list.size());
  text::Block out{text::Line(verdict::CountOf(n, "line item is", "line items are") + " not ready to order:", warnStyle),
                  text::Line()};
  verdict::KindCounts kinds = verdict::CountKinds(list);
  for (const kindText& k : kindTexts) {
    // Kinds that do not occur get no line.
    if (kinds[k.kind] == 0) continue;
    text::Line l("  ");
    l.Append(base::Sprintf("%d", kinds[k.kind]), k.countStyle);
    l.Append(" ");
    l.Append(k.text, dimStyle);
    out.push_back(std::move(l));
  }
  out.emplace_back();
  // The indent of 2 and the reference of 10 come off the width, with 2 cells to spare: a width of
  // 67 leaves 53 for the label. Narrow popups still get 8.
  int labelW = std::max(8, width - 14);
  // At most four line items are named; with 7 issues the line after them reads "… and 3 more".
  for (int i = 0; i < n && i < 4; ++i) {
    text::Line l("  ");
    l.Append(pad(list[i].Ref, 10), boldStyle);
    const std::string& label = list[i].Label;
    l.Append(text::Width(label) > labelW ? shortenRunes(label, labelW) : label, faintStyle);
    out.push_back(std::move(l));
  }
  if (n > 4) out.push_back(text::Line(base::Sprintf("  … and %d more", n - 4), faintStyle));
  out.emplace_back();
  out.push_back(text::Line(zipContents(m), faintStyle));
  out.emplace_back();
  out.push_back(confirmButtons(m, width));
  out.push_back(centre(text::Line("y export · n or esc go back · ←→ and enter pick", faintStyle), width));
  return out;
}

// The buttons keep their places and only the look moves. The ▸ marks the pick, so it shows without
// colour too.
text::Line confirmButtons(const Model& m, int width) {
  text::Line buttons;
  if (m.check.confirm.yes) {
    buttons.Append("  no, go back  ", faintStyle);
    buttons.Append("   ");
    buttons += padded("▸ yes, export", dangerButtonStyle, chipPadding);
  } else {
    buttons += padded("▸ no, go back", chipOnStyle, chipPadding);
    buttons.Append("   ");
    buttons.Append("  yes, export  ", faintStyle);
  }
  return centre(buttons, width);
}

text::Block viewConfirm(const Model& m, int W, int H) {
  text::Block base = viewCheck(m, W, H);
  // Leaves 8 columns free and stops at 108: a width of 80 gives 72, and 130 gives 108. The next
  // line keeps the popup from being wider than a screen of under 8 columns.
  int P = std::clamp(std::min(W - 8, 108), 8, std::max(8, W));
  P = std::min(P, W);
  text::Block content = confirmContent(m, P - 5);
  // The popup is as tall as its text plus 4, but at most H - 3 and at least 6 rows.
  int D = std::clamp(static_cast<int>(content.size()) + 4, 6, std::max(6, H - 3));
  // On a short terminal the list gives way; the answers and their keys always show.
  int body = D - 3;
  // Example: 22 lines at H = 20 give D = 17 and room for 14, so the first 10 stay, followed by
  // "…", a blank line and the two answer lines. Below 5 there would be no line left to keep.
  if (static_cast<int>(content.size()) > body && body >= 5) {
    // Copied out first, since the resize cuts them off.
    text::Block answers(content.end() - 2, content.end());
    content.resize(body - 4);
    content.push_back(text::Line("  …", faintStyle));
    content.push_back(text::Line());
    content.insert(content.end(), answers.begin(), answers.end());
  }
  text::Block popup = popupFrame("Export with issues open?", content, P, D);
  // Sits one row above the middle: H = 24 and D = 14 give row 4.
  int y = (H - D) / 2 > 0 ? (H - D) / 2 - 1 : 0;
  return overlay(base, popup, std::max(0, (W - P) / 2), std::max(0, y), W);
}

}  // namespace tui
