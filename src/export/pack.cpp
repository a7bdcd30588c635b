#include "export/pack.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "base/format.hpp"
#include "base/leftovers.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "export/csv.hpp"
#include "export/process.hpp"
#include "kicad/cpl.hpp"

namespace exporter {

namespace {

constexpr std::string_view kPositionsPrefix = "taldrun-pos";
constexpr std::string_view kGerbersPrefix = "taldrun-gbr";
constexpr std::string_view kOrderPrefix = ".taldrun-order-";
constexpr std::string_view kOrderSuffix = ".tmp";

// A folder in the system's temporary directory, removed with everything in it when it goes away.
class TempFolder {
 public:
  static base::Result<TempFolder> Create(std::string_view prefix) {
    std::string tmp = base::TempDir();
    // An export killed half-way leaves its folder; the next one clears those of dead runs.
    base::RemoveLeftovers(tmp, prefix);
    std::string pattern = base::OwnedPattern(tmp, prefix);
    if (::mkdtemp(pattern.data()) == nullptr)
      return base::Errorf("mkdirtemp %s: %s", pattern, base::SystemError(errno));
    return TempFolder(std::move(pattern));
  }
  TempFolder(TempFolder&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  explicit TempFolder(std::string p) : path_(std::move(p)) {}
  std::string path_;
};

// A new file beside another, removed when it goes away unless it was moved into that place.
class TempFile {
 public:
  // Fails, with the system's reason, when `path` names a folder or its folder cannot take a file.
  static base::Result<TempFile> Beside(const std::string& path) {
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return base::Errorf("open %s: %s", path, base::SystemError(EISDIR));
    std::string dir = base::DirName(path);
    base::RemoveLeftovers(dir, kOrderPrefix, kOrderSuffix);
    std::string pattern = base::OwnedPattern(dir, kOrderPrefix, kOrderSuffix);
    int fd = ::mkstemps(pattern.data(), static_cast<int>(kOrderSuffix.size()));
    if (fd < 0) return base::Errorf("open %s: %s", path, base::SystemError(errno));
    // mkstemps makes the file private; the package keeps the permissions of the file it
    // replaces, or gets those of any new file.
    ::fchmod(fd, exists ? st.st_mode & 07777 : 0666 & ~currentUmask());
    ::close(fd);
    return TempFile(std::move(pattern));
  }
  TempFile(TempFile&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  base::Status moveTo(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0)
      return base::Errorf("rename %s to %s: %s", path_, target, base::SystemError(errno));
    path_.clear();
    base::SyncFolder(base::DirName(target));
    return {};
  }

