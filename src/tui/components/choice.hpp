#pragma once
// What a save writes for one line item: the user's choices as the table shows them.
#include <optional>
#include <string>

#include "kicad/pcb.hpp"

namespace tui {

struct itemChoice {
  std::string code;
  bool excluded = false;
  std::optional<int> rot;  // rotation override, none for the automatic rotation
  std::optional<kicad::Point> offset;  // the part's centre from the anchor, none for the anchor
  bool operator==(const itemChoice&) const = default;
};

}  // namespace tui
