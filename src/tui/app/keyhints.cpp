// The key hints at the right of the bottom bar: the hinted keys of the view's key table, and
// always the key that opens the help with the rest.
#include <utility>

#include "tui/app/app.hpp"
#include "tui/app/keys.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

text::Line pairOf(const std::string& cap, const std::string& does) {
  text::Line pair(cap, boldStyle);
  pair.Append(" ");
  pair.Append(does, dimStyle);
  return pair;
}

}  // namespace

text::Line helpLine(const Model& m, int width) {
  text::Line help = pairOf(typingFocused(m) ? "F1" : "?", "help");
  int room = width - help.Width() - 2;
  text::Line line;
  bool first = true;
  for (const keyUse& k : keysFor(m)) {
    if (!k.hinted) continue;
    text::Line pair = pairOf(k.cap, k.does);
    if (first) {
      line = pair;
      first = false;
      continue;
    }
    text::Line next = line;
    next.Append("  ", faintStyle);
    next += pair;
    if (next.Width() > room) break;
    line = std::move(next);
  }
  if (!line.Empty()) line.Append("  ", faintStyle);
  line += help;
  return line;
}

}  // namespace tui
