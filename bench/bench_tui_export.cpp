// The Export tab of a large order and the order zip of a real board. Goals: a 200×60 frame of the
// Export tab for 2,000 line items, every one priced with five breaks, in at most 2 ms, pricing rows
// included; the order zip of the tt-demoboard fixture without kicad-cli in at most 100 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "export/pack.hpp"
#include "kicad/design.hpp"
#include "source/source.hpp"
#include "tui/app/app.hpp"

namespace {

constexpr int kItems = 2000;
const char* const kPackages[] = {"R_0402_1005Metric", "C_0603_1608Metric", "SOT-23", "SOIC-8_3.9x4.9mm_P1.27mm",
                                 "LED_0805_2012Metric"};

// 2,000 line items of one to four parts each, with their placements (some on the bottom), every
// one with a catalog record of five price breaks, a minimum buy and ample stock.
const tui::Model& exportModel() {
  static const tui::Model model = [] {
    config::Config cfg;
    cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
    tui::Model m = tui::New("", "", "", cfg, source::New(cfg), easyeda::New(cfg));
    tui::Update(m, term::SizeMsg{200, 60});
    kicad::Design d;
    d.Name = "bench";
    d.PCBPath = "/bench/bench.kicad_pcb";
    for (int i = 0; i < kItems; ++i) {
      kicad::Item it;
      it.Value = std::to_string(i % 90 + 10) + "k";
      it.Footprint = kPackages[i % 5];
      it.Quantity = i % 4 + 1;
      it.LCSC = "C" + std::to_string(10000 + i);
      for (int k = 0; k < it.Quantity; ++k) {
        std::string ref = "R" + std::to_string(i * 4 + k + 1);
        it.Designators.push_back(ref);
        d.Placements.push_back({ref, i * 0.5, k * 2.0, 90.0 * (i % 4), i % 7 == 0 ? "bottom" : "top", it.Value,
                                it.Footprint, "lib", 1, 1});
      }
      it.Bases = it.Designators;
      d.Items.push_back(std::move(it));
    }
    tui::Update(m, tui::projectLoadedMsg{std::move(d), std::nullopt});
    for (int i = 0; i < kItems; ++i) {
      part::Part p;
      p.Code = m.items[i].LCSC;
      p.Desc = "RES " + m.items[i].Value + "Ω ±1%";
      p.Stock = 1000000;
      p.MinBuy = i % 3 == 0 ? 100 : 1;
      double base = 0.001 * (i % 50 + 1);
      p.Prices = {{1, base}, {10, base * 0.8}, {100, base * 0.6}, {500, base * 0.5}, {1000, base * 0.4}};
      m.assigned[i] = p;
    }
    tui::Update(m, term::KeyMsg{"4", "4"});
    m.check.target = 50;
    m.flash.clear();
    return m;
  }();
  return model;
}

void BM_ExportTabFrame(benchmark::State& state) {
  const tui::Model& m = exportModel();
  for (auto _ : state) {
    text::Block frame = tui::View(m);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["items"] = static_cast<double>(m.items.size());
}
BENCHMARK(BM_ExportTabFrame)->Unit(benchmark::kMicrosecond);

void BM_OrderZipOfARealBoard(benchmark::State& state) {
  std::string board = std::string(TALDRUN_FIXTURES) + "/kicad/tt-demoboard/tinytapeout-demo.kicad_pcb";
  auto design = kicad::Load(board);
  if (!design) {
    state.SkipWithError("the tt-demoboard fixture is not beside the project");
    return;
  }
  // No kicad-cli: positions from the design, no gerbers.
  std::string emptyBin = std::filesystem::temp_directory_path() / "taldrun-bench-nobin";
  std::filesystem::create_directories(emptyBin);
  ::setenv("PATH", emptyBin.c_str(), 1);
  std::string zip = std::filesystem::temp_directory_path() / "taldrun-bench-order.zip";
  for (auto _ : state) {
    base::Status st = exporter::WriteOrderZip(zip, design->Items, design->Placements, {}, {board, design->PlaceOrigin}, {});
    if (!st) state.SkipWithError(st.error().Message().c_str());
  }
  std::filesystem::remove(zip);
  state.counters["placements"] = static_cast<double>(design->Placements.size());
}
BENCHMARK(BM_OrderZipOfARealBoard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
