// The question a save asks when the board changed on disk under the choices it would write: what
// moved (a footprint renamed or gone, a value or code changed under a chosen code), and whether
// to write onto the board as it is now. Nothing is written until the user says so.
#include <algorithm>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "tui/app/views.hpp"
#include "tui/components/save.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

// The lines around the list of changes, and the popup's frame.
constexpr int kFixedLines = 8, kFrameLines = 4;

// The popup's text for `width` cells, with as many changes as `height` rows leave room for.
text::Block reviewContent(const Model& m, int width, int height) {
  const std::vector<kicad::Drift>& drift = m.saveReview.drift;
  int n = static_cast<int>(drift.size());
  int room = std::max(1, height - kFrameLines - kFixedLines - (m.hideBare ? 1 : 0));
  int kShown = n <= room ? n : std::max(1, room - 1);
  text::Block out{
      text::Line(base::Sprintf("%s changed on disk since it was read here.", base::BaseName(m.pcbPath)), warnStyle),
      text::Line("Your choices stay with their footprints. Under them:", dimStyle), text::Line()};
  for (int i = 0; i < n && i < kShown; ++i) {
    std::string t = drift[static_cast<size_t>(i)].Text();
    out.push_back(text::Line("  " + (text::Width(t) > width - 2 ? shortenRunes(t, width - 2) : t)));
  }
  if (n > kShown) out.push_back(text::Line(base::Sprintf("  … and %d more", n - kShown), faintStyle));
  if (m.hideBare)
    out.push_back(text::Line(base::Sprintf("  and %d codes written visible by an older taldrun, rewritten hidden",
                                           m.bareOnBoard)));
  out.emplace_back();
  out.push_back(text::Line("Other changes on disk are kept; the board is read again after.", faintStyle));
  out.emplace_back();
  text::Line buttons;
  buttons += padded("y write onto it", chipOnStyle, chipPadding);
  buttons.Append("   ");
  buttons += padded("esc cancel", chipOnStyle, chipPadding);
  out.push_back(centre(buttons, width));
  return out;
}

}  // namespace

Cmd updateSaveReview(Model& m, const saveReviewMsg& msg) {
  m.watch.saving = false;
  if (msg.path != m.pcbPath) return {};
  m.saveReview = {true, msg.drift, msg.stamp};
  m.watch.seen = msg.stamp;
  m.err.clear();
  return {};
}

Cmd updateSaveReviewKey(Model& m, const term::KeyMsg& key) {
  const std::string& k = key.Name;
  if (k == "y" || k == "Y" || k == "enter") {
    Cmd write = writeReviewedCmd(m);
    m.saveReview.open = false;
    m.watch.saving = true;
    return write;
  }
  if (k == "esc" || k == "n" || k == "N" || k == "q") {
    m.saveReview.open = false;
    m.flash = "save cancelled — nothing was written";
  }
  return {};
}

text::Block viewSaveReview(const Model& m, int W, int H) {
  text::Block base = viewTable(m, W, H);
  int P = std::clamp(std::min(W - 4, 100), 8, std::max(8, W));
  P = std::min(P, W);
  text::Block content = reviewContent(m, P - 5, H);
  int D = std::clamp(static_cast<int>(content.size()) + 4, 6, std::max(6, H));
  text::Block popup = popupFrame("The board changed on disk", content, P, D);
  int y = (H - D) / 2 > 0 ? (H - D) / 2 - 1 : 0;
  return overlay(base, popup, std::max(0, (W - P) / 2), std::max(0, y), W);
}

}  // namespace tui
