#pragma once
// Keeping the codes of a design read from a BOM csv: the bill of materials with them is written
// to a new csv beside the original, which is never written over.
#include <string>

#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"

namespace tui {

// Where the codes of the BOM at `bomPath` are written: "<name>-with-codes.csv" beside it.
std::string bomWithCodesPath(const std::string& bomPath);
// The write task for a csv design; nothing for a board design.
Cmd saveBOMCmd(const Model& m);
Cmd updateBOMSaved(Model& m, const bomSavedMsg& msg);

}  // namespace tui
