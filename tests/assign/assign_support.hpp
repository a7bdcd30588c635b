#pragma once
// A model whose catalog sources talk to the fake vendor serving the generated catalog, and the
// helpers that run the tasks a command starts on the test's own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakevendor/harness.hpp"
#include "tui/app/app.hpp"

namespace assigntest {

inline tui::Msg key(const std::string& name, const std::string& typed = "") { return term::KeyMsg{name, typed}; }
inline tui::Msg typed(const std::string& s) { return term::KeyMsg{s, s}; }

// Every task of a command (batches included), flattened; ticks are kept as they are.
inline void flatten(const tui::Cmd& c, std::vector<tui::Cmd>& out) {
  if (c.Kind() == term::CmdKind::Batch) {
    for (const tui::Cmd& child : c.Children()) flatten(child, out);
  } else if (c) {
    out.push_back(c);
  }
}
inline std::vector<tui::Cmd> flat(const tui::Cmd& c) {
  std::vector<tui::Cmd> out;
  flatten(c, out);
  return out;
}
inline int tasksIn(const tui::Cmd& c) {
  int n = 0;
  for (const tui::Cmd& x : flat(c)) n += x.Kind() == term::CmdKind::Task;
  return n;
}

// Runs every task of a command and hands its message to Update, until nothing is left but
// timers; returns the timers that were asked for.
inline std::vector<tui::Cmd> settle(tui::Model& m, const tui::Cmd& c) {
  std::vector<tui::Cmd> ticks, queue = flat(c);
  while (!queue.empty()) {
    tui::Cmd next = queue.front();
    queue.erase(queue.begin());
    if (next.Kind() == term::CmdKind::Tick) {
      ticks.push_back(next);
      continue;
    }
    if (next.Kind() != term::CmdKind::Task) continue;
    // Only the routed part: Update would also ask for the selected item's footprint.
    for (const tui::Cmd& more : flat(tui::route(m, next.Run()))) queue.push_back(more);
  }
  return ticks;
}

class AssignTest : public fakevendor::VendorTest {
 protected:
  void SetUp() override {
    fakevendor::VendorTest::SetUp();
    server.AddCatalog();
  }
  config::Config settings(const std::string& source = "lcsc") const {
    config::Config cfg;
    cfg.DefaultSource = source;
    cfg.LCSCURL = cfg.JLCPCBURL = server.URL();
    cfg.EasyEDAURL = "http://127.0.0.1:9";
    return cfg;
  }
  tui::Model model(const std::string& source = "lcsc") const {
    config::Config cfg = settings(source);
    tui::Model m = tui::New("", "", source, cfg, source::New(cfg), easyeda::New(cfg));
    tui::route(m, term::SizeMsg{200, 60});
    return m;
  }
};

// A line item as a board groups it.
inline kicad::Item item(const std::string& ref, const std::string& value, const std::string& footprint, int qty = 1,
                        const std::string& code = "") {
  kicad::Item it;
  it.Designators = {ref};
  it.Bases = {ref};
  it.Value = value;
  it.Footprint = footprint;
  it.Quantity = qty;
  it.LCSC = code;
  return it;
}

inline void setItems(tui::Model& m, std::vector<kicad::Item> items) {
  m.items = std::move(items);
  m.assigned.assign(m.items.size(), std::nullopt);
  m.excluded.assign(m.items.size(), false);
  m.view.clear();
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) m.view.push_back(i);
  m.cursor = 0;
  m.mode = tui::modeTable;
  m.name = "demo";
  m.pcbPath = "/boards/demo.kicad_pcb";
}

}  // namespace assigntest
