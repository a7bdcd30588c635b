// The application's whole screen at 200×60, from the model to terminal bytes: View builds the
// frame (tab bar, panel, bottom bar) and the renderer writes it whole. The goal is at most 1 ms a
// frame. The idle case is a spinner tick with nothing loading: the frame is built again and
// nothing is written.
#include <benchmark/benchmark.h>

#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "source/source.hpp"
#include "term/renderer.hpp"
#include "tui/app/app.hpp"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

tui::Model benchModel() {
  config::Config cfg;
  cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
  tui::Model m = tui::New("examples/demo", "", "", cfg, source::New(cfg), easyeda::New(cfg));
  tui::Update(m, term::SizeMsg{kWidth, kHeight});
  for (int i = 0; i < 120; ++i) {
    kicad::Item it;
    it.Designators = {"R" + std::to_string(i + 1)};
    it.Value = "10k";
    it.Footprint = "R_0603_1608Metric";
    it.Quantity = 1;
    if (i % 3) it.LCSC = "C25804";
    m.items.push_back(it);
    m.view.push_back(i);
  }
  m.assigned.assign(m.items.size(), std::nullopt);
  m.excluded.assign(m.items.size(), false);
  m.name = "bench";
  m.pcbPath = "bench.kicad_pcb";
  m.boardW = 48;
  m.boardH = 30;
  m.layers = 2;
  m.mode = tui::modeTable;
  return m;
}

void BM_FullFrame(benchmark::State& state) {
  tui::Model m = benchModel();
  term::Renderer r;
  size_t bytes = 0;
  for (auto _ : state) {
    r.Invalidate();
    std::string out = r.Render(tui::View(m), kWidth, kHeight);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleSpinnerTick(benchmark::State& state) {
  tui::Model m = benchModel();
  term::Renderer r;
  r.Render(tui::View(m), kWidth, kHeight);
  tui::Cmd tick = tui::Init(m);
  size_t bytes = 0;
  for (auto _ : state) {
    tick = tui::Update(m, *tick.TickMsg());
    std::string out = r.Render(tui::View(m), kWidth, kHeight);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes_written"] = static_cast<double>(bytes);
}
BENCHMARK(BM_IdleSpinnerTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
