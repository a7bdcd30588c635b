// A full 200×60 frame, from the view's styled lines to terminal bytes. The goal is at most 1 ms
// for a frame written whole; an unchanged frame (a spinner tick with nothing loading) writes
// nothing and should cost far less.
#include <benchmark/benchmark.h>

#include <string>

#include "term/renderer.hpp"
#include "text/cut.hpp"
#include "text/layout.hpp"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 60;

const text::Style kRule = text::Style{}.Foreground("#3a4a38");
const text::Style kDim = text::Style{}.Foreground("#7c8a73");
const text::Style kOk = text::Style{}.Foreground("#80ed99");
const text::Style kBad = text::Style{}.Foreground("#e07a5f");
const text::Style kSel = text::Style{}.Foreground("#d5e4cc").Background("#2d3a2e").WithBold();

// A frame like the components table: a bordered panel with about a dozen styled cells per row;
// `variant` moves the selected row.
text::Block makeFrame(int variant) {
  text::Block frame;
  frame.push_back(text::Fit(text::Line(" taldrun ", kOk) + text::Line("  Load  Components  Parts  Export  ", kDim), kWidth));
  for (int row = 1; row < kHeight - 1; ++row) {
    text::Line l("│ ", kRule);
    const text::Style& body = row == 5 + variant % 3 ? kSel : kDim;
    l.Append(text::Fit(text::Line("R" + std::to_string(row * 7), body), 8));
    l.Append(text::Fit(text::Line("10kΩ ±1% 0603", body), 18));
    l.Append(text::Fit(text::Line("Resistor_SMD:R_0603_1608Metric", kDim), 34));
    l.Append(text::Fit(text::Line("C25804", text::Style{}.Foreground("#4cc9f0").WithBold()), 10));
    l.Append(text::Fit(text::Line(row % 4 ? "✓ ok" : "⚠ stock", row % 4 ? kOk : kBad), 12));
    l.Append(text::Fit(text::Line("电阻 thick film · 100mW", kDim), 40));
    l.Append(text::Fit(text::Line("$0.0021", kOk), 12));
    l.Append(text::Fit(text::Line("█████░░░░", kOk), 20));
    frame.push_back(text::Fit(l, kWidth - 1) + text::Line("│", kRule));
  }
  frame.push_back(text::Fit(text::Line(" ⠋ loading…", kDim) + text::Line("  enter assign  a auto", kDim), kWidth));
  return frame;
}

void BM_FullFrame(benchmark::State& state) {
  term::Renderer r;
  size_t bytes = 0;
  int variant = 0;
  for (auto _ : state) {
    state.PauseTiming();
    text::Block frame = makeFrame(variant++);
    r.Invalidate();
    state.ResumeTiming();
    std::string out = r.Render(frame, kWidth, kHeight);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond);

// View building included: the frame made afresh and written whole.
void BM_BuildAndWriteFrame(benchmark::State& state) {
  term::Renderer r;
  int variant = 0;
  for (auto _ : state) {
    r.Invalidate();
    std::string out = r.Render(makeFrame(variant++), kWidth, kHeight);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BuildAndWriteFrame)->Unit(benchmark::kMicrosecond);

void BM_UnchangedFrame(benchmark::State& state) {
  term::Renderer r;
  text::Block frame = makeFrame(0);
  (void)r.Render(frame, kWidth, kHeight);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = r.Render(frame, kWidth, kHeight);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

void BM_CursorMoved(benchmark::State& state) {
  term::Renderer r;
  text::Block a = makeFrame(0), b = makeFrame(1);
  (void)r.Render(a, kWidth, kHeight);
  bool flip = false;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = r.Render(flip ? a : b, kWidth, kHeight);
    flip = !flip;
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CursorMoved)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
