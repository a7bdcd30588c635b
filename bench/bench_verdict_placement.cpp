// Speed of the placement check: every placed part of an order seated from its vendor pads and
// tested against its lands, which the Export tab and the as-placed view redo on every frame.
//   bench_verdict_placement [parts, default 2000] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "boardgen.hpp"
#include "kicad/design.hpp"
#include "kicad/seating.hpp"
#include "verdict/placement.hpp"

namespace {

struct Order {
  std::deque<kicad::Item> items;
  std::vector<kicad::Placement> placements;
  std::deque<std::vector<kicad::Land>> vendor;
  verdict::Lines lines;
};

Order order;

// Every footprint of a generated board, repeated across the board until `parts` are placed; each
// line item's vendor pads are its board lands, one item in ten turned a quarter (so that a tenth
// of the parts fail and are described too).
void build(const kicad::Design& d, size_t parts) {
  std::vector<kicad::Placement> seed;
  for (const kicad::Placement& p : d.Placements)
    if (d.Lands.contains(p.Package)) seed.push_back(p);
  for (size_t copy = 0; order.placements.size() < parts; ++copy)
    for (const kicad::Placement& p : seed) {
      if (order.placements.size() == parts) break;
      kicad::Placement q = p;
      q.Designator = p.Designator + "_" + std::to_string(copy);
      q.X += 0.5 * copy;
      order.placements.push_back(q);
      kicad::Item it;
      it.Designators = {q.Designator};
      it.Footprint = q.Package;
      it.LCSC = "C1";
      it.Quantity = 1;
      order.items.push_back(it);
      std::vector<kicad::Land> v = d.Lands.at(q.Package);
      if (order.items.size() % 10 == 0)
        for (kicad::Land& l : v) l = kicad::Land{l.Name, l.Y, -l.X, l.H, l.W, l.Round, "", l.Hole, false, false, l.First};
      order.vendor.push_back(std::move(v));
      verdict::Line line;
      line.Item = &order.items.back();
      line.BoardLands = &d.Lands.at(q.Package);
      line.VendorLands = &order.vendor.back();
      order.lines.push_back(line);
    }
}

void BM_PlacementCheck(benchmark::State& state) {
  int failing = 0;
  for (auto _ : state) {
    verdict::PlacementReview r = verdict::ReviewPlacements(order.lines, order.placements);
    failing = r.Failing;
    benchmark::DoNotOptimize(r);
  }
  state.counters["parts"] = static_cast<double>(order.placements.size());
  state.counters["failing"] = failing;
}
BENCHMARK(BM_PlacementCheck)->Unit(benchmark::kMillisecond);

kicad::Design design;

}  // namespace

int main(int argc, char** argv) {
  size_t parts = 2000;
  if (argc > 1 && argv[1][0] != '-') {
    parts = static_cast<size_t>(std::atol(argv[1]));
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  std::string text = boardgen::Generate(4'000'000);
  auto project = kicad::parseProject(text, "gen.kicad_pcb");
  if (!project) {
    std::fprintf(stderr, "generated board: %s\n", project.error().Message().c_str());
    return 1;
  }
  for (const kicad::Component& c : project->Components) {
    design.Placements.push_back({.Designator = c.Ref, .X = c.X, .Y = c.Y, .Rotation = c.Rot, .Layer = c.Layer,
                                 .Package = c.Footprint});
    if (!c.Lands.empty()) design.Lands.try_emplace(c.Footprint, kicad::LibraryLands(c.Lands, c.Layer == "bottom"));
  }
  build(design, parts);
  std::printf("%zu placed parts from %zu footprints of a generated board\n", order.placements.size(),
              project->Components.size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
