/*
 * Edits one line of text held as code points, with pos as the caret and anchor as the fixed end of
 * a selection, or -1 for none. Update maps a key name to a movement, a selection or a deletion,
 * and hands the typed text to insert when no name matches. Plain movement drops the anchor, while
 * selecting keeps it. A deletion key removes a live selection instead of its usual range, and
 * insertion replaces it. The fields are public, so positions are clamped again before they index
 * runes.
 */
#include "tui/widgets/textfield.hpp"

#include <algorithm>

#include "tui/widgets/runes.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

bool isWord(char32_t r) {
  return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == '_';
}

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), key) != names.end();
}

}  // namespace

int wordLeft(const std::vector<char32_t>& runes, int pos) {
  // Separators are skipped before the word, so the caret lands on a word's start: in "foo bar" it
  // goes from 7 to 4, and from 4 to 0.
  pos = std::clamp(pos, 0, static_cast<int>(runes.size()));
  while (pos > 0 && !isWord(runes[pos - 1])) --pos;
  while (pos > 0 && isWord(runes[pos - 1])) --pos;
  return pos;
}

int wordRight(const std::vector<char32_t>& runes, int pos) {
  int n = static_cast<int>(runes.size());
  // The mirror of wordLeft stops at a word's end: in "foo bar" it goes from 3 over the blank to 7.
  pos = std::clamp(pos, 0, n);
  while (pos < n && !isWord(runes[pos])) ++pos;
  while (pos < n && isWord(runes[pos])) ++pos;
  return pos;
}

textfield::textfield(std::string prompt_, std::string placeholder_, int width_, std::string_view value)
    : width(width_), prompt(std::move(prompt_)), placeholder(std::move(placeholder_)) {
  SetValue(value);
}

std::string textfield::Value() const { return fromRunes(runes); }

void textfield::SetValue(std::string_view text) {
  runes = toRunes(text);
  pos = length();
  anchor = -1;
}

// Shift+right followed by shift+left can bring the caret back onto the anchor; that empty range
// counts as no selection.
bool textfield::hasSelection() const { return anchor >= 0 && anchor != pos; }

bool textfield::deleteSelection() {
  if (!hasSelection()) {
    // An anchor resting on the caret has to go as well: backspace moves pos next, and a kept
    // anchor would then mark a selection.
    anchor = -1;
    return false;
  }
  int from = std::clamp(std::min(anchor, pos), 0, length());
  int to = std::clamp(std::max(anchor, pos), 0, length());
  erase(from, to);
  pos = from;
  anchor = -1;
  return true;
}

void textfield::insert(std::string_view text) {
  // Returning before deleteSelection lets an unbound key that types nothing leave the selection
  // alone.
  if (text.empty()) return;
  std::vector<char32_t> add = toRunes(text);
  // This test also precedes deleteSelection, so a refused paste changes neither the text nor the
  // selection.
  if (std::any_of(add.begin(), add.end(), [](char32_t r) { return r < 32 || r == 127; })) return;
  deleteSelection();
  pos = std::clamp(pos, 0, length());
  runes.insert(runes.begin() + pos, add.begin(), add.end());
  pos += static_cast<int>(add.size());
}

void textfield::moveTo(int p) {
  anchor = -1;
  pos = std::clamp(p, 0, length());
}

void textfield::select(int p) {
  // The first extending move pins the anchor at the old caret. Later moves change only pos, so the
  // selection can shrink or cross to the other side.
  if (anchor < 0) anchor = pos;
  pos = std::clamp(p, 0, length());
}

void textfield::erase(int from, int to) {
  from = std::clamp(from, 0, length());
  // The lower bound is from, so a reversed range erases nothing.
  to = std::clamp(to, from, length());
  runes.erase(runes.begin() + from, runes.begin() + to);
}

void textfield::Update(std::string_view key, std::string_view typed) {
  pos = std::clamp(pos, 0, length());
  if (key == "home") {
    moveTo(0);
  } else if (isOneOf(key, {"end", "ctrl+e"})) {
    moveTo(length());
  } else if (key == "left" || key == "right") {
    if (hasSelection()) {
      // The target is computed before moveTo clears the anchor. An arrow thus collapses the
      // selection to the edge on its side without stepping further.
      moveTo(key == "left" ? std::min(anchor, pos) : std::max(anchor, pos));
    } else {
      moveTo(pos + (key == "left" ? -1 : 1));
    }
  } else if (isOneOf(key, {"alt+left", "ctrl+left"})) {
    moveTo(wordLeft(runes, pos));
  } else if (isOneOf(key, {"alt+right", "ctrl+right"})) {
    moveTo(wordRight(runes, pos));
  } else if (key == "shift+left") {
    select(pos - 1);
  } else if (key == "shift+right") {
    select(pos + 1);
  } else if (key == "shift+home") {
    select(0);
  } else if (key == "shift+end") {
    select(length());
  } else if (isOneOf(key, {"alt+shift+left", "ctrl+shift+left"})) {
    select(wordLeft(runes, pos));
  } else if (isOneOf(key, {"alt+shift+right", "ctrl+shift+right"})) {
    select(wordRight(runes, pos));
  } else if (isOneOf(key, {"ctrl+a", "meta+a", "super+a", "cmd+a"})) {
    anchor = 0;
    pos = length();
  } else if (key == "backspace") {
    if (!deleteSelection() && pos > 0) {
      erase(pos - 1, pos);
      --pos;
    }
  } else if (isOneOf(key, {"delete", "ctrl+d"})) {
    if (!deleteSelection() && pos < length()) erase(pos, pos + 1);
  } else if (isOneOf(key, {"ctrl+w", "alt+backspace"})) {
    if (!deleteSelection()) {
      int from = wordLeft(runes, pos);
      erase(from, pos);
      pos = from;
    }
  } else if (key == "alt+d") {
    // The caret stays put, since the erased runes all lie to its right.
    if (!deleteSelection()) erase(pos, wordRight(runes, pos));
  } else if (key == "ctrl+k") {
    if (!deleteSelection()) erase(pos, length());
  } else if (key == "ctrl+u") {
    if (!deleteSelection()) {
      erase(0, pos);
      pos = 0;
    }
  } else {
    insert(typed);
  }
}

text::Line textfield::View() const {
  text::Line line(prompt);
  if (runes.empty()) {
    if (focused) line.Append(" ", caretStyle);
    line.Append(placeholder, faintStyle);
    return line;
  }
  int n = length();
  int caret = std::clamp(pos, 0, n);
  // Scrolls just far enough to keep the caret in the last place: width 10 and caret 12 start at
  // rune 3, and runes 3 to 12 fill ten places. A width of 0 turns scrolling off.
  int first = width > 0 && caret >= width ? caret - width + 1 : 0;
  bool sel = hasSelection();
  int selFrom = sel ? std::min(anchor, caret) : 0;
  int selTo = sel ? std::max(anchor, caret) : 0;
  std::string cell;
  for (int i = first; i <= n; ++i) {
    bool atCaret = focused && !sel && i == caret;
    // The turn at i == n exists only to draw the caret as a blank after the last rune.
    if (i == n && !atCaret) break;
    cell.clear();
    appendRune(cell, i < n ? runes[i] : U' ');
    if (atCaret) {
      line.Append(cell, caretStyle);
    } else if (sel && i >= selFrom && i < selTo) {
      line.Append(cell, selectionStyle);
    } else {
      line.Append(cell);
    }
  }
  return line;
}

}  // namespace tui
