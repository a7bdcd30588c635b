#pragma once
// Real-world material lives beside the project in ../shared/fixtures. A user's clone has none,
// so tests that need it skip with a clear message instead of failing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// The fixtures folder, or "" when it is absent.
std::string FixturesDir();
// The project checkout the tests were built from.
std::string SourceDir();

// Skips the current test when the fixtures folder is absent.
#define REQUIRE_FIXTURES()                                                                      \
  do {                                                                                          \
    if (::testsupport::FixturesDir().empty())                                                   \
      GTEST_SKIP() << "real-world fixtures not found beside the project (../shared/fixtures)"; \
  } while (0)

// The real KiCad projects: the folders under fixtures/kicad (KiCad 8 and later) and under
// fixtures/kicad-6-7, in name order.
std::vector<std::string> KicadProjects();
// A fixture project folder's name as a test case name (letters, digits and underscores).
std::string CaseName(const std::string& projectDir);
// The one .kicad_pcb file in a fixture project folder.
std::string BoardOf(const std::string& projectDir);
// A fixture project's files copied into `dir`, writable as a user's own board is (the shared
// fixtures are read-only and a plain copy keeps that); returns the copied board's path.
std::string CopyProject(const std::string& projectDir, const std::string& dir);

// A fresh temporary folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to `name` inside the folder and returns its path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

}  // namespace testsupport
