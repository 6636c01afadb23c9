// Small generators of test signals: what goes in is visible in the test. A signal gives the sample
// recorded at each index; a block is the stretch of it one buffer holds.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "sample_block.h"

namespace testsig {

using Signal = std::function<std::int16_t(std::int64_t)>;

// amplitude * sin(2 pi hz t / rate), rounded, for the sample at (fractional) index t.
inline std::int16_t SineSample(double hz, double amplitude, double t, int rate = kSampleRate) {
  return static_cast<std::int16_t>(
      std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * t / rate)));
}

// amplitude * sin(2 pi hz (n - shift) / 44100), rounded.
inline Signal SineSignal(double hz, double amplitude, double shift = 0) {
  return [hz, amplitude, shift](std::int64_t n) {
    return SineSample(hz, amplitude, static_cast<double>(n) - shift);
  };
}

// 110 Hz under a 2nd harmonic almost three times as strong, as a reed or a bowed string gives:
// the exact method finds its periods uneven, assisted reading names the A.
inline std::int16_t HarmonicRich(std::int64_t n) {
  const double t = 2 * std::numbers::pi * 110.0 * static_cast<double>(n) / kSampleRate;
  return static_cast<std::int16_t>(std::lround(3000 * std::sin(t) + 8000 * std::sin(2 * t + 1.0) +
                                               4000 * std::sin(3 * t + 2.0)));
}

// Every sample tells where it was recorded, so a block shows which stretch it came from.
inline std::int16_t Ramp(std::int64_t n) { return static_cast<std::int16_t>(n % 32749 - 16000); }

// The stretch of the signal that the index-th recorded block holds.
inline SampleBlock BlockOf(const Signal& signal, int index) {
  SampleBlock block;
  for (int i = 0; i < kBlockLength; ++i)
    block[static_cast<std::size_t>(i)] = signal(std::int64_t{index} * kBlockLength + i);
  return block;
}

inline SampleBlock Filled(std::int16_t value) {
  SampleBlock block;
  block.fill(value);
  return block;
}

inline SampleBlock Silence() { return SampleBlock{}; }

inline SampleBlock Sine(double hz, double amplitude, double shift = 0) {
  return BlockOf(SineSignal(hz, amplitude, shift), 0);
}

// +amplitude for the first high_len samples of every period, -amplitude for the rest.
inline SampleBlock Pulse(int period, int high_len, std::int16_t amplitude, int phase = 0) {
  SampleBlock block{};
  for (int i = 0; i < kBlockLength; ++i)
    block[static_cast<std::size_t>(i)] =
        ((i + phase) % period) < high_len ? amplitude : static_cast<std::int16_t>(-amplitude);
  return block;
}

inline SampleBlock Square(int period, std::int16_t amplitude, int phase = 0) {
  return Pulse(period, period / 2, amplitude, phase);
}

// One sine period of `first` samples, then one of `second`, and so on: a pitch that never settles.
inline SampleBlock AlternatingPeriods(int first, int second, double amplitude) {
  SampleBlock block{};
  int start = 0;
  for (int period = 0; start < kBlockLength; ++period) {
    const int length = period % 2 == 0 ? first : second;
    for (int i = 0; i < length && start + i < kBlockLength; ++i) {
      block[static_cast<std::size_t>(start + i)] = static_cast<std::int16_t>(
          std::lround(amplitude * std::sin(2 * std::numbers::pi * i / length)));
    }
    start += length;
  }
  return block;
}

// A lone sample in silence.
inline SampleBlock Spike(int index, std::int16_t value) {
  SampleBlock block{};
  block[static_cast<std::size_t>(index)] = value;
  return block;
}

}  // namespace testsig
