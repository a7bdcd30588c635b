// Drawing speed of the board and footprint pictures, which are redrawn up to twelve times a
// second while the views that show them are open.
//   bench_render_board [megabytes of generated board, default 20] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boardgen.hpp"
#include "kicad/design.hpp"
#include "kicad/pcb.hpp"
#include "render/board.hpp"
#include "render/footprint.hpp"

namespace {

// Holds copies of what the pictures need, so that drawing is timed without any parsing. The
// `segments` total serves only the summary line that `main` prints.
struct Scene {
  kicad::Board board;
  std::vector<kicad::Placement> placements;
  std::vector<std::string> selected, highlighted;
  std::vector<kicad::Land> biggestFootprint;
  size_t segments = 0;
};

// Filled once by `main` before the benchmarks run; they only read it, so each draws the same
// input.
Scene scene;

// The project must have at least one component, because `front()` on an empty list is undefined.
Scene build(const kicad::Project& p) {
  Scene s;
  s.board = p.Board();
  for (const kicad::GerberLayer& l : s.board.Layers) s.segments += l.Segments.size();
  for (const kicad::Component& c : p.Components) {
    s.placements.push_back({.Designator = c.Ref, .X = c.X, .Y = c.Y, .Rotation = c.Rot, .Layer = c.Layer,
                            .Value = c.Value, .Package = c.Footprint, .PackageLib = c.FootprintLib,
                            .BodyW = c.BodyW, .BodyH = c.BodyH});
    // The strict comparison keeps the first of several equally large footprints. A board without
    // any lands leaves this empty.
    if (c.Lands.size() > s.biggestFootprint.size()) s.biggestFootprint = c.Lands;
  }
  // One line item selected, and a filter matching every other part.
  s.selected = {p.Components.front().Ref};
  // Five components give indices 0, 2 and 4, so the selected first part is highlighted too.
  for (size_t i = 0; i < p.Components.size(); i += 2) s.highlighted.push_back(p.Components[i].Ref);
  return s;
}

void BM_BoardWhole(benchmark::State& state) {
  for (auto _ : state) {
    text::Block b = render::Render(scene.board, scene.placements, 200, 60, true, scene.selected, scene.highlighted,
                                   1, 0, 0);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_BoardWhole)->Unit(benchmark::kMicrosecond);

// Differs from `BM_BoardWhole` only in the last three arguments, so the two times can be compared
// directly.
void BM_BoardZoomedPanned(benchmark::State& state) {
  for (auto _ : state) {
    text::Block b = render::Render(scene.board, scene.placements, 200, 60, true, scene.selected, scene.highlighted,
                                   12, -300, 150);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_BoardZoomedPanned)->Unit(benchmark::kMicrosecond);

// The selection stays, but the highlight list is empty, so the gap to `BM_BoardWhole` covers both
// that and the copper flag.
void BM_BoardNoCopper(benchmark::State& state) {
  for (auto _ : state) {
    text::Block b = render::Render(scene.board, scene.placements, 200, 60, false, scene.selected, {}, 1, 0, 0);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_BoardNoCopper)->Unit(benchmark::kMicrosecond);

void BM_FootprintSidebar(benchmark::State& state) {
  for (auto _ : state) {
    text::Block b = render::Footprint(scene.biggestFootprint, 48, 14, "GND", 90);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_FootprintSidebar)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  double mb = 20;
  if (argc > 1 && argv[1][0] != '-') {
    mb = std::atof(argv[1]);
    // Closes the gap left by the size, so that the benchmark library sees only its own flags:
    // `prog 5 --flag` becomes `prog --flag`, with `argc` going from 3 to 2.
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  // Megabytes are decimal and may be fractional: 0.5 asks for 500,000 bytes.
  std::string text = boardgen::Generate(static_cast<size_t>(mb * 1e6));
  auto project = kicad::parseProject(text, "gen.kicad_pcb");
  if (!project) {
    std::fprintf(stderr, "generated board: %s\n", project.error().Message().c_str());
    return 1;
  }
  // Must come before `RunSpecifiedBenchmarks`, or the pictures would be drawn from an empty scene.
  scene = build(*project);
  std::printf("board: %.1f MB generated, %zu parts, %zu track segments, %zu outline segments, "
              "largest footprint %zu pads\n",
              mb, scene.placements.size(), scene.segments, scene.board.Outline.size(), scene.biggestFootprint.size());

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
