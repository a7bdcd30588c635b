// The csv reader and the BOM and placement importers on arbitrary bytes: items, placements or an
// error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kicad/bom.hpp"
#include "kicad/cpl.hpp"
#include "kicad/design.hpp"
#include "kicad/kicad.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<int> lines;
  auto records = kicad::parseCSV(text, &lines);
  if (!records) return 0;
  if (auto items = kicad::bomItems(*records)) (void)kicad::GroupItems(*items);
  if (auto placements = kicad::cplPlacements(*records, lines)) (void)kicad::placementFrame(*placements);
  return 0;
}
