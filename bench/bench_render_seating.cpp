// Drawing speed of the order as placed: every part's vendor pads over its lands, redrawn on every
// frame while the view is open.
//   bench_render_seating [parts, default 2000] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boardgen.hpp"
#include "kicad/pcb.hpp"
#include "render/seating.hpp"

namespace {

kicad::Board board;
std::vector<render::SeatedPart> parts;

// The generated board's footprints, pads and lands alike, repeated until `n` parts are drawn;
// every tenth part fails and is drawn shifted.
void build(const kicad::Project& p, size_t n) {
  for (size_t copy = 0; parts.size() < n; ++copy)
    for (const kicad::Component& c : p.Components) {
      if (parts.size() == n) break;
      if (c.Lands.empty()) continue;
      render::SeatedPart s;
      s.Fails = parts.size() % 10 == 0;
      for (const kicad::Land& l : c.Lands) {
        kicad::Point at{c.X + l.X + 0.5 * copy, c.Y + l.Y};
        s.Lands.push_back({at, l.W, l.H});
        if (s.Fails) at.X += 0.4;
        if (l.First && s.Pin1 < 0) s.Pin1 = static_cast<int>(s.Pads.size());
        s.Pads.push_back({at, l.W, l.H});
      }
      parts.push_back(std::move(s));
    }
  parts.front().Selected = true;
}

void BM_SeatingWhole(benchmark::State& state) {
  for (auto _ : state) {
    text::Block b = render::RenderSeating(board, parts, 200, 60, 1, 0, 0);
    benchmark::DoNotOptimize(b);
  }
  state.counters["parts"] = static_cast<double>(parts.size());
}
BENCHMARK(BM_SeatingWhole)->Unit(benchmark::kMicrosecond);

void BM_SeatingZoomed(benchmark::State& state) {
  for (auto _ : state) {
    text::Block b = render::RenderSeating(board, parts, 200, 60, 12, -300, 150);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_SeatingZoomed)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  size_t n = 2000;
  if (argc > 1 && argv[1][0] != '-') {
    n = static_cast<size_t>(std::atol(argv[1]));
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  std::string text = boardgen::Generate(4'000'000);
  auto project = kicad::parseProject(text, "gen.kicad_pcb");
  if (!project) {
    std::fprintf(stderr, "generated board: %s\n", project.error().Message().c_str());
    return 1;
  }
  board = project->Board();
  build(*project, n);
  std::printf("%zu parts drawn\n", parts.size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
