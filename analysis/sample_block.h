// One block of recorded sound as the analysis sees it.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kSampleRate = 44100;
inline constexpr int kBlockLength = 4096;  // samples per block, about 92.9 ms

// 4096 signed 16-bit mono samples; index 0 is the oldest.
using SampleBlock = std::array<std::int16_t, kBlockLength>;
