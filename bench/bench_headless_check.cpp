// `taldrun check` of the tt-demoboard fixture end to end, process start included, as a CI job
// runs it: once with every vendor reply cached (goal ≤ 300 ms), and once with a cold cache
// against vendors that take 100 ms per reply (goal: within 1.3 × (look-ups ÷ 6) × 100 ms plus
// the load). The fake vendor serves a ready record for every code of the board.
// `check -offline` with the cache filled by an earlier check: tt-demoboard (4 MB, goal ≤ 100 ms)
// and the generated 50 MB board (goal ≤ 1 s).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "boardgen.hpp"
#include "e2e/piped.hpp"
#include "e2e/ready_parts.hpp"
#include "kicad/design.hpp"

namespace {

namespace fs = std::filesystem;

// A temporary folder removed at exit.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "taldrun-bench-XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? tmpl : "";
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string demoBoard() {
  std::string dir = std::string(TALDRUN_FIXTURES) + "/kicad/tt-demoboard";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".kicad_pcb") return e.path().string();
  return "";
}

// The generated 50 MB board, written once and removed at exit.
const std::string& generatedBoard() {
  struct File {
    TempFolder dir;
    std::string path = dir.path + "/generated.kicad_pcb";
    File() {
      std::string text = boardgen::Generate(50'000'000);
      std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
  };
  static File file;
  return file.path;
}

struct Setup {
  fakevendor::Server server;
  TempFolder config, cache;
  std::string board;
  explicit Setup(std::string b = demoBoard()) : board(std::move(b)) {}
  int lookups = 0;
  double loadMs = 0;

  bool start(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto d = kicad::Load(board);
    if (board.empty() || !d) {
      state.SkipWithError("board not found (the tt-demoboard fixture beside the project)");
      return false;
    }
    if (!server.Start()) {
      state.SkipWithError("fake vendor did not start");
      return false;
    }
    e2e::serveReady(server, *d);
    fs::create_directories(config.path + "/taldrun");
    nlohmann::json cfg = {{"lcsc_url", server.URL()}, {"jlcpcb_url", server.URL()}, {"easyeda_url", server.URL()}};
    std::ofstream(config.path + "/taldrun/config.json") << cfg.dump();
    return true;
  }

  e2e::Piped check(const std::string& cacheDir, bool offline = false) {
    e2e::Options o;
    o.Argv = {TALDRUN_BINARY, "check", board};
    if (offline) o.Argv.insert(o.Argv.begin() + 2, "-offline");
    o.Env = {{"XDG_CONFIG_HOME", config.path}, {"XDG_CACHE_HOME", cacheDir}};
    return e2e::RunPiped(o);
  }
};

bool finished(benchmark::State& state, const e2e::Piped& r) {
  if (r.status && (*r.status == 0 || *r.status == 1)) return true;
  state.SkipWithError(("check did not finish: " + r.err).c_str());
  return false;
}

void BM_CheckWarmCache(benchmark::State& state) {
  Setup s;
  if (!s.start(state) || !finished(state, s.check(s.cache.path))) return;
  int before = s.server.Count();
  for (auto _ : state)
    if (!finished(state, s.check(s.cache.path))) return;
  state.counters["vendor_requests"] = static_cast<double>(s.server.Count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CheckWarmCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CheckColdCache100ms(benchmark::State& state) {
  Setup s;
  if (!s.start(state)) return;
  s.server.SetLatency(std::chrono::milliseconds(100));
  int requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder cold;
    int before = s.server.Count();
    state.ResumeTiming();
    if (!finished(state, s.check(cold.path))) return;
    requests = s.server.Count() - before;
  }
  state.counters["lookups"] = requests;
  state.counters["lookup_floor_ms"] = requests / 6.0 * 100.0;
}
BENCHMARK(BM_CheckColdCache100ms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void checkOffline(benchmark::State& state, const std::string& board) {
  Setup s(board);
  if (!s.start(state) || !finished(state, s.check(s.cache.path))) return;
  for (auto _ : state)
    if (!finished(state, s.check(s.cache.path, true))) return;
}
void BM_CheckOfflineDemoboard(benchmark::State& state) { checkOffline(state, demoBoard()); }
void BM_CheckOffline50MB(benchmark::State& state) { checkOffline(state, generatedBoard()); }
BENCHMARK(BM_CheckOfflineDemoboard)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CheckOffline50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
