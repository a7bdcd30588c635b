// The key table of every view: what the hints show first, then what only the help lists.
#include "tui/app/keys.hpp"

#include "kicad/schdiff.hpp"
#include "tui/app/app.hpp"
#include "tui/app/views.hpp"

namespace tui {

namespace {

using keys = std::vector<keyUse>;

// An entry built here has hinted set to false: helpLine skips it in the bottom bar, while keysFor
// still returns it for the help.
keyUse more(std::string cap, std::vector<std::string> names, std::string does) {
  return {std::move(cap), std::move(names), std::move(does), false};
}

const keyUse tabsKey{"[ ]", {"[", "]"}, "tabs"};
// The number keys of the other tabs.
keyUse tabNumbersFrom(const Model& m) {
  // The current tab's own number is left out of the names, though the cap stays "1-4": when
  // tabs[1] is the tab of m.mode, "2" is missing. tabOf also maps a view that is not itself a tab
  // to the one it belongs to.
  std::vector<std::string> names;
  for (int i = 0; i < static_cast<int>(std::size(tabs)); ++i)
    if (tabs[i].mode != tabOf(m.mode)) names.push_back(std::to_string(i + 1));
  return more("1-4", std::move(names), "go to a tab: Load, Components, Parts, Export");
}

keys loadKeys(const Model& m) {
  // The list cursor is tested before the field's focus, so a picked entry decides the keys even if
  // the field is focused. A negative cursor means that no entry is picked.
  if (m.load.cursor >= 0)
    return {{"↑↓", {"up", "down"}, "pick"},
            {"enter", {"enter"}, "open"},
            {"tab", {"tab"}, "type the path"},
            tabsKey,
            more("g/G", {"G", "g"}, "first or last entry"),
            more("esc", {"esc"}, "back to the path field"),
            tabNumbersFrom(m)};
  // "tab" stands here twice because it completes the path or moves on to the list. An entry for
  // typing names one sample letter, "a", while ctrl+c has no names, so code that walks the names
  // finds nothing to press for it.
  if (m.load.field.Focused())
    return {{"↓", {"down"}, "browse"},
            {"tab", {"tab"}, "complete"},
            {"enter", {"enter"}, "open"},
            {"tab", {"tab"}, "to the list"},
            {"ctrl+c", {}, "quit"},
            more("type", {"a"}, "the path of a board, a project folder or a BOM csv")};
  // Reached with neither a picked entry nor a focused field, so "/" is offered as the way back to
  // typing and the tab keys are free again.
  return {{"/", {"/"}, "type a path"},
          {"↓", {"down"}, "browse"},
          {"enter", {"enter"}, "open"},
          tabsKey,
          {"ctrl+c", {}, "quit"},
          tabNumbersFrom(m)};
}

keys tableKeys(const Model& m) {
  // The review is tested before the filter and both before the plain table, so the first open one
  // hides the keys of those below it.
  if (m.review.open)
    return {{"↑↓", {"up", "down"}, "pick"},
            {"y", {"y"}, "accept"},
            {"u", {"u"}, "undo this one"},
            {"enter", {"enter"}, "search for it"},
            {"esc", {"esc"}, "back"},
            more("pgup/pgdn", {"pgup", "pgdown"}, "a page up or down"),
            more("g/G", {"G", "g"}, "first or last row")};
  // The filter takes typed characters while open, as typingFocused also reports, so single-letter
  // commands and the tab numbers are left out.
  if (m.filter.open)
    return {{"type", {"a"}, "narrow"},
            {"↑↓", {"up", "down"}, "pick"},
            {"tab", {"tab"}, "complete"},
            {"enter", {"enter"}, "go to the rows"},
            {"esc", {"esc"}, "clear"}};
  // The order of the pushes is a priority: helpLine stops at the first hinted pair that does not
  // fit, so on a narrow screen the later ones drop out first. Unhinted entries must follow the
  // hinted ones.
  keys k;
  k.push_back({"enter", {"enter"}, "assign"});
  // Kept for the second test below. m.sel() is -1 when no row is selected, and both suggestion
  // look-ups are called with that value too.
  bool offset = offsetSuggestion(m, m.sel()).has_value();
  if (offset) k.push_back({"m", {"m"}, "centre as the pads say"});
  if (padSuggestion(m, m.sel())) k.push_back({"p", {"p"}, "rotate as the pads say"});
  k.push_back({"a", {"a"}, "auto"});
  k.push_back({"u/U", {"u", "U"}, "undo/redo"});
  k.push_back({"c", {"c"}, "clear code"});
  k.push_back({"tab", {"tab"}, "filter"});
  // The nets and 3D entries are pushed only when neither pad suggestion applies; otherwise "m" or
  // "p" takes their room near the front of the bar.
  if (!padSuggestion(m, m.sel()) && !offset) {
    k.push_back({"n", {"n"}, "nets"});
    k.push_back({"t/b/i", {"t", "b", "i"}, "3D"});
  }
  // Offered only while the board holds codes in the bare form. The text names what the next press
  // does, so it flips with hideBare.
  if (m.bareOnBoard > 0) k.push_back({"H", {"H"}, m.hideBare ? "keep old codes as they are" : "hide old codes"});
  k.push_back({"w", {"w"}, "save"});
  k.push_back(tabsKey);
  // Elements of an initializer list are const and cannot be moved from, so the loop copies each
  // into u and moves that copy into the table.
  for (keyUse u : {more("↑↓ j/k", {"up", "down", "j", "k"}, "move"),
                   more("pgup/pgdn", {"pgup", "pgdown"}, "a page up or down"),
                   more("g/G", {"G", "g"}, "first or last row"),
                   more("←→ h/l", {"right", "left", "l", "h"}, "scroll the columns"),
                   more("s", {"s"}, "show or hide the sidebar"),
                   more("x", {"x"}, "exclude from the BOM, or include again"),
                   more("o/O", {"o", "O"}, "turn the rotation a quarter, or back to automatic"),
                   more("M", {"M"}, "place the part on its footprint's anchor again"),
                   more("r", {"r"}, "refresh stock and prices"),
                   more("d", {"d"}, "open the datasheet"),
                   more("q", {"q"}, "quit"),
                   tabNumbersFrom(m)})
    k.push_back(std::move(u));
  // With the filter box closed, esc has something to clear only while a filter still narrows the
  // rows.
  if (m.filter.f.active()) k.push_back(more("esc", {"esc"}, "clear the filter"));
  return k;
}

keys searchKeys(const Model& m) {
  // With the field focused, plain letters are search text, so the filters and the catalog switch
  // need ctrl. Once the list has the keys, the same actions answer to bare letters, and the tab
  // numbers become available.
  if (m.search.field.Focused())
    return {{"↑↓", {"down", "up"}, "results"},
            {"enter", {"enter"}, "pick"},
            {"^f/^t/^s", {"ctrl+f", "ctrl+t", "ctrl+s"}, "filters"},
            {"tab", {"tab"}, "to the list"},
            {"esc", {"esc"}, "back"},
            more("type", {"a"}, "the search words"),
            more("^b", {"ctrl+b"}, "basic parts only"),
            more("^o", {"ctrl+o"}, "the other catalog")};
  return {{"↑↓", {"down", "up"}, "results"},
          {"enter", {"enter"}, "pick"},
          {"d", {"d"}, "datasheet"},
          {"/", {"/"}, "search"},
          {"esc", {"esc"}, "back"},
          more("f/t/s/b", {"f", "t", "s", "b"}, "package, type, stock, basic filters"),
          more("o", {"o"}, "the other catalog"),
          more("g/G", {"G", "g"}, "first or last result"),
          tabNumbersFrom(m)};
}

keys partsKeys(const Model& m) {
  // The category chooser lies over the parts view, so its keys win even when the parts field
  // underneath still has the focus.
  if (m.cat.open)
    return {{"↑↓←→", {"down", "right", "up", "left"}, "pick"},
            {"enter", {"enter"}, "search inside it"},
            {"type", {"a"}, "narrow the list"},
            {"esc", {"esc"}, "back"}};
  // Here esc only moves to the list, as tab does, and does not leave the view. The bare letters of
  // the list, such as "p" for pin, are ordinary text in this state.
  if (m.parts.field.Focused())
    return {{"↑↓", {"down", "up"}, "results"},
            {"enter", {"enter"}, "pin"},
            {"^d", {"ctrl+d"}, "datasheet"},
            {"tab", {"tab"}, "to the list"},
            more("type", {"a"}, "value, mpn or code"),
            more("^s/^b", {"ctrl+s", "ctrl+b"}, "in-stock and basic filters"),
            more("^o", {"ctrl+o"}, "the other catalog"),
            more("esc", {"esc"}, "to the list")};
  return {{"↑↓", {"down", "up"}, "results"},
          {"p", {"p"}, "pin"},
          {"c", {"c"}, "compare"},
          {"d", {"d"}, "datasheet"},
          {"/", {"/"}, "search"},
          {"t", {"t"}, "category"},
          tabsKey,
          more("s/b", {"s", "b"}, "in-stock and basic filters"),
          more("o", {"o"}, "the other catalog"),
          more("pgup/pgdn", {"pgdown", "pgup"}, "a page down or up"),
          more("g/G", {"G", "g"}, "first or last result"),
          tabNumbersFrom(m)};
}

// This view has no text field and so just one set of keys; the model is needed only for the tab
// numbers.
keys compareKeys(const Model& m) {
  return {{"tab", {"tab"}, "card"},
          {"↑↓", {"down", "up"}, "scroll"},
          {"x", {"x"}, "unpin"},
          {"d", {"d"}, "datasheet"},
          tabsKey,
          {"esc", {"esc"}, "back"},
          more("←→ h/l", {"right", "left", "l", "h"}, "the next or previous card"),
          more("pgup/pgdn", {"pgdown", "pgup"}, "scroll a page"),
          tabNumbersFrom(m)};
}

keys netKeys(const Model& m) {
  // The focused field takes letters and digits as text. Neither state of this view lists the tab
  // keys; esc leads back from both.
  if (m.nets.field.Focused())
    return {{"↑↓", {"down", "up"}, "nets"},
            {"enter", {"enter"}, "filter by it"},
            {"tab", {"tab"}, "to the list"},
            {"esc", {"esc"}, "back"},
            more("type", {"a"}, "narrow the list")};
  return {{"↑↓", {"down", "up"}, "nets"},
          {"enter", {"enter"}, "filter by it"},
          {"/", {"/"}, "narrow"},
          {"esc", {"esc"}, "back"},
          more("pgup/pgdn", {"pgdown", "pgup"}, "a page down or up"),
          more("g/G", {"G", "g"}, "first or last net")};
}

// The tests run from what lies on top to what is below: the confirmation, the placed view, the
// board count field, then the panes. Moving one down would show keys of something covered.
keys checkKeys(const Model& m) {
  if (m.check.confirm.open)
    return {{"←→", {"right", "left"}, "answer"},
            {"enter", {"enter"}, "pick it"},
            {"y", {"y"}, "export"},
            {"n", {"n"}, "go back"},
            more("esc", {"esc"}, "go back")};
  if (m.check.placed.open)
    return {{"↑↓", {"down", "up"}, "parts"},
            {"enter", {"enter"}, "open its line item"},
            {"+-", {"+", "-"}, "zoom"},
            {"←→", {"right", "left"}, "pan"},
            {"0", {"0"}, "reset"},
            {"esc", {"esc"}, "back"},
            more("shift+↑↓", {"shift+up", "shift+down"}, "pan up or down"),
            more("g/G", {"G", "g"}, "first or last part"),
            more("p", {"p"}, "back to the Export tab"),
            tabNumbersFrom(m)};
  // The sample key is "5" and not the usual "a", because this field takes a number.
  if (m.check.qty.Focused())
    return {{"type", {"5"}, "board count"}, {"enter", {"enter"}, "price it"}, {"esc", {"esc"}, "keep the count"}};
  // Tab goes round the three panes, and the hints follow it: from the board to the output path,
  // from there to the issues, and from the issues back to the board.
  if (m.check.pane == paneBoard)
    return {{"↑↓←→", {"down", "right", "up", "left"}, "pan"},
            {"+-", {"+", "-"}, "zoom"},
            {"0", {"0"}, "reset"},
            {"t/b/i", {"t", "b", "i"}, "3D"},
            {"tab", {"tab"}, "output path"},
            tabsKey,
            {"esc", {"esc"}, "back"},
            more("pgup/pgdn", {"pgdown", "pgup"}, "scroll the left column"),
            tabNumbersFrom(m)};
  if (m.check.pane == paneOutput)
    return {{"type", {"a"}, "output path"},
            {"enter", {"enter"}, "export"},
            {"tab", {"tab"}, "issues"},
            {"esc", {"esc"}, "done"}};
  // The issues pane is what remains when no test above matched. Its bare letters work because no
  // text is being typed, unlike in the output pane, where "x" would go into the path.
  return {{"↑↓", {"down", "up"}, "issues"},
          {"enter", {"enter"}, "open it"},
          {"q", {"q"}, "board count"},
          {"v", {"v"}, "verify"},
          {"x", {"x"}, "export"},
          {"tab", {"tab"}, "board"},
          tabsKey,
          more("pgup/pgdn", {"pgdown", "pgup"}, "scroll the left column"),
          more("g/G", {"G", "g"}, "first or last issue"),
          more("p", {"p"}, "the order as placed: every part on its lands"),
          more("e", {"e"}, "edit the output path"),
          more("t/b/i", {"t", "b", "i"}, "3D render from the top, bottom or side"),
          more("esc", {"esc"}, "back to Components"),
          tabNumbersFrom(m)};
}

keys diffKeys(const Model& m) {
  if (m.diff.field.Focused())
    return {{"type", {"a"}, "bom path"},
            {"enter", {"enter"}, "compare"},
            {"tab", {"tab"}, "complete, else to the list"},
            {"esc", {"esc"}, "back"}};
  // The texts for "s" and "m" are built from the present setting, so these two hints show what is
  // being displayed and compared against instead of a fixed action.
  return {{"enter", {"enter"}, "open in Components"},
          {"↑↓", {"down", "up"}, "move"},
          {"o", {"o"}, "last order"},
          {"s", {"s"}, String(m.diff.show)},
          {"m", {"m"}, "vs " + kicad::String(m.diff.ref)},
          {"r", {"r"}, "again"},
          {"esc", {"esc"}, "back to Export"},
          more("O", {"O"}, "the order before"),
          more("/", {"/"}, "type a bom path"),
          more("←→", {"right", "left"}, "scroll sideways")};
}

}  // namespace

std::vector<keyUse> keysFor(const Model& m) {
  // Without a default label, a compiler that checks enum switches can report a Mode added later
  // and not handled here. A value outside the enum falls through to an empty table, which leaves
  // just the help key in the bar.
  switch (m.mode) {
    case modeLoad:
      return loadKeys(m);
    case modeTable:
      return tableKeys(m);
    case modeSearch:
      return searchKeys(m);
    case modeParts:
      return partsKeys(m);
    case modeCompare:
      return compareKeys(m);
    case modeNets:
      return netKeys(m);
    case modeCheck:
      return checkKeys(m);
    case modeDiff:
      return diffKeys(m);
  }
  return {};
}

// Must agree with the typing branches of the key functions above: helpLine shows "F1" when this is
// true and "?" otherwise.
bool typingFocused(const Model& m) {
  switch (m.mode) {
    case modeLoad:
      return m.load.field.Focused();
    case modeTable:
      return m.filter.open;
    case modeSearch:
      return m.search.field.Focused();
    case modeParts:
      // While the category chooser is open only its own field counts, whatever the focus of the
      // parts field beneath it.
      return m.cat.open ? m.cat.field.Focused() : m.parts.field.Focused();
    case modeNets:
      return m.nets.field.Focused();
    case modeCheck:
      // The output pane counts as typing as soon as it is selected, with no focus test. An open
      // confirmation overrides both cases, since it takes single keys such as "y" and "n".
      return !m.check.confirm.open && (m.check.qty.Focused() || m.check.pane == paneOutput);
    case modeDiff:
      return m.diff.field.Focused();
    case modeCompare:
      return false;
  }
  return false;
}

}  // namespace tui
