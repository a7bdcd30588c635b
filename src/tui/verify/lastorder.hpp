#pragma once
// Order packages written earlier beside the design, and the BOM inside one: finding the newest
// orders, reading the bom csv of a zip (bounded in size, through a temporary copy that never
// outlives the read), and the path help of the Verify view's field.
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "kicad/design.hpp"
#include "tui/app/model.hpp"
#include "tui/load/load.hpp"

namespace tui {

// A BOM entry larger than this is refused rather than read into memory.
inline constexpr long long maxOrderBOMBytes = 64LL << 20;
// How many of the newest order zips beside a design are looked into.
inline constexpr int orderLimit = 8;

// Order zips beside the design at `source` (a board or a BOM csv) that hold a BOM, newest first.
std::vector<orderFile> orderZips(const std::string& source);
std::optional<orderFile> lastOrder(const std::string& source);
// "3 Mar 14:05", in local time.
std::string orderTime(const orderFile& o);

// The name of the BOM entry of an archive: "bom.csv" in any case, else the first csv whose name
// holds "bom"; nullopt when the zip cannot be opened or has none.
std::optional<std::string> zipBOM(const std::string& zipPath);
bool hasBOM(const std::string& zipPath);
// The rows of the BOM to compare: the bom csv inside a .zip, or the csv itself.
base::Result<std::vector<kicad::Item>> importOrderBOM(const std::string& path);

// Entering the view: the newest order fills an empty path field; nothing is compared yet.
void openVerify(Model& m);
// Compares against the i-th newest order (clamped); an error line when there is none.
Cmd pickOrder(Model& m, int i);
// Steps to the next older order than the one in the field (the newest when it holds none).
Cmd usePrevOrder(Model& m);

// The folders, csv files and order zips the field's text points at, and the folder listed.
dirListing diffCandidates(const std::string& text);
completion completeBOMPath(const std::string& text);

}  // namespace tui
