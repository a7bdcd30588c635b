// The views whose screens are still to come. Until a view is written its panel stays empty, its
// keys are only the tab keys, and the completions it would start never arrive. Each function
// moves to its view's own file when that view is built.
#include "tui/app.hpp"
#include "tui/lastorder.hpp"
#include "tui/table.hpp"
#include "tui/views.hpp"

namespace tui {

namespace {

Cmd tabKeysOnly(Model& m, const term::KeyMsg& key) { return tabSwitchKey(m, key.Name).cmd; }

}  // namespace

text::Block viewParts(const Model&, int, int) { return {}; }
Cmd updatePartsKey(Model& m, const term::KeyMsg& key) { return tabKeysOnly(m, key); }
Cmd mouseParts(Model&, const mouseEvent&) { return {}; }
Cmd updatePartsDone(Model&, const partsDoneMsg&) { return {}; }
Cmd researchParts(Model&) { return {}; }
Cmd updatePinDetail(Model&, const pinDetailMsg&) { return {}; }

text::Block viewCategories(const Model&, int, int) { return {}; }
Cmd updateCatKey(Model&, const term::KeyMsg&) { return {}; }
Cmd mouseCat(Model&, const mouseEvent&) { return {}; }
Cmd updateCatsLoaded(Model&, const catsLoadedMsg&) { return {}; }

std::string compareTitle(const Model& m) { return "Compare " + std::to_string(m.parts.pinned.size()) + " parts"; }
text::Block viewCompare(const Model&, int, int) { return {}; }
Cmd updateCompareKey(Model& m, const term::KeyMsg& key) { return tabKeysOnly(m, key); }
Cmd mouseCompare(Model&, const mouseEvent&) { return {}; }

}  // namespace tui
