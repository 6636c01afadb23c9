// Sounds as functions of the sample's index from the stream's start, the blocks they fill, and the
// assisted reading of a stream of them: what the reader tests and the thresholds' pins play.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "assisted_analysis.h"

namespace sounds {

using Sound = std::function<double(std::int64_t)>;

inline SampleBlock BlockOf(const Sound& sound, int index) {
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i) {
    const double v = sound(std::int64_t{index} * kBlockLength + i);
    b[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
  return b;
}

// Harmonics of `hz`: (harmonic, amplitude) pairs, each with its own phase.
inline Sound Tone(double hz, std::vector<std::pair<int, double>> partials) {
  return [hz, partials](std::int64_t n) {
    const double t = 2 * std::numbers::pi * hz * static_cast<double>(n) / kSampleRate;
    double v = 0;
    for (const auto& [k, a] : partials) v += a * std::sin(k * t + 0.3 * k);
    return v;
  };
}

// The partials of a plucked low string whose fundamental is weak: the 2nd strongest, the others
// falling off.
inline std::vector<std::pair<int, double>> WeakFundamental(double scale) {
  std::vector<std::pair<int, double>> partials{{1, 0.1 * scale}};
  for (int k = 2; k <= 16; ++k) partials.push_back({k, 2.0 * scale / k});
  return partials;
}

// A low string's note struck at sample `start` (silent before) and dying away over `decay`
// samples (a time constant), carrying at first a part an octave below it: the odd harmonics of
// half its frequency, the lowest at `part`, dying away over `part_decay`. A sample's start that
// holds a passing sub-octave.
inline Sound StruckOverAPassingOctaveBelow(double hz, double part, double decay, double part_decay,
                                           int start) {
  const Sound note = Tone(hz, WeakFundamental(4000));
  const Sound below = Tone(hz / 2, {{1, part}, {3, part / 2}, {5, part / 4}});
  return [=](std::int64_t n) {
    if (n < start) return 0.0;
    const double t = static_cast<double>(n - start);
    return std::exp(-t / decay) * (note(n) + std::exp(-t / part_decay) * below(n));
  };
}

// Pink noise (three leaky sums of white noise), reproducible from its seed; unit-ish RMS.
inline std::vector<double> PinkNoise(std::uint32_t seed, int length) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> white(0, 1);
  std::vector<double> v(static_cast<std::size_t>(length));
  double b0 = 0, b1 = 0, b2 = 0;
  for (double& x : v) {
    const double w = white(rng);
    b0 = 0.99765 * b0 + w * 0.0990460;
    b1 = 0.96300 * b1 + w * 0.2965164;
    b2 = 0.57000 * b2 + w * 1.0526913;
    x = (b0 + b1 + b2 + w * 0.1848) / 3;
  }
  return v;
}

// The sound with uniform integer noise of the given peak added, reproducible from its seed, over
// the first `blocks` blocks.
inline Sound WithWhiteNoise(Sound sound, int peak, std::uint32_t seed, int blocks = 4) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-peak, peak);
  std::vector<int> noise(static_cast<std::size_t>(blocks) * kBlockLength);
  for (int& x : noise) x = d(rng);
  return [sound, noise](std::int64_t n) { return sound(n) + noise[static_cast<std::size_t>(n)]; };
}

// The sound with integer pink noise added over one block: the sum of eight uniform values of
// +-amplitude / 8, the r-th drawn afresh every 2^r samples.
inline Sound WithHeldPinkNoise(Sound sound, int amplitude, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-amplitude / 8, amplitude / 8);
  std::vector<int> noise(kBlockLength);
  int rows[8] = {};
  for (int i = 0; i < kBlockLength; ++i) {
    int sum = 0;
    for (int r = 0; r < 8; ++r) {
      if (i % (1 << r) == 0) rows[r] = d(rng);
      sum += rows[r];
    }
    noise[static_cast<std::size_t>(i)] = sum;
  }
  return [sound, noise](std::int64_t n) { return sound(n) + noise[static_cast<std::size_t>(n)]; };
}