 private:
  explicit TempFile(std::string p) : path_(std::move(p)) {}
  // The process's file-creation mask, read without changing it.
  static mode_t currentUmask() {
    if (auto status = base::ReadFile("/proc/self/status")) {
      if (size_t at = status->find("Umask:"); at != std::string::npos)
        return static_cast<mode_t>(std::strtoul(status->c_str() + at + 6, nullptr, 8));
    }
    return 022;
  }
  std::string path_;
};

// Runs kicad-cli; its failure becomes a cliError.
base::Status runCLI(const std::string& tool, const std::vector<std::string>& args) {
  ProcessRun run = runProgram(tool, args);
  if (run.Failure) return cliError(args, run.Output, *run.Failure);
  return {};
}

std::string fixed4(double v) {
  std::string s = base::Sprintf("%.4f", v);
  return s == "-0.0000" ? "0.0000" : s;
}

// The shortest plain decimal that reads back as exactly `v` (90, 270, 45.5).
std::string shortestDecimal(double v) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return base::Sprintf("%v", v);
  return std::string(buf, end);
}

}  // namespace

void ClearLeftovers() {
  std::string tmp = base::TempDir();
  base::RemoveLeftovers(tmp, kPositionsPrefix);
  base::RemoveLeftovers(tmp, kGerbersPrefix);
}

std::string FindKicadCLI() {
  if (std::string onPath = lookPath("kicad-cli"); !onPath.empty()) return onPath;
  for (const char* known : {"/Applications/KiCad/KiCad.app/Contents/MacOS/kicad-cli", "/usr/bin/kicad-cli"}) {
    std::error_code ec;
    if (std::filesystem::exists(known, ec)) return known;
  }
  return {};
}

base::Error cliError(const std::vector<std::string>& args, const std::string& out, const base::Error& err) {
  std::string msg = "kicad-cli " + base::Join(args, " ") + ": " + err.Message();
  if (std::string_view printed = base::TrimSpace(out); !printed.empty()) {
    msg += ' ';
    msg += printed;
  }
  return base::Error::Wrapping(std::move(msg), err);
}

base::Result<std::vector<kicad::Placement>> genPositions(const OrderBoard& board) {
  std::string tool = FindKicadCLI();
  if (tool.empty()) return std::vector<kicad::Placement>{};
  auto dir = TempFolder::Create(kPositionsPrefix);
  if (!dir) return dir.error();
  std::string pos = base::JoinPath(dir->path(), "pos.csv");
  std::vector<std::string> args{"pcb", "export", "pos", "--format", "csv", "--units", "mm", "--side", "both"};
  if (board.Origin.Aux) args.push_back("--use-drill-file-origin");
  args.insert(args.end(), {"-o", pos, board.Path});
  if (auto st = runCLI(tool, args); !st) return st.error();
  return kicad::ImportCPL(pos);
}

std::vector<kicad::Placement> inPositionFrame(std::vector<kicad::Placement> placements,
                                              const kicad::PositionOrigin& origin) {
  for (kicad::Placement& p : placements) {
    p.X -= origin.At.X;
    p.Y = origin.At.Y - p.Y;
  }
  return placements;
}

std::string BOMText(const std::vector<kicad::Item>& items) {
  std::string out;
  appendCSVRecord(out, {"Comment", "Designator", "Footprint", "Quantity", "LCSC Part #"});
  for (const kicad::Item& it : items)
    appendCSVRecord(out, {it.Value, base::Join(it.Designators, ","), it.Footprint, std::to_string(it.Quantity), it.LCSC});
  return out;
}

base::Status writeBOM(ZipWriter& zip, const std::vector<kicad::Item>& items) { return zip.Add("bom.csv", BOMText(items)); }

base::Status writeCPL(ZipWriter& zip, const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                      const Overrides& overrides, const Shifts& shifts) {
  std::string out;
  appendCSVRecord(out, {"Designator", "Mid X", "Mid Y", "Layer", "Rotation"});
  for (const kicad::Placement& p : placements) {
    // KiCad's own position export leaves out what the board excludes from position files.
    if (p.ExcludePos || skip.contains(p.Designator)) continue;
    bool bottom = p.Layer == "bottom";
    AppliedRotation rot = AppliedRot(p.Package, p.PackageLib, bottom, overrides, p.Designator, p.Rotation);
    kicad::Point at{p.X, p.Y};
    if (auto s = shifts.find(p.Designator); s != shifts.end()) at = {at.X + s->second.X, at.Y + s->second.Y};
    appendCSVRecord(out, {p.Designator, fixed4(at.X), fixed4(at.Y), bottom ? "Bottom" : "Top", shortestDecimal(rot.Rotation)});
  }
  return zip.Add("positions.csv", out);
}

base::Status addGerbers(ZipWriter& zip, const OrderBoard& board) {
  std::string tool = FindKicadCLI();
  if (tool.empty()) return {};
  auto dir = TempFolder::Create(kGerbersPrefix);
  if (!dir) return dir.error();
  std::string out = dir->path() + "/";
  std::vector<std::string> gerbers{"pcb", "export", "gerbers", "--output", out};
  std::vector<std::string> drill{"pcb", "export", "drill", "--output", out};
  if (board.Origin.Aux) {
    gerbers.push_back("--use-drill-file-origin");
    drill.insert(drill.end(), {"--drill-origin", "plot"});
  }
  gerbers.push_back(board.Path);
  drill.push_back(board.Path);
  if (auto st = runCLI(tool, gerbers); !st) return st;
  if (auto st = runCLI(tool, drill); !st) return st;

  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir->path(), ec)) {
    std::error_code typeErr;
    if (!entry.is_directory(typeErr)) names.push_back(entry.path().filename().string());
  }
  if (ec) return base::Errorf("open %s: %s", dir->path(), base::SystemError(ec.value()));
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto bytes = base::ReadFile(base::JoinPath(dir->path(), name));
    if (!bytes) return bytes.error();
    if (auto st = zip.Add("gerber/" + name, *bytes); !st) return st;
  }
  return {};
}

base::Status WriteOrderZip(const std::string& zipPath, const std::vector<kicad::Item>& items,
                           const std::vector<kicad::Placement>& placements, const SkipSet& skip,
                           const OrderBoard& board, const Overrides& overrides, const Shifts& shifts) {
  auto path = base::ExpandPath(zipPath);
  if (!path) return path.error();
  // The package is written beside its place and moved there only when complete, so a failed
  // export leaves an earlier order at that path as it was and never a zip that looks whole.
  auto tmp = TempFile::Beside(*path);
  if (!tmp) return tmp.error();
  auto zip = ZipWriter::Create(tmp->path());
  if (!zip) return zip.error();

  auto fill = [&]() -> base::Status {
    if (auto st = writeBOM(*zip, items); !st) return st;
    const bool fromBoard = !board.Path.empty();
    std::vector<kicad::Placement> rows = fromBoard ? inPositionFrame(placements, board.Origin) : placements;
    if (fromBoard) {
      // Both ways give the same frame, so a failed tool run is an error to report, not a reason to
      // switch quietly to the other.
      auto generated = genPositions(board);
      if (!generated) return generated.error();
      if (!generated->empty()) {
        // Its rows name no footprint library; keep the design's, so footprints from the
        // assembler's own libraries stay exempt from the package table as they are without the tool.
        // The design's exclusion from position files holds whatever the tool's version does.
        std::unordered_map<std::string, const kicad::Placement*> designed;
        for (const kicad::Placement& p : placements) designed.try_emplace(p.Designator, &p);
        for (kicad::Placement& p : *generated)
          if (auto d = designed.find(p.Designator); d != designed.end()) {
            p.PackageLib = d->second->PackageLib;
            p.ExcludePos = d->second->ExcludePos;
          }
        rows = std::move(*generated);
      }
    }
    if (!rows.empty())
      if (auto st = writeCPL(*zip, rows, skip, overrides, shifts); !st) return st;
    if (fromBoard) return addGerbers(*zip, board);
    return {};
  };
  base::Status filled = fill();
  base::Status closed = zip->Close();
  if (!filled) return filled;
  if (!closed) return closed;
  return tmp->moveTo(*path);
}

}  // namespace exporter
