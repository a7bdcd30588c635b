#pragma once
// A photographic 3D image of the board made by kicad-cli, kept per board version and side in the
// user's own cache folder, so a second look at an unchanged board opens at once.
#include <string>
#include <vector>

#include "base/error.hpp"

namespace exporter {

// $XDG_CACHE_HOME/taldrun/render (else ~/.cache/…), made private (0700). A folder someone else
// owns, or a link in its place, is refused: images are never written through it or read from it.
base::Result<std::string> renderDir();

// "<board file name less .kicad_pcb>-<modification time in ns>-<side>.png".
std::string renderName(const std::string& boardPath, long long mtimeNs, const std::string& side);

// kicad-cli's arguments for rendering `boardPath` from "top", "bottom" or "iso" into `image`.
std::vector<std::string> renderArgs(const std::string& image, const std::string& side, const std::string& boardPath);

// The image of this version of the board from `side`: the one rendered before, else a new render.
// kicad-cli writes to a temporary name that becomes the image only when it succeeded, so a render
// cut short never passes for a finished one.
base::Result<std::string> RenderBoard(const std::string& boardPath, const std::string& side);

}  // namespace exporter
