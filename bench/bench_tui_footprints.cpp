// Vendor footprints at the scale of a large design: the fit verdicts and their tally for 200
// assigned parts from footprints already fetched (what every frame computes), the same starting
// from the disk cache (what a new session does), and the sidebar with a land and a vendor
// footprint at 200×60. Goals: 20 ms for the 200 verdicts, 1 ms for the sidebar.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "base/paths.hpp"
#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "source/source.hpp"
#include "tui/app/app.hpp"
#include "tui/app/views.hpp"
#include "tui/components/sidebar.hpp"
#include "webjson/client.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kParts = 200;
// The recorded footprints, from two pads to a hundred.
const char* const kCodes[] = {"C25744", "C6186", "C14877", "C2040", "C2055640", "C8545", "C12084", "C165948"};

std::string recorded(const std::string& code) {
  return base::ReadFile(std::string(TALDRUN_FIXTURES) + "/vendor/easyeda/" + code + ".raweasy.json").value_or("");
}

// A private disk cache holding a recorded footprint under each of the 200 codes.
struct WarmCache {
  std::string dir = fs::temp_directory_path() / ("taldrun-bench-" + std::to_string(::getpid()));
  WarmCache() {
    ::setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    fs::create_directories(dir + "/taldrun/easyeda");
    for (int i = 0; i < kParts; ++i) {
      std::ofstream(dir + "/taldrun/easyeda/" + webjson::CacheFileName(code(i))) << recorded(kCodes[i % std::size(kCodes)]);
    }
  }
  ~WarmCache() { fs::remove_all(dir); }
  static std::string code(int i) { return "C" + std::to_string(900000 + i); }
};

tui::Model model(const std::shared_ptr<easyeda::Client>& eda) {
  config::Config cfg;
  cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
  tui::Model m = tui::New("", "", "", cfg, source::New(cfg), eda);
  m.w = 200;
  m.h = 60;
  for (int i = 0; i < kParts; ++i) {
    kicad::Item it;
    it.Designators = {"U" + std::to_string(i + 1)};
    it.Bases = it.Designators;
    it.Value = "part";
    it.Footprint = "FP" + std::to_string(i % std::size(kCodes));
    it.Quantity = 1;
    it.LCSC = WarmCache::code(i);
    m.items.push_back(it);
    m.view.push_back(i);
    kicad::Placement p;
    p.Designator = it.Designators[0];
    p.Package = it.Footprint;
    m.placements.push_back(p);
  }
  m.assigned.assign(kParts, std::nullopt);
  m.excluded.assign(kParts, false);
  m.pcbPath = "bench.kicad_pcb";
  m.mode = tui::modeTable;
  // The board's lands: each footprint's own vendor pads, so the verdicts compare like with like.
  for (size_t k = 0; k < std::size(kCodes); ++k)
    if (auto fp = easyeda::parse(kCodes[k], recorded(kCodes[k]))) m.designLands["FP" + std::to_string(k)] = fp->Lands;
  return m;
}

// The 200 codes' footprints fetched from the warm cache into the model, as a session has them.
struct Fetched {
  WarmCache cache;
  std::shared_ptr<easyeda::Client> eda = easyeda::New("http://127.0.0.1:9");
  tui::Model m = model(eda);
  Fetched() { fetchAll(m, *eda); }
  static void fetchAll(tui::Model& m, const easyeda::Client& eda) {
    for (int i = 0; i < kParts; ++i)
      if (auto fp = eda.Fetch(WarmCache::code(i))) m.edaLands[fp->Code] = std::move(*fp);
  }
};

void BM_FitVerdicts200Fetched(benchmark::State& state) {
  Fetched f;
  for (auto _ : state) {
    int misfits = 0;
    for (int i = 0; i < kParts; ++i) misfits += tui::landFit(f.m, i).Fits ? 0 : 1;
    tui::FitCounts t = tui::fitTally(f.m);
    benchmark::DoNotOptimize(misfits);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_FitVerdicts200Fetched)->Unit(benchmark::kMillisecond);

void BM_FitVerdicts200FromDiskCache(benchmark::State& state) {
  Fetched f;
  for (auto _ : state) {
    f.m.edaLands.clear();
    Fetched::fetchAll(f.m, *f.eda);
    tui::FitCounts t = tui::fitTally(f.m);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_FitVerdicts200FromDiskCache)->Unit(benchmark::kMillisecond);

void BM_SidebarWithVendorFootprint(benchmark::State& state) {
  Fetched f;
  f.m.cursor = 2;  // the 32-pin TQFP: land and vendor footprint both drawn
  int S = std::min(f.m.contentW() * 2 / 5, 48);
  for (auto _ : state) {
    text::Block b = tui::sidebarBlock(f.m, S, f.m.contentH());
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_SidebarWithVendorFootprint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
