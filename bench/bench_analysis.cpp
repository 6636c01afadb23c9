// Cost of the per-block path: one analysis and one note name every 92.9 ms of sound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <random>

#include "block_analysis.h"
#include "note_naming.h"

namespace {

SampleBlock Sine(double hz, double amplitude) {
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        amplitude * std::sin(2 * std::numbers::pi * hz * i / kSampleRate));
  return b;
}

SampleBlock Noise() {
  SampleBlock b{};
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> d(-8000, 8000);
  for (auto& s : b) s = static_cast<std::int16_t>(d(rng));
  return b;
}

void AnalyseTone(benchmark::State& state) {
  const SampleBlock b = Sine(440, 10000);
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlock(b));
}
void AnalyseNoise(benchmark::State& state) {
  const SampleBlock b = Noise();
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlock(b));
}
void AnalyseSilence(benchmark::State& state) {
  const SampleBlock b{};
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlock(b));
}
void NameNote440(benchmark::State& state) {
  float f = 440.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(NameNote(f));
  }
}

}  // namespace

BENCHMARK(AnalyseTone);
BENCHMARK(AnalyseNoise);
BENCHMARK(AnalyseSilence);
BENCHMARK(NameNote440);
BENCHMARK_MAIN();
