// The cost of one strum estimate: a strum of six guitar strings, a second and more of it.
#include <benchmark/benchmark.h>

#include "strum_estimate.h"
#include "strum_signals.h"

static void BM_StrumEstimate(benchmark::State& state) {
  std::vector<StrumString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});
  StrumEstimator estimator(strings);
  const auto samples = GuitarStrum({-12, 7, 3, -25, 18, -4});
  for (auto _ : state) benchmark::DoNotOptimize(estimator.Estimate(samples));
}
BENCHMARK(BM_StrumEstimate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
