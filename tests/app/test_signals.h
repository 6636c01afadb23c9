// Small generators of blocks for the window tests: what goes in is visible in the test.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "sample_block.h"

namespace testsig {

inline SampleBlock Silence() { return SampleBlock{}; }

// amplitude * sin(2 pi hz i / 44100), rounded.
inline SampleBlock Sine(double hz, double amplitude) {
  SampleBlock block{};
  for (int i = 0; i < kBlockLength; ++i) {
    block[i] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / kSampleRate)));
  }
  return block;
}

// One sine period of `first` samples, then one of `second`, and so on: a pitch that never settles.
inline SampleBlock AlternatingPeriods(int first, int second, double amplitude) {
  SampleBlock block{};
  int start = 0;
  for (int period = 0; start < kBlockLength; ++period) {
    const int length = period % 2 == 0 ? first : second;
    for (int i = 0; i < length && start + i < kBlockLength; ++i) {
      block[start + i] = static_cast<std::int16_t>(
          std::lround(amplitude * std::sin(2 * std::numbers::pi * i / length)));
    }
    start += length;
  }
  return block;
}

// A lone sample in silence.
inline SampleBlock Spike(int index, std::int16_t value) {
  SampleBlock block{};
  block[index] = value;
  return block;
}

}  // namespace testsig
