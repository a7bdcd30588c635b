#pragma once
// Arranging blocks of styled lines: alignment inside a width, joining blocks side by side or
// one above the other, placing a block in the middle of an area, and rounded boxes.
#include <vector>

#include "text/line.hpp"

namespace text {

enum class Align { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// The line padded with blanks to `width` cells, placed as asked; a wider line is unchanged.
Line Aligned(const Line& line, int width, Align align);
// The line preceded by (width - line width) / 2 blanks (none when that is below 1).
Line Centre(const Line& line, int width);

// Blocks one above the other; every row padded to the widest row, aligned as asked.
Block JoinVertical(const std::vector<Block>& blocks, Align align = Align::Left);
// Blocks side by side; each block's rows padded to that block's width and shorter blocks
// filled with blank rows as asked.
Block JoinHorizontal(const std::vector<Block>& blocks, VAlign align = VAlign::Top);
// The block inside an area of width × height (at least the block's own size), aligned as asked.
Block Place(const Block& block, int width, int height, Align align, VAlign valign);

// The block framed by ╭─╮ │ │ ╰─╯ in `border`; rows padded to `innerWidth` cells (the widest
// row when innerWidth is below it).
Block RoundedBox(const Block& block, const Style& border, int innerWidth = 0);

}  // namespace text
