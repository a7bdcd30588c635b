/*
 * Finds the fixture boards, copies them for tests that write, and manages temporary folders.
 * Absent fixtures travel as an empty string from FixturesDir, which KicadProjects turns into an
 * empty list.
 */
#include "support/fixtures.hpp"

#include <filesystem>
#include <cctype>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace testsupport {

std::string FixturesDir() {
  std::error_code ec;
  fs::path p = TALDRUN_FIXTURES;
  if (fs::is_directory(p / "kicad", ec)) return fs::canonical(p, ec).string();
  return "";
}

std::string CopyProject(const std::string& projectDir, const std::string& dir) {
  fs::copy(projectDir, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Write permission is added after the copy, since copied files keep the read-only mode of their
  // source.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
  return BoardOf(dir);
}

std::string SourceDir() { return TALDRUN_SOURCE_DIR; }

std::vector<std::string> KicadProjects() {
  std::vector<std::string> out;
  std::string dir = FixturesDir();
  if (dir.empty()) return out;
  for (const char* formats : {"kicad", "kicad-6-7"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(dir) / formats, ec))
      if (e.is_directory()) out.push_back(e.path().string());
  }
  // Directory order is unspecified. Full paths are compared, so kicad-6-7 comes before kicad, as
  // '-' sorts below '/'.
  std::sort(out.begin(), out.end());
  return out;
}

std::string CaseName(const std::string& projectDir) {
  std::string name = fs::path(projectDir).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string BoardOf(const std::string& projectDir) {
  for (const auto& e : fs::directory_iterator(projectDir))
    if (e.path().extension() == ".kicad_pcb") return e.path().string();
  return "";
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "taldrun-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer; on failure the path stays
  // empty and the destructor removes nothing.
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::string p = file(name);
  fs::create_directories(fs::path(p).parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

}  // namespace testsupport
