// Cost of the per-block path: one analysis and one note name every 92.9 ms of sound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "assisted_analysis.h"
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

// 110 Hz under a 2nd harmonic almost three times as strong and a strong 3rd: it crosses twice a
// period at uneven places, so the exact method finds uneven periods and the assisted reading
// low-passes the block (phase 1) or pairs its crossings (phase 2).
SampleBlock Harmonic(int phase) {
  const double second = phase == 1 ? 1.0 : 2.5, third = phase == 1 ? 2.0 : 0.7;
  SampleBlock b{};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = 2 * std::numbers::pi * 110.0 * static_cast<double>(i) / kSampleRate;
    b[i] = static_cast<std::int16_t>(3000 * std::sin(t) + 8000 * std::sin(2 * t + second) +
                                     4000 * std::sin(3 * t + third));
  }
  return b;
}

SampleBlock Noise() {
  SampleBlock b{};
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> d(-8000, 8000);
  for (auto& s : b) s = static_cast<std::int16_t>(d(rng));
  return b;
}

// A harmonic-rich tone sliding from 220 to 280 Hz through the block: uneven at every corner and
// refused, after four low-pass passes.
SampleBlock Glide() {
  SampleBlock b{};
  double phase = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    phase +=
        2 * std::numbers::pi * (220.0 + 60.0 * static_cast<double>(i) / kBlockLength) / kSampleRate;
    b[i] = static_cast<std::int16_t>(3000 * std::sin(phase) + 8000 * std::sin(2 * phase + 1.0) +
                                     4000 * std::sin(3 * phase + 2.0));
  }
  return b;
}

// A D3 whose 3rd to 5th harmonics outweigh the fundamental: four crossings a period, uneven.
SampleBlock FourCrossings() {
  SampleBlock b{};
  const double amplitude[] = {1000, 1500, 3500, 5000, 3000, 1500};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = 2 * std::numbers::pi * 146.83 * static_cast<double>(i) / kSampleRate;
    double v = 0;
    for (int k = 0; k < 6; ++k) v += amplitude[k] * std::sin((k + 1) * t + k);
    b[i] = static_cast<std::int16_t>(v);
  }
  return b;
}

// An E1 whose 3rd harmonic dominates: the longest periods measured.
SampleBlock LowE() {
  SampleBlock b{};
  const double amplitude[] = {2000, 3000, 9000, 3000, 1500};
  const double phase[] = {0, 2.5, 0.7, 1.9, 4};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = 2 * std::numbers::pi * 41.2 * static_cast<double>(i) / kSampleRate;
    double v = 0;
    for (int k = 0; k < 5; ++k) v += amplitude[k] * std::sin((k + 1) * t + phase[k]);
    b[i] = static_cast<std::int16_t>(v);
  }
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
// The assisted reading of a steady tone is the exact one: the cost of the check only.
void AssistedTone(benchmark::State& state) {
  const SampleBlock b = Sine(440, 10000);
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
void AssistedLowPass(benchmark::State& state) {
  const SampleBlock b = Harmonic(1);
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
void AssistedPairs(benchmark::State& state) {
  const SampleBlock b = Harmonic(2);
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
// White noise is refused by every step and by the whole-block measure.
void AssistedNoise(benchmark::State& state) {
  const SampleBlock b = Noise();
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
// Through every step and the whole-block measure, refused by all: among the longest paths.
void AssistedGlide(benchmark::State& state) {
  const SampleBlock b = Glide();
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
void AssistedFourCrossings(benchmark::State& state) {
  const SampleBlock b = FourCrossings();
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
void AssistedLowE(benchmark::State& state) {
  const SampleBlock b = LowE();
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseBlockAssisted(b));
}
// A note too low for one block: every block read over it and the one before, the longest path
// (one block's steps, then the two blocks' at half the rate). Two blocks of a low B in turn.
void AssistedLowB(benchmark::State& state) {
  SampleBlock blocks[2];
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kBlockLength; ++i) {
      const double t = 2 * std::numbers::pi * 30.8677 * (k * kBlockLength + i) / kSampleRate;
      double v = 400 * std::sin(t + 0.3);
      for (int h = 2; h <= 16; ++h) v += 8000.0 / h * std::sin(h * t + 0.3 * h);
      blocks[k][static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
    }
  }
  const BlockAnalysis exact[2] = {AnalyseBlock(blocks[0]), AnalyseBlock(blocks[1])};
  AssistedReader reader;
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader.Read(blocks[next], exact[next]));
    next ^= 1;
  }
}
// Every note from A0 to D1 in two timbres (a weak fundamental under harmonics falling as 1/h, and
// a strong 3rd harmonic), each two seconds of blocks read in a row: the blocks read over two.
// Besides the mean, the slowest block as in AssistedVariedBlocks.
std::vector<SampleBlock> LowNoteBlocks() {
  std::vector<SampleBlock> blocks;
  for (int key = 21; key <= 26; ++key) {
    const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    for (int timbre = 0; timbre < 2; ++timbre) {
      for (int k = 0; k < 22; ++k) {
        SampleBlock b{};
        for (int i = 0; i < kBlockLength; ++i) {
          const double t = 2 * std::numbers::pi * hz * (k * kBlockLength + i) / kSampleRate;
          double v = 0;
          for (int h = 1; h <= 16; ++h) {
            const double a =
                timbre == 0 ? (h == 1 ? 400.0 : 8000.0 / h) : (h == 3 ? 9000.0 : 2000.0 / h);
            v += a * std::sin(h * t + 0.3 * h);
          }
          b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
        }
        blocks.push_back(b);
      }
    }
  }
  return blocks;
}

// The blocks read in turn by one reader, as a stream; besides the mean, the slowest block as in
// AssistedVariedBlocks.
void ReadInTurn(benchmark::State& state, const std::vector<SampleBlock>& blocks) {
  std::vector<BlockAnalysis> exact;
  for (const SampleBlock& b : blocks) exact.push_back(AnalyseBlock(b));
  std::vector<double> least(blocks.size(), std::numeric_limits<double>::max());
  AssistedReader reader;
  std::size_t next = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(reader.Read(blocks[next], exact[next]));
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    least[next] = std::min(least[next], took.count());
    next = (next + 1) % blocks.size();
  }
  if (state.iterations() >= static_cast<benchmark::IterationCount>(blocks.size()))
    state.counters["slowest_us"] = *std::max_element(least.begin(), least.end());
}

void AssistedLowNotes(benchmark::State& state) { ReadInTurn(state, LowNoteBlocks()); }

// An A2 sawtooth fading under pink noise 12 dB below its first level, seven blocks a note and
// eight notes: the blocks after the first few are held through the noise.
std::vector<SampleBlock> HeldNoteBlocks() {
  std::vector<SampleBlock> blocks;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> white(0, 1);
    double b0 = 0, b1 = 0, b2 = 0;
    for (int k = 0; k < 7; ++k) {
      const double level = k < 2 ? 1.0 : std::pow(0.7, k - 2);
      SampleBlock b{};
      for (int i = 0; i < kBlockLength; ++i) {
        const double t = 2 * std::numbers::pi * 110.0 * (k * kBlockLength + i) / kSampleRate;
        double v = 0;
        for (int h = 1; h * 110 < 6000; ++h) v += 4000.0 / h * std::sin(h * t + 0.3 * h);
        const double w = white(rng);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        // About 12 dB below the sawtooth's RMS of 4000 * pi / sqrt(12).
        const double pink = (b0 + b1 + b2 + w * 0.1848) / 3 * 2000;
        b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(level * v + pink));
      }
      blocks.push_back(b);
    }
  }
  return blocks;
}

