// The Verify comparison of the glasgow project (its schematic hierarchy, the board read again from
// disk and an order's BOM inside a zip) as the task runs it: at most 100 ms. The net list of the
// 50 MB generated board: built in at most 50 ms, narrowed by one typed character (matching and the
// popup drawn) in at most 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "boardgen.hpp"
#include "export/pack.hpp"
#include "kicad/design.hpp"
#include "kicad/pcb.hpp"
#include "tui/app/views.hpp"
#include "tui/components/netlist.hpp"
#include "tui/verify/verify.hpp"

namespace {

namespace fs = std::filesystem;

std::string glasgowBoard() {
  std::string dir = std::string(TALDRUN_FIXTURES) + "/kicad/glasgow-revc3";
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".kicad_pcb") return e.path().string();
  return "";
}

void BM_VerifyGlasgow(benchmark::State& state) {
  std::string board = glasgowBoard();
  auto design = board.empty() ? base::Result<kicad::Design>(base::Error("no fixture")) : kicad::Load(board);
  if (!design) {
    state.SkipWithError("glasgow fixture not found beside the project");
    return;
  }
  std::string zip = (fs::temp_directory_path() / "taldrun-bench-order.zip").string();
  if (!exporter::WriteOrderZip(zip, design->Items, design->Placements, {}, {}, {})) {
    state.SkipWithError("the order zip could not be written");
    return;
  }
  for (auto _ : state) {
    auto res = tui::runDiff(board, board, kicad::Side::PCB, zip);
    if (!res) state.SkipWithError(res.error().Message().c_str());
    benchmark::DoNotOptimize(res);
  }
  fs::remove(zip);
}
BENCHMARK(BM_VerifyGlasgow)->Unit(benchmark::kMillisecond);

const kicad::Project& bigBoard() {
  static const kicad::Project project = [] {
    auto p = kicad::parseProject(boardgen::Generate(50u << 20), "bench.kicad_pcb");
    if (!p) {
      std::fprintf(stderr, "generated board does not parse: %s\n", p.error().Message().c_str());
      std::exit(1);
    }
    return std::move(*p);
  }();
  return project;
}

void BM_NetListBuild(benchmark::State& state) {
  const kicad::Project& p = bigBoard();
  size_t n = 0;
  for (auto _ : state) {
    std::vector<kicad::Net> nets = p.Nets();
    n = nets.size();
    benchmark::DoNotOptimize(nets);
  }
  state.SetLabel(std::to_string(n) + " nets");
}
BENCHMARK(BM_NetListBuild)->Unit(benchmark::kMillisecond);

void BM_NetListKeystroke(benchmark::State& state) {
  tui::Model m;
  m.w = 200;
  m.h = 60;
  m.designNets = bigBoard().Nets();
  m.mode = tui::modeNets;
  m.nets.open = true;
  m.nets.field.Focus();
  for (auto _ : state) {
    m.nets.field.SetValue("ne");
    tui::updateNetKey(m, term::KeyMsg{"t", "t"});
    text::Block body = tui::viewNets(m, m.contentW(), m.contentH());
    benchmark::DoNotOptimize(body);
  }
  state.SetLabel(std::to_string(tui::netsMatching(m).size()) + " of " + std::to_string(m.designNets.size()) + " nets");
}
BENCHMARK(BM_NetListKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
