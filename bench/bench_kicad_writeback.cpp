// Write-back speed against load speed on a large generated board: saving 100 changes should cost
// no more than twice what opening the board costs.
//   bench_kicad_writeback [size in MB, default 50] [benchmark flags]
// Each write-back alternates between two sets of 100 edits (codes, exclusions, rotation
// overrides), so every iteration really rewrites the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/format.hpp"
#include "boardgen.hpp"
#include "kicad/pcb.hpp"
#include "kicad/write.hpp"

namespace {

std::string boardPath;
size_t boardBytes = 0;
kicad::CodeMap codes[2];
kicad::ExclusionMap exclusions[2];
kicad::RotationMap rotations[2];

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    auto p = kicad::LoadProject(boardPath);
    if (!p) state.SkipWithError(p.error().Message().c_str());
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * boardBytes));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteBack100(benchmark::State& state) {
  int turn = 0;
  for (auto _ : state) {
    auto res = kicad::WriteBack(boardPath, codes[turn], exclusions[turn], rotations[turn]);
    if (!res) state.SkipWithError(res.error().Message().c_str());
    turn ^= 1;
    benchmark::DoNotOptimize(res);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * boardBytes));
}
BENCHMARK(BM_WriteBack100)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  size_t megabytes = 50;
  if (argc > 1 && argv[1][0] != '-') {
    megabytes = std::strtoul(argv[1], nullptr, 10);
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  std::string dir = std::filesystem::temp_directory_path() / "taldrun-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  boardPath = dir + "/big.kicad_pcb";
  {
    std::string text = boardgen::Generate(megabytes * 1000 * 1000);
    boardBytes = text.size();
    std::ofstream(boardPath, std::ios::binary) << text;
  }

  auto project = kicad::LoadProject(boardPath);
  if (!project) {
    std::fprintf(stderr, "%s: %s\n", boardPath.c_str(), project.error().Message().c_str());
    return 1;
  }
  // 100 edits per set, spread over the board: 40 codes, 30 exclusions, 30 rotation overrides.
  const auto& comps = project->Components;
  size_t step = comps.size() / 100 + 1;
  for (size_t i = 0, n = 0; i < comps.size() && n < 100; i += step, ++n) {
    const std::string& ref = comps[i].Ref;
    for (int turn = 0; turn < 2; ++turn) {
      if (n < 40) codes[turn][ref] = base::Sprintf("C%d", 100000 + n * 2 + turn);
      else if (n < 70) exclusions[turn][ref] = turn == 0;
      else rotations[turn][ref] = turn == 0 ? std::optional<int>(90) : std::nullopt;
    }
  }
  std::printf("board: %.1f MB, %zu components\n", static_cast<double>(boardBytes) / 1e6, comps.size());
  project = base::Fail("released");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