// Integer brown noise, a rumble: a random walk of uniform steps of up to +-step that leaks a
// 512th of itself a sample (its power falling 6 dB an octave above about 14 Hz), reproducible from
// its seed, over the first `blocks` blocks. The walk has gone on for a block before the first, as
// a rumble already sounding.
inline Sound BrownNoise(int step, std::uint32_t seed, int blocks) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-step, step);
  std::vector<int> noise(static_cast<std::size_t>(blocks) * kBlockLength);
  int walk = 0;
  for (int i = 0; i < kBlockLength; ++i) walk += d(rng) - walk / 512;
  for (int& x : noise) {
    walk += d(rng) - walk / 512;
    x = walk;
  }
  return [noise](std::int64_t n) { return noise[static_cast<std::size_t>(n)]; };
}

// Pink noise of unit RMS, reproducible from its seed, over `blocks` blocks.
inline std::vector<double> UnitPinkNoise(std::uint32_t seed, int blocks) {
  std::vector<double> v = PinkNoise(seed, blocks * kBlockLength);
  double power = 0;
  for (const double x : v) power += x * x;
  const double scale = 1 / std::sqrt(power / static_cast<double>(v.size()));
  for (double& x : v) x *= scale;
  return v;
}

// The RMS of a tone with these partials.
inline double ToneRms(const std::vector<std::pair<int, double>>& partials) {
  double power = 0;
  for (const auto& [k, a] : partials) power += a * a / 2;
  return std::sqrt(power);
}

// A note at full level over its first two blocks, its level falling by `fade` a block after, as
// a plucked string's, under pink noise `below_db` below its first level; silent from block `stop`
// on (the noise goes on).
inline Sound FadingUnderPinkNoise(double hz, const std::vector<std::pair<int, double>>& partials,
                                  double fade, double below_db, std::uint32_t seed, int blocks,
                                  int stop = 1 << 20) {
  const std::vector<double> noise = UnitPinkNoise(seed, blocks);
  const double noise_rms = ToneRms(partials) * std::pow(10.0, -below_db / 20);
  const Sound tone = Tone(hz, partials);
  return [=](std::int64_t n) {
    const double b = static_cast<double>(n) / kBlockLength;
    const double level = b >= stop ? 0.0 : b < 2 ? 1.0 : std::pow(fade, b - 2);
    return level * tone(n) + noise_rms * noise[static_cast<std::size_t>(n)];
  };
}

// An A2 sawtooth (harmonics to 6 kHz at 4000 / k) under pink noise 14 dB below it, crossfaded
// over block 2 into `after` at 0.35 of its level: from block 3 on `after` sounds alone, under
// noise that hides it from the single-block steps, while the reader knows the A2 of the blocks
// before.
inline Sound HeldA2ThenChanged(const Sound& after, std::uint32_t seed, int blocks) {
  std::vector<std::pair<int, double>> partials;
  for (int k = 1; k * 110 < 6000; ++k) partials.push_back({k, 4000.0 / k});
  const std::vector<double> noise = UnitPinkNoise(seed, blocks);
  const double noise_rms = ToneRms(partials) * std::pow(10.0, -14.0 / 20);
  const Sound low = Tone(110, partials);
  return [=](std::int64_t n) {
    const double x = std::clamp(static_cast<double>(n) / kBlockLength - 2, 0.0, 1.0);
    // Each part only where it sounds (the same samples, half the sines).
    const double held = x < 1 ? (1 - x) * low(n) : 0.0;
    const double next = x > 0 ? x * 0.35 * after(n) : 0.0;
    return held + next + noise_rms * noise[static_cast<std::size_t>(n)];
  };
}

inline double Cents(float reading, double hz) { return 1200 * std::log2(reading / hz); }

// Blocks 0 .. count-1 of a sound.
inline std::vector<SampleBlock> BlocksOf(const Sound& sound, int count) {
  std::vector<SampleBlock> blocks;
  for (int k = 0; k < count; ++k) blocks.push_back(BlockOf(sound, k));
  return blocks;
}

// The readings of blocks read in turn.
inline std::vector<AssistedAnalysis> ReadBlocks(const std::vector<SampleBlock>& blocks,
                                                const AssistThresholds& t = kAssistThresholds) {
  AssistedReader reader(t);
  std::vector<AssistedAnalysis> readings;
  for (const SampleBlock& b : blocks) readings.push_back(reader.Read(b, AnalyseBlock(b)));
  return readings;
}

// The readings of blocks 0 .. count-1 of a sound, read in turn.
inline std::vector<AssistedAnalysis> ReadStream(const Sound& sound, int count,
                                                const AssistThresholds& t = kAssistThresholds) {
  return ReadBlocks(BlocksOf(sound, count), t);
}

}  // namespace sounds
