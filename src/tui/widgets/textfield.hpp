#pragma once
// The single-line editor behind every input: code points, a caret, an optional selection, and
// the usual editing keys. Views decide when it has focus and which keys it sees.
#include <string>
#include <string_view>
#include <vector>

#include "text/line.hpp"

namespace tui {

class textfield {
 public:
  textfield() = default;
  textfield(std::string prompt, std::string placeholder, int width, std::string_view value = {});

  std::string Value() const;
  // Replaces the text; caret at the end, no selection.
  void SetValue(std::string_view text);
  void Focus() { focused = true; }
  void Blur() { focused = false; }
  bool Focused() const { return focused; }

  bool hasSelection() const;
  // Removes the selection and reports whether there was one; the anchor is cleared either way.
  bool deleteSelection();
  // Typed or pasted text at the caret; text holding control characters is dropped whole.
  void insert(std::string_view text);
  // One key press: its name ("ctrl+w", "left", "a") and the text it types ("" for none).
  void Update(std::string_view key, std::string_view typed);
  text::Line View() const;

  std::vector<char32_t> runes;
  int pos = 0;
  int anchor = -1;
  int width = 0;
  std::string prompt;
  std::string placeholder;
  bool focused = false;

 private:
  int length() const { return static_cast<int>(runes.size()); }
  void moveTo(int p);
  void select(int p);
  void erase(int from, int to);
};

// Word boundaries: words are ASCII letters, digits and "_"; anything else separates them.
int wordLeft(const std::vector<char32_t>& runes, int pos);
int wordRight(const std::vector<char32_t>& runes, int pos);

}  // namespace tui
