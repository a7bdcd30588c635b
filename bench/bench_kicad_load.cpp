// Board loading speed and memory: read + parse + build of the Project.
//   bench_kicad_load [board.kicad_pcb] [benchmark flags]
// Without a board, the largest real fixture board is used. For a 50 MB board:
//   build/bench/boardgen 50 > /tmp/big.kicad_pcb && build/bench/bench_kicad_load /tmp/big.kicad_pcb
// "Cold" is the first load in this fresh process (as the user meets it: every page of the tree and
// the model is touched for the first time); "warm" repeats the load with the process warmed up.
// BM_LoadGenerated loads the same generated 50 MB board written as KiCad 8 and as KiCad 6 write
// it (the older form keeps designators in text entries), so the two forms can be compared.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "boardgen.hpp"
#include "kicad/pcb.hpp"

namespace {

std::string boardPath;
uintmax_t boardBytes = 0;

long maxRSSKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string largestFixture() {
  namespace fs = std::filesystem;
  std::string best;
  uintmax_t size = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(std::string(TALDRUN_FIXTURES) + "/kicad", ec))
    if (e.path().extension() == ".kicad_pcb" && e.file_size() > size) size = e.file_size(), best = e.path().string();
  return best;
}

void BM_LoadWarm(benchmark::State& state) {
  for (auto _ : state) {
    auto p = kicad::LoadProject(boardPath);
    if (!p) state.SkipWithError(p.error().Message().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * boardBytes));
}
BENCHMARK(BM_LoadWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A generated board of 50 MB in the given form, written once to the temporary folder and removed
// at exit.
const std::string& generatedBoard(boardgen::Form form) {
  struct Files {
    std::map<boardgen::Form, std::string> paths;
    ~Files() {
      for (const auto& [form, path] : paths) std::filesystem::remove(path);
    }
  };
  static Files files;
  auto [it, added] = files.paths.try_emplace(form);
  if (added) {
    it->second = (std::filesystem::temp_directory_path() /
                  ("taldrun-bench-kicad" + std::to_string(static_cast<int>(form)) + ".kicad_pcb"))
                     .string();
    std::string text = boardgen::Generate(50'000'000, form);
    std::ofstream(it->second, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return it->second;
}

void BM_LoadGenerated(benchmark::State& state) {
  auto form = static_cast<boardgen::Form>(state.range(0));
  const std::string& path = generatedBoard(form);
  size_t components = 0;
  for (auto _ : state) {
    auto p = kicad::LoadProject(path);
    if (!p) {
      state.SkipWithError(p.error().Message().c_str());
      break;
    }
    components = p->Components.size();
    benchmark::DoNotOptimize(p);
  }
  std::error_code ec;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path, ec)));
  state.counters["components"] = static_cast<double>(components);
  state.SetLabel(form == boardgen::Form::KiCad6 ? "KiCad 6 form" : "KiCad 8 form");
}
BENCHMARK(BM_LoadGenerated)->Arg(8)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] != '-') {
    boardPath = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  } else {
    boardPath = largestFixture();
  }
  std::error_code ec;
  boardBytes = std::filesystem::file_size(boardPath, ec);
  if (boardPath.empty() || ec) {
    std::fprintf(stderr, "no board to load (give a .kicad_pcb path)\n");
    return 2;
  }

  long before = maxRSSKiB();
  auto t0 = std::chrono::steady_clock::now();
  auto project = kicad::LoadProject(boardPath);
  auto t1 = std::chrono::steady_clock::now();
  long peak = maxRSSKiB();
  if (!project) {
    std::fprintf(stderr, "%s: %s\n", boardPath.c_str(), project.error().Message().c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(t1 - t0).count();
  double mb = static_cast<double>(boardBytes) / 1e6;
  std::printf("board: %s (%.1f MB, %zu components)\n", boardPath.c_str(), mb, project->Components.size());
  std::printf("cold load: %.1f ms, %.0f MB/s\n", seconds * 1e3, mb / seconds);
  std::printf("peak memory of the cold load: %.1f MB (%.2fx the file size)\n", (peak - before) / 1024.0,
              (peak - before) * 1024.0 / static_cast<double>(boardBytes));
  project = base::Fail("released");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
