// The Components table of a large design: 2,000 line items read from a generated board (each
// footprint given a value of its own group so the grouping yields 2,000 items), a third of them
// with catalog records. Goals: a whole 200×60 frame with the table and its sidebar in at most
// 1 ms; re-sorting by any column in at most 2 ms; one character typed into the table filter,
// re-filtering and drawing the frame with the suggestion box, in at most 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "boardgen.hpp"
#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "kicad/design.hpp"
#include "kicad/pcb.hpp"
#include "source/source.hpp"
#include "tui/app/app.hpp"
#include "tui/components/filter.hpp"
#include "tui/components/table.hpp"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;
constexpr int kItems = 2000;

kicad::Project generatedProject() {
  std::string text = boardgen::Generate(30u << 20);
  auto project = kicad::parseProject(text, "bench.kicad_pcb");
  if (!project) {
    std::fprintf(stderr, "generated board does not parse: %s\n", project.error().Message().c_str());
    std::exit(1);
  }
  // Footprints of one value and footprint group into one line item: the first 2,000 get values of
  // their own, and every later one joins the group of an earlier one.
  auto& parts = project->Components;
  if (parts.size() < static_cast<size_t>(kItems)) {
    std::fprintf(stderr, "generated board has only %zu footprints\n", parts.size());
    std::exit(1);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const kicad::Component& like = parts[i % kItems];
    if (i >= static_cast<size_t>(kItems)) {
      parts[i].Footprint = like.Footprint;
      parts[i].FootprintLib = like.FootprintLib;
    }
    parts[i].Value = like.Value.substr(0, like.Value.find('-')) + "-" + std::to_string(i % kItems);
  }
  return std::move(*project);
}

part::Part catalogPart(int i) {
  part::Part p;
  p.Source = "lcsc";
  p.Code = "C" + std::to_string(1000 + i);
  p.Desc = "generated part " + std::to_string(i);
  p.Stock = (i * 7919) % 100000;
  p.Prices = {{1, 0.01 * (i % 97 + 1)}, {100, 0.005 * (i % 89 + 1)}};
  p.Lib = static_cast<part::LibKind>(i % 4);
  p.Datasheet = i % 2 ? "https://example.com/ds.pdf" : "";
  return p;
}

const tui::Model& benchModel() {
  static const tui::Model model = [] {
    kicad::Project project = generatedProject();
    config::Config cfg;
    cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
    tui::Model m = tui::New("", "", "", cfg, source::New(cfg), easyeda::New(cfg));
    tui::Update(m, term::SizeMsg{kWidth, kHeight});
    kicad::Design d;
    d.Name = "bench";
    d.PCBPath = project.PCBPath;
    d.Items = project.BOM();
    for (const kicad::Component& c : project.Components) {
      d.Placements.push_back({c.Ref, c.X, c.Y, c.Rot, c.Layer, c.Value, c.Footprint, c.FootprintLib, c.BodyW, c.BodyH});
      if (!c.Lands.empty()) d.Lands.try_emplace(c.Footprint, c.Lands);
    }
    d.Board = project.Board();
    d.Nets = project.Nets();
    d.Layers = project.Layers;
    d.BoardW = project.BoardW;
    d.BoardH = project.BoardH;
    tui::Update(m, tui::projectLoadedMsg{std::move(d), std::nullopt});
    for (int i = 0; i < static_cast<int>(m.items.size()); i += 3) m.assigned[i] = catalogPart(i);
    for (int i = 0; i < static_cast<int>(m.items.size()); i += 11) {
      m.items[i].HasRotOverride = true;
      m.items[i].RotOverride = 90;
    }
    m.flash.clear();
    m.cursor = 7;
    tui::clampScroll(m);
    return m;
  }();
  return model;
}

void BM_TableFrame(benchmark::State& state) {
  const tui::Model& m = benchModel();
  if (static_cast<int>(m.items.size()) < kItems) {
    state.SkipWithError("the generated design has too few line items");
    return;
  }
  for (auto _ : state) {
    text::Block frame = tui::View(m);
    benchmark::DoNotOptimize(frame);
  }
  state.counters["items"] = static_cast<double>(m.items.size());
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMicrosecond);

// The table with its sidebar alone, without the tab bar and bottom bar around it.
void BM_TableBody(benchmark::State& state) {
  const tui::Model& m = benchModel();
  for (auto _ : state) {
    text::Block body = tui::viewTable(m, m.contentW(), m.contentH());
    benchmark::DoNotOptimize(body);
  }
}
BENCHMARK(BM_TableBody)->Unit(benchmark::kMicrosecond);

void BM_Sort(benchmark::State& state) {
  tui::Model m = benchModel();
  m.sort = static_cast<tui::sortKey>(state.range(0));
  for (auto _ : state) {
    m.sortAsc = !m.sortAsc;
    tui::reindex(m);
    benchmark::DoNotOptimize(m.view.data());
  }
  state.SetLabel(std::to_string(m.view.size()) + " rows");
}
BENCHMARK(BM_Sort)->DenseRange(tui::sortRef, tui::sortRot)->Unit(benchmark::kMicrosecond);

// One key typed into the open filter bar: the whole text parsed again, every line item matched,
// the suggestions counted under the other words, and the frame drawn with the box.
void BM_FilterKeystroke(benchmark::State& state) {
  tui::Model m = benchModel();
  m.filter.open = true;
  m.filter.field.Focus();
  const std::string before = "-st:excluded net:";
  for (auto _ : state) {
    m.filter.field.SetValue(before);
    tui::Update(m, term::KeyMsg{"N", "N"});
    text::Block frame = tui::View(m);
    benchmark::DoNotOptimize(frame);
  }
  state.SetLabel(std::to_string(m.view.size()) + " rows, " + std::to_string(tui::suggestions(m).size()) + " suggestions");
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
