// The Parts tab's screens at 200×60: the browser with 100 results and 4 pinned parts (goal: at
// most 1 ms a frame), the comparison of 4 parts with their footprints drawn (goal: at most 2 ms),
// and the category picker over the browser.
#include <benchmark/benchmark.h>

#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "source/source.hpp"
#include "tui/app/app.hpp"
#include "tui/parts/category.hpp"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

// A plausible catalog record: prices, parameters and a category.
part::Part benchPart(int i) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = "C" + std::to_string(10000 + i);
  p.MPN = "RC0603FR-07" + std::to_string(i) + "KL";
  p.Brand = i % 2 ? "YAGEO" : "UNI-ROYAL";
  p.Package = i % 3 ? "0603" : "0402";
  p.Desc = std::to_string(i) + "kΩ ±1% 100mW thick film resistor";
  p.Datasheet = "https://example.invalid/" + p.Code + ".pdf";
  p.Category = i % 4 ? "Chip Resistor - Surface Mount" : "Current Sense Resistors";
  p.ParentCat = "Resistors";
  p.Stock = i % 7 ? 1000 * i : 0;
  p.MinBuy = 100;
  p.Prices = {{1, 0.01 + i * 1e-4}, {100, 0.005 + i * 1e-4}, {1000, 0.002 + i * 1e-4}};
  p.Params = {{"Resistance", std::to_string(i) + "kΩ"}, {"Tolerance", "±1%"}, {"Power", "100mW"},
              {"Temperature coefficient", "±100ppm/℃"}};
  p.Lib = i % 5 ? part::Extended : part::Basic;
  return p;
}

// A land pattern of `pins` pads in two rows, as a fetched vendor footprint.
easyeda::Footprint benchFootprint(const std::string& code, int pins) {
  easyeda::Footprint fp;
  fp.Code = code;
  fp.Package = "SOIC-" + std::to_string(pins);
  for (int i = 0; i < pins; ++i) {
    kicad::Land l;
    l.Name = std::to_string(i + 1);
    l.X = i < pins / 2 ? -2.7 : 2.7;
    l.Y = (i % (pins / 2)) * 1.27;
    l.W = 1.5;
    l.H = 0.6;
    l.First = i == 0;
    fp.Lands.push_back(l);
  }
  return fp;
}

tui::Model benchModel() {
  config::Config cfg;
  cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
  tui::Model m = tui::New("", "", "", cfg, source::New(cfg), easyeda::New(cfg));
  tui::Update(m, term::SizeMsg{kWidth, kHeight});
  m.mode = tui::modeParts;
  m.parts.field.SetValue("resistor");
  for (int i = 0; i < 100; ++i) m.parts.results.push_back(benchPart(i));
  m.parts.total = 4321;
  for (int i = 0; i < 4; ++i) {
    m.parts.pinned.push_back(benchPart(200 + i));
    m.edaLands[m.parts.pinned.back().Code] = benchFootprint(m.parts.pinned.back().Code, 8 + 4 * i);
  }
  m.cat.cats = taxonomy::FromParts(m.parts.results);
  m.cat.loaded = m.srcID();
  return m;
}

void BM_PartsFrame(benchmark::State& state) {
  tui::Model m = benchModel();
  for (auto _ : state) benchmark::DoNotOptimize(tui::View(m));
}
BENCHMARK(BM_PartsFrame)->Unit(benchmark::kMicrosecond);

void BM_CompareFrame(benchmark::State& state) {
  tui::Model m = benchModel();
  tui::gotoTab(m, tui::modeCompare);
  for (auto _ : state) benchmark::DoNotOptimize(tui::View(m));
}
BENCHMARK(BM_CompareFrame)->Unit(benchmark::kMicrosecond);

void BM_CategoryPickerFrame(benchmark::State& state) {
  tui::Model m = benchModel();
  tui::openCategories(m);
  for (auto _ : state) benchmark::DoNotOptimize(tui::View(m));
}
BENCHMARK(BM_CategoryPickerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
