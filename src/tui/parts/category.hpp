#pragma once
// The category picker over the Parts tab: a grid of the source's categories grouped under their
// parents, each with the number of current results in it, narrowed by typing.
#include <map>
#include <string>
#include <vector>

#include "taxonomy/taxonomy.hpp"
#include "text/line.hpp"
#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// One box of the grid, or a parent's heading.
struct catCell {
  std::string label;
  int count = 0;
  std::string parent;
  bool heading = false;
  bool all = false;
};

// The popup's size and place inside the main panel, and the grid's cell sizes.
struct catGeometry {
  int width = 0;
  int columns = 1;
  int box = 0;
  int gap = 1;
  int rows = 1;  // grid rows of the current cells, at least 1
  int height = 0;
  int x = 0;
  int y = 0;
  int visible = 1;  // grid rows on screen
};

// Opens the picker; loads the active source's category list once per source.
Cmd openCategories(Model& m);
Cmd catsCmd(const Model& m);

// Results per leaf (trimmed, lower-cased), in stock only while the browser's stock filter is on.
std::map<std::string, int> catCounts(const Model& m);
std::vector<catCell> catGroups(const std::vector<taxonomy::Cat>& cats, const std::map<std::string, int>& counts,
                               const std::string& text);
std::vector<catCell> catCells(const Model& m);
// Grid rows as cell indices: a heading is a row of its own, other cells fill rows of `columns`.
std::vector<std::vector<int>> catLayout(const std::vector<catCell>& cells, int columns);
catGeometry catGeom(const Model& m);

void moveCat(Model& m, int dx, int dy);
void clampCat(Model& m);
Cmd applyCategory(Model& m, const catCell& cell);

std::string catTitle(const Model& m);
text::Block catContent(const Model& m, int width, int height);
std::string catFooter(int rows, int top, int visible, int width);
text::Block catBox(const catCell& cell, int width, bool selected);

}  // namespace tui
