#pragma once
// Boxes: the framed main panel, popups laid over the screen, and the cards and tiles of the
// side panels. All widths are terminal cells.
#include <string>
#include <string_view>

#include "text/text.hpp"

namespace tui {

// The rounded main panel, exactly `height` body rows, the title set into the top border.
text::Block panelBox(std::string_view title, const text::Block& body, int width, int height);
// The popup's rows laid over the base rows at column x, row y, within `width` cells.
text::Block overlay(const text::Block& base, const text::Block& popup, int x, int y, int width);
// A titled rounded box of width - 1 cells with a one-cell shadow, `height` rows in all.
text::Block popupFrame(std::string_view title, const text::Block& lines, int width, int height);
// A titled rounded box exactly `width` cells wide, one row per line.
text::Block sideCard(int width, std::string_view title, const text::Block& lines);
// A bordered tile `width` cells wide: a faint label above a bold value, both centred.
text::Block sideTile(std::string_view label, std::string_view value, int width, const text::Style& valueStyle);

}  // namespace tui
