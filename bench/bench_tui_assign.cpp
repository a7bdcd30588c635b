// Finding and assigning parts: automatic assignment of 100 line items against the fake vendor
// answering each request in 100 ms (six requests in flight make about 1.7 s the floor), prefill
// of the tt-demoboard's coded items from a warm cache, and one search-screen frame at 200×60
// with 100 results.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <vector>

#include "cache_home.hpp"
#include "fakevendor/fakevendor.hpp"
#include "kicad/design.hpp"
#include "tui/app/app.hpp"
#include "tui/background/records.hpp"

namespace {

using namespace std::chrono_literals;

// At namespace scope, so one instance lasts for the whole process and is shared by the benchmarks
// below.
CacheHome home;

// Both catalog addresses lead to `url`, but EasyEDA gets a fixed local address, so its requests do
// not show up in the fake vendor's counts. The size message gives the model its 200×60 screen
// before anything is drawn.
tui::Model modelAt(const std::string& url) {
  config::Config cfg;
  cfg.LCSCURL = cfg.JLCPCBURL = url;
  cfg.EasyEDAURL = "http://127.0.0.1:9";
  tui::Model m = tui::New("", "", "lcsc", cfg, source::New(cfg), easyeda::New(cfg));
  tui::route(m, term::SizeMsg{200, 60});
  return m;
}

// Walks nested batches depth first, so tasks keep their order. Commands of any other kind are
// dropped.
void flatten(const tui::Cmd& c, std::vector<tui::Cmd>& out) {
  if (c.Kind() == term::CmdKind::Batch)
    for (const tui::Cmd& child : c.Children()) flatten(child, out);
  else if (c.Kind() == term::CmdKind::Task)
    out.push_back(c);
}

// Runs every task of a command at once, each on its own thread as the program does, and hands
// the messages to the model as they come.
void runAll(tui::Model& m, const tui::Cmd& c) {
  std::vector<tui::Cmd> tasks;
  flatten(c, tasks);
  std::vector<std::future<tui::Msg>> running;
  // Each thread works on its own copy of the task, as the lambda captures it by value.
  for (const tui::Cmd& t : tasks) running.push_back(std::async(std::launch::async, [t] { return t.Run(); }));
  // `get()` waits in launch order, so a quick task's message is held until those before it are
  // done. Only this thread touches the model, one message at a time.
  for (auto& f : running) tui::route(m, f.get());
}

void setItems(tui::Model& m, std::vector<kicad::Item> items) {
  m.items = std::move(items);
  // `assigned` and `excluded` run parallel to `items`, so they are resized with it; `view` holds
  // indices into `items`, here all of them in order.
  m.assigned.assign(m.items.size(), std::nullopt);
  m.excluded.assign(m.items.size(), false);
  m.view.clear();
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) m.view.push_back(i);
  m.mode = tui::modeTable;
}

// 100 distinct passives: resistors and capacitors of common values in three sizes.
std::vector<kicad::Item> hundredItems() {
  const char* rs[] = {"10", "22", "47", "100", "220", "470", "1k", "2k2", "4k7", "10k", "22k", "47k", "100k", "220k", "470k", "1M", "1k5", "3k3", "6k8", "68k"};
  const char* cs[] = {"1pF", "10pF", "22pF", "100pF", "1nF", "10nF", "100nF", "1uF", "2.2uF", "4.7uF"};
  const char* sizes[] = {"0402", "0603", "0805"};
  std::vector<kicad::Item> out;
  for (int i = 0; out.size() < 100; ++i) {
    kicad::Item it;
    // Two resistors, then one capacitor, and the size changes after each such three. For i = 5
    // this gives a 10nF capacitor in 0603, designator C6, quantity 2.
    bool r = i % 3 != 2;
    it.Value = r ? rs[i % 20] : cs[i % 10];
    std::string size = sizes[(i / 3) % 3];
    it.Footprint = (r ? "Resistor_SMD:R_" : "Capacitor_SMD:C_") + size + "_Metric";
    it.Designators = {(r ? "R" : "C") + std::to_string(i + 1)};
    it.Bases = it.Designators;
    it.Quantity = 1 + i % 4;
    out.push_back(it);
  }
  return out;
}

