/*
 * Renders one view of a board to a PNG with kicad-cli and reuses the image while the board is
 * unchanged. RenderBoard names the image after the board's modification time and the side, so a
 * saved edit leads to a new name and a new render. The tool writes to a temporary file in the same
 * folder, which is renamed into place once it holds an image.
 */
#include "export/render3d.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/cachefolder.hpp"
#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "export/pack.hpp"
#include "export/process.hpp"

namespace exporter {

namespace {

// A regular file (not a link) that is not empty.
bool finishedImage(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace

base::Result<std::string> renderDir() {
  return base::CacheFolder("render");
}

std::string renderName(const std::string& boardPath, long long mtimeNs, const std::string& side) {
  // A board amp.kicad_pcb with time 5 and side top gives amp-5-top.png.
  std::string name = base::BaseName(boardPath);
  if (name.ends_with(".kicad_pcb")) name.resize(name.size() - std::string_view(".kicad_pcb").size());
  return base::Sprintf("%s-%d-%s.png", name, mtimeNs, side);
}

std::vector<std::string> renderArgs(const std::string& image, const std::string& side, const std::string& boardPath) {
  std::vector<std::string> args = {"pcb",      "render", "--quality",    "high", "--width", "1600", "--height",
                                   "1200",     "--background", "opaque", "-o",     image};
  if (side == "iso") {
    args.insert(args.end(), {"--rotate", "-30,0,25", "--perspective"});
  } else {
    // Any side other than "iso" or "bottom" is drawn from the top.
    args.insert(args.end(), {"--side", side == "bottom" ? "bottom" : "top"});
  }
  args.push_back(boardPath);
  return args;
}

base::Result<std::string> RenderBoard(const std::string& boardPath, const std::string& side) {
  std::string tool = FindKicadCLI();
  if (tool.empty()) return base::Fail("kicad-cli not found");
  struct stat board {};
  if (::stat(boardPath.c_str(), &board) != 0) return base::Errorf("stat %s: %s", boardPath, base::SystemError(errno));
  auto dir = renderDir();
  if (!dir) return base::Fail(dir.error());
  // Whole nanoseconds tell apart two saves within one second: 2 s and 5 ns give 2000000005.
  long long mtime = static_cast<long long>(board.st_mtim.tv_sec) * 1000000000LL + board.st_mtim.tv_nsec;
  std::string image = base::JoinPath(*dir, renderName(boardPath, mtime, side));
  if (finishedImage(image)) return image;

  // A name of our own beside the image; kicad-cli picks the format from the extension.
  std::string tmp = base::JoinPath(*dir, ".render-XXXXXX.png");
  // The 4 is the length of ".png", which mkstemps must leave alone after the X's it replaces.
  int fd = ::mkstemps(tmp.data(), 4);
  if (fd < 0) return base::Errorf("temporary image in %s: %s", *dir, base::SystemError(errno));
  ::close(fd);
  ProcessRun run = runProgram(tool, renderArgs(tmp, side, boardPath));
  if (run.Failure) {
    ::unlink(tmp.c_str());
    return base::Fail(base::Error::Wrapping(
        base::Sprintf("render: %s %s", run.Failure->Message(), std::string(base::TrimSpace(run.Output))), *run.Failure));
  }
  // mkstemps already created an empty file, so a run that succeeds without writing is caught by
  // the size check.
  if (!finishedImage(tmp)) {
    ::unlink(tmp.c_str());
    return base::Errorf("render: kicad-cli wrote no image %s", std::string(base::TrimSpace(run.Output)));
  }
  // Both names are in one folder, so the rename puts the complete image in place in a single step.
  if (::rename(tmp.c_str(), image.c_str()) != 0) {
    // Saved first, since unlink may overwrite errno.
    int e = errno;
    ::unlink(tmp.c_str());
    return base::Errorf("rename %s: %s", image, base::SystemError(e));
  }
  return image;
}

}  // namespace exporter