void AssistedHeldNotes(benchmark::State& state) { ReadInTurn(state, HeldNoteBlocks()); }
// Blocks of many kinds, one after the other: tones from 41 Hz to 1.4 kHz in four timbres that
// send them down different steps, glides that every step refuses, and noise. Besides the mean,
// the slowest block: the least of its timings (so that a preemption in between does not count),
// the highest of those over the blocks.
std::vector<SampleBlock> VariedBlocks() {
  const double timbres[][6] = {{6000, 3000, 2000, 1500, 1200, 1000},
                               {3000, 8000, 4000, 0, 0, 0},
                               {2000, 3000, 9000, 3000, 1500, 0},
                               {1000, 1500, 3500, 5000, 3000, 1500}};
  std::vector<SampleBlock> blocks;
  for (double hz = 41.2; hz < 1400; hz *= 1.37) {
    for (const auto& amplitude : timbres) {
      SampleBlock b{};
      for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = 2 * std::numbers::pi * hz * static_cast<double>(i) / kSampleRate;
        double v = 0;
        for (int k = 0; k < 6; ++k) v += amplitude[k] * std::sin((k + 1) * t + 0.7 * k);
        b[i] = static_cast<std::int16_t>(v);
      }
      blocks.push_back(b);
    }
  }
  blocks.push_back(Glide());
  blocks.push_back(Noise());
  return blocks;
}

void AssistedVariedBlocks(benchmark::State& state) {
  const std::vector<SampleBlock> blocks = VariedBlocks();
  std::vector<double> least(blocks.size(), std::numeric_limits<double>::max());
  std::size_t next = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(AnalyseBlockAssisted(blocks[next]));
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    least[next] = std::min(least[next], took.count());
    next = (next + 1) % blocks.size();
  }
  if (state.iterations() >= static_cast<benchmark::IterationCount>(blocks.size()))
    state.counters["slowest_us"] = *std::max_element(least.begin(), least.end());
}
void NameNote440(benchmark::State& state) {
  float f = 440.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(NameNote(f));
  }
}

// 440 Hz is an exact octave of 110 Hz, whose log is formed without the C library; middle C is not.
void NameNoteMiddleC(benchmark::State& state) {
  float f = 261.63f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(NameNote(f));
  }
}

}  // namespace

BENCHMARK(AnalyseTone);
BENCHMARK(AnalyseNoise);
BENCHMARK(AnalyseSilence);
BENCHMARK(AssistedTone);
BENCHMARK(AssistedLowPass);
BENCHMARK(AssistedPairs);
BENCHMARK(AssistedNoise);
BENCHMARK(AssistedGlide);
BENCHMARK(AssistedFourCrossings);
BENCHMARK(AssistedLowE);
BENCHMARK(AssistedLowB);
BENCHMARK(AssistedLowNotes);
BENCHMARK(AssistedHeldNotes);
BENCHMARK(AssistedVariedBlocks);
BENCHMARK(NameNote440);
BENCHMARK(NameNoteMiddleC);
BENCHMARK_MAIN();
