#pragma once
// The Parts tab: browsing the catalogs without a design, narrowing, and pinning up to four parts
// for the comparison. The operations the category picker and the comparison share with it.
#include <memory>
#include <string>
#include <vector>

#include "part/part.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// Parts that can be pinned at once.
inline constexpr int maxPinned = 4;
// A category search pages on until this many gathered parts are in the category.
inline constexpr int categoryWanted = 40;

// Parts whose trimmed category equals `cat`, letter case ignored.
int countIn(const std::vector<part::Part>& parts, const std::string& cat);
// Table rows on screen: one fewer while something is pinned (the separator takes it).
int partsRows(const Model& m);
void clampParts(Model& m);
// "%d of %d", or "%d of the %d fetched" inside a category.
std::string partsCount(const Model& m);

Cmd partsSearchCmd(std::shared_ptr<part::Provider> src, int token, const std::string& query, bool basicOnly,
                   const std::string& cat);
Cmd togglePin(Model& m);
Cmd pinDetailCmd(const Model& m, const std::string& source, const std::string& code);
Cmd switchPartsSource(Model& m);
Cmd togglePartsBasic(Model& m);
void openPartsDatasheet(Model& m);

text::Line pinnedFooter(const Model& m, int width);
text::Line partsChips(const Model& m);

}  // namespace tui
