// How the web client behaves under load: 60 concurrent look-ups through one client against a
// service that takes 100 ms per reply (six run at once, so about 10 rounds), and the cost of a
// look-up answered from the disk cache.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "cache_home.hpp"
#include "fakevendor/fakevendor.hpp"
#include "lcsc/client.hpp"
#include "webjson/client.hpp"

namespace {


CacheHome home;

void BM_SixtyConcurrentLookups(benchmark::State& state) {
  fakevendor::Server server;
  if (!server.Start()) {
    state.SkipWithError("fake vendor did not start");
    return;
  }
  server.SetLatency(std::chrono::milliseconds(100));
  auto web = webjson::New("bench", "");
  std::string url = server.URL() + "/ftps/wm/product/detail?productCode=C1525";
  for (auto _ : state) {
    std::vector<std::thread> callers;
    std::atomic<int> failed{0};
    for (int i = 0; i < 60; ++i)
      callers.emplace_back([&] {
        if (!web->Fetch("GET", url)) ++failed;
      });
    for (auto& t : callers) t.join();
    if (failed) state.SkipWithError("a look-up failed");
  }
  state.counters["max_in_flight"] = server.MaxInFlight();
  server.Stop();
}
BENCHMARK(BM_SixtyConcurrentLookups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CachedDetail(benchmark::State& state) {
  fakevendor::Server server;
  if (!server.Start()) {
    state.SkipWithError("fake vendor did not start");
    return;
  }
  lcsc::Client client(webjson::New("lcsc", ""), server.URL());
  if (!client.Detail("C1525")) {
    state.SkipWithError("no product to cache (fixtures missing?)");
    return;
  }
  server.Stop();  // from here on only the cache can answer
  for (auto _ : state) benchmark::DoNotOptimize(client.Detail("C1525"));
}
BENCHMARK(BM_CachedDetail)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
