// Opening a board as the user meets it: enter on the Load tab with the path typed, the load task,
// the model taking the design in, and the first full frame of the Components table written as
// terminal bytes at 200×60. Measured in-process on the generated 50 MB board and on the
// tt-demoboard fixture, each beside the floor of the same run: reading the file and parsing it into
// the compact tree, nothing more.
//   bench_tui_open [benchmark flags]
// Goals: the 50 MB board on screen in at most 250 ms and at most half its floor; tt-demoboard in at
// most 40 ms; memory after ten loads of the 50 MB board within 10 % of after one (the counters
// rss_after_first_mb and rss_after_last_mb of BM_OpenToTable50MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/paths.hpp"
#include "boardgen.hpp"
#include "cache_home.hpp"
#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "kicad/sexp.hpp"
#include "source/source.hpp"
#include "term/renderer.hpp"
#include "tui/app/app.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 200;
constexpr int kHeight = 60;

CacheHome cacheHome;

// The resident memory of this process now, in MB (not the peak: the point is what stays).
double residentMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * 4096.0 / 1e6;
}

const std::string& generatedBoard() {
  struct File {
    std::string path = (fs::temp_directory_path() / "taldrun-bench-open.kicad_pcb").string();
    File() {
      std::string text = boardgen::Generate(50'000'000);
      std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~File() { fs::remove(path); }
  };
  static File file;
  return file.path;
}

std::string demoBoard() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(std::string(TALDRUN_FIXTURES) + "/kicad/tt-demoboard", ec))
    if (e.path().extension() == ".kicad_pcb") return e.path().string();
  return "";
}

tui::Model loadTab() {
  config::Config cfg;
  cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
  tui::Model m = tui::New("", "", "", cfg, source::New(cfg), easyeda::New(cfg));
  tui::Update(m, term::SizeMsg{kWidth, kHeight});
  return m;
}

// The messages a command delivers after a delay, as the runtime would once their time comes.
void deliverTicks(tui::Model& m, const tui::Cmd& cmd) {
  if (cmd.Kind() == term::CmdKind::Tick) tui::Update(m, *cmd.TickMsg());
  for (const tui::Cmd& c : cmd.Children()) deliverTicks(m, c);
}

// From enter on the Load tab to the bytes of the first frame. The commands the load returns come
// after the frame, as in the runtime: `after` keeps them for the caller; the tasks among them
// (look-ups, the board watch) are left unrun.
bool openToTable(tui::Model& m, term::Renderer& r, size_t& bytes, tui::Cmd& after) {
  tui::Cmd load = tui::Update(m, term::KeyMsg{"enter", ""});
  if (load.Kind() != term::CmdKind::Task) return false;
  after = tui::Update(m, load.Run());
  r.Invalidate();
  std::string out = r.Render(tui::View(m), kWidth, kHeight);
  bytes = out.size();
  return m.mode == tui::modeTable;
}

void openBoard(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("board not found");
    return;
  }
  double first = 0;
  size_t bytes = 0;
  tui::Model m = loadTab();
  term::Renderer r;
  for (auto _ : state) {
    state.PauseTiming();
    m.mode = tui::modeLoad;
    m.load.field.SetValue(path);
    state.ResumeTiming();
    tui::Cmd after;
    if (!openToTable(m, r, bytes, after)) {
      state.SkipWithError(("the board did not open: " + m.err).c_str());
      return;
    }
    state.PauseTiming();
    deliverTicks(m, after);
    if (first == 0) first = residentMB();
    state.ResumeTiming();
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
  state.counters["rss_after_first_mb"] = first;
  state.counters["rss_after_last_mb"] = residentMB();
}

// Reading the file and parsing every element of it into the tree: what any open costs at least.
void parseFloor(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto text = base::ReadFile(path);
    if (!text) {
      state.SkipWithError(text.error().Message().c_str());
      return;
    }
    auto tree = kicad::parseSexp(*text);
    benchmark::DoNotOptimize(tree);
  }
}

void BM_OpenToTable50MB(benchmark::State& state) { openBoard(state, generatedBoard()); }
void BM_ReadParseFloor50MB(benchmark::State& state) { parseFloor(state, generatedBoard()); }
void BM_OpenToTableDemoboard(benchmark::State& state) { openBoard(state, demoBoard()); }
void BM_ReadParseFloorDemoboard(benchmark::State& state) { parseFloor(state, demoBoard()); }

BENCHMARK(BM_OpenToTable50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ReadParseFloor50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_OpenToTableDemoboard)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ReadParseFloorDemoboard)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
