// Small generators of test blocks: what goes in is visible in the test.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "sample_block.h"

namespace testsig {

inline SampleBlock Filled(std::int16_t value) {
  SampleBlock b;
  b.fill(value);
  return b;
}

// amplitude * sin(2 pi hz (i - shift) / 44100), truncated toward zero.
inline SampleBlock Sine(double hz, double amplitude, double shift = 0) {
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i)
    b[i] = static_cast<std::int16_t>(
        amplitude * std::sin(2 * std::numbers::pi * hz * (i - shift) / kSampleRate));
  return b;
}

// +amplitude for the first high_len samples of every period, -amplitude for the rest.
inline SampleBlock Pulse(int period, int high_len, std::int16_t amplitude, int phase = 0) {
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i)
    b[i] = ((i + phase) % period) < high_len ? amplitude : static_cast<std::int16_t>(-amplitude);
  return b;
}

inline SampleBlock Square(int period, std::int16_t amplitude, int phase = 0) {
  return Pulse(period, period / 2, amplitude, phase);
}

}  // namespace testsig
