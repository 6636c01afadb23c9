// One block of recorded sound, and the fixed constants of the recording format.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kSampleRate = 44100;
inline constexpr int kBlockLength = 4096;        // samples per block, about 92.9 ms
inline constexpr int kBufferBytes = 8192;        // one block of 16-bit samples
inline constexpr int kBufferCount = 2;

// 4096 signed 16-bit mono samples; index 0 is the oldest.
using SampleBlock = std::array<std::int16_t, kBlockLength>;
