#pragma once
// Opening real designs in a model the way the Load tab does, running the tasks it starts on the
// test's own thread, and copying fixture boards to a temporary folder before they are changed.
#include <filesystem>
#include <string>

#include "support/fixtures.hpp"
#include "tui/app/app.hpp"
#include "tui_support.hpp"

namespace tuitest {

// Runs every task of a command (batches included) and feeds its message back into Update.
inline void runTasks(tui::Model& m, const tui::Cmd& c) {
  if (c.Kind() == term::CmdKind::Task) runTasks(m, tui::Update(m, c.Run()));
  for (const tui::Cmd& child : c.Children()) runTasks(m, child);
}

// A key press with its tasks run to the end.
inline void press(tui::Model& m, const std::string& name) {
  bool printable = name.size() == 1;
  runTasks(m, tui::Update(m, key(name, printable ? name : "")));
}

// `path` typed into the Load tab and opened, with the terminal at w × h.
inline void open(tui::Model& m, const std::string& path, int w = 200, int h = 60) {
  tui::Update(m, size(w, h));
  m.mode = tui::modeLoad;
  m.load.field.SetValue(path);
  m.load.focusPath();
  press(m, "enter");
}

// The catalogs are offline: the look-ups that follow a load fail at once rather than retrying a
// closed port, which kept every test here waiting for most of a minute.
inline tui::Model opened(const std::string& path, int w = 200, int h = 60) {
  config::Config cfg = offlineConfig();
  cfg.Offline = true;
  tui::Model m = fresh("", "", cfg);
  open(m, path, w, h);
  return m;
}

inline std::string fixture(const std::string& relative) {
  return testsupport::FixturesDir() + "/kicad/" + relative;
}

// The files of a fixture project copied into `dir`; returns the copied board's path.
inline std::string copyProject(const testsupport::TempDir& dir, const std::string& project) {
  return testsupport::CopyProject(fixture(project), dir.path());
}

}  // namespace tuitest