void BM_AutoAssign100(benchmark::State& state) {
  fakevendor::Server server;
  server.AddCatalog();
  if (!server.Start()) {
    state.SkipWithError("fake vendor did not start");
    return;
  }
  server.SetLatency(100ms);
  int assigned = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new model for each iteration, so that every run starts with nothing assigned; building it
    // is kept out of the timing.
    tui::Model m = modelAt(server.URL());
    setItems(m, hundredItems());
    state.ResumeTiming();
    runAll(m, tui::startAutoAssign(m));
    assigned = m.autoOK;
  }
  state.counters["assigned"] = assigned;
  state.counters["max_in_flight"] = server.MaxInFlight();
  server.Stop();
}
// Wall time is what counts here, since the work and the waiting happen on other threads.
BENCHMARK(BM_AutoAssign100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PrefillWarm(benchmark::State& state) {
  auto design = kicad::Load(std::string(TALDRUN_FIXTURES) + "/kicad/tt-demoboard");
  if (!design) {
    state.SkipWithError("tt-demoboard fixture missing");
    return;
  }
  fakevendor::Server server;
  server.AddCatalog();
  if (!server.Start()) {
    state.SkipWithError("fake vendor did not start");
    return;
  }
  tui::Model m = modelAt(server.URL());
  setItems(m, design->Items);
  runAll(m, tui::prefillCmd(m));  // warms the cache
  // Taken after the warming run, so that any later request shows up as a difference.
  int requests = server.Count();
  int stored = 0;
  for (auto _ : state) {
    // Clears the previous iteration's records, otherwise `stored` could count old ones.
    m.assigned.assign(m.items.size(), std::nullopt);
    runAll(m, tui::prefillCmd(m));
    stored = 0;
    for (const auto& a : m.assigned) stored += a.has_value();
  }
  // One request during the timed loop is enough to fail the benchmark, as its time would then
  // include the vendor.
  if (server.Count() != requests) state.SkipWithError("the warm prefill asked the vendor");
  state.counters["records"] = stored;
  server.Stop();
}
BENCHMARK(BM_PrefillWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFrame(benchmark::State& state) {
  tui::Model m = modelAt("http://127.0.0.1:9");
  kicad::Item it;
  it.Designators = it.Bases = {"C3"};
  it.Value = "100nF";
  it.Footprint = "Capacitor_SMD:C_0402_1005Metric";
  it.Quantity = 4;
  setItems(m, {it});
  m.srcIdx = 1;  // JLCPCB: the library column too
  m.mode = tui::modeSearch;
  m.search.begin("100nF", it.Footprint, it.Value, "C");
  // The results are filled in by hand below, so no search has to run and the frame shows a
  // finished one.
  m.search.loading = false;
  // Half of the results are 0603 while the item is 0402, so both narrowing flags are cleared.
  m.search.pkgOnly = m.search.typeOnly = false;
  // The rows vary on purpose: i = 0 is a 0603 part with no stock and no datasheet, i = 1 a 0402
  // part with 997 in stock and a datasheet.
  for (int i = 0; i < 100; ++i) {
    part::Part p;
    p.Code = "C" + std::to_string(100000 + i);
    p.MPN = "CL05B104KO5NNNC-" + std::to_string(i);
    p.Package = i % 2 ? "0402" : "0603";
    p.Desc = "100nF ±10% 16V Ceramic Capacitor X7R " + p.Package;
    p.Stock = i * 997;
    p.Lib = static_cast<part::LibKind>(i % 4);
    p.Prices = {{1, 0.01}, {100, 0.004}};
    p.Datasheet = i % 3 ? "https://example.com/ds.pdf" : "";
    m.search.results.push_back(p);
  }
  // Kept equal to the number of results added above.
  m.search.total = 100;
  for (auto _ : state) benchmark::DoNotOptimize(tui::View(m));
}
BENCHMARK(BM_SearchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
