// Pitch of one block by period counting: the signal is cut into periods where it rises through a
// threshold at 30 % of its RMS level after having fallen below the negative threshold; the
// frequency is whole periods over the time between the first and the last such rise.
// Integer arithmetic throughout, so every platform gives the same last digit.
#pragma once

#include <array>
#include <cstdint>

#include "sample_block.h"

// Only the core window enters the threshold and the crossing scan; the block's edges do not.
inline constexpr int kCoreBegin = 256;
inline constexpr int kCoreEnd = 3840;  // one past the last core sample
inline constexpr int kMaxCrossings = 2048;
inline constexpr std::int32_t kOverloadLevel = 16000;
inline constexpr float kLowestStableFrequency = 16.0f;

struct BlockAnalysis {
  std::int32_t LevelAll = 0;   // integer RMS of the whole block
  std::int32_t LevelCore = 0;  // integer RMS of the core window
  std::int32_t Threshold = 0;  // hysteresis threshold
  std::array<std::int32_t, kMaxCrossings> Crossings{};  // sample index of each rising crossing
  std::int32_t CrossingCount = 0;                        // entries of Crossings in use
  std::int32_t Periods = -1;       // crossings minus one
  std::int32_t FirstCrossing = -1;
  std::int32_t LastCrossing = 0;
  float Frequency = 0.0f;  // Hz; 0 when fewer than two crossings
  bool Stable = false;     // at least 16 Hz and every period close to the average
  bool Overload = false;   // LevelCore above 16000
};

// Pure function: no allocation, no side effect; every block is valid input.
BlockAnalysis AnalyseBlock(const SampleBlock& block);

// Steps of the method, exposed for tests and tools.
std::int32_t IntegerSqrt(std::int64_t value);
std::int32_t HysteresisThreshold(std::int32_t level_core);
// How far a period may lie from the average of its block: 2 % + 2 samples.
constexpr std::int32_t PeriodTolerance(std::int32_t average) { return average / 50 + 2; }
// periods * 44100 / span as the readout holds it; span > 0.
float PeriodFrequency(std::int32_t periods, std::int32_t span);
// Periods * 44100 / (LastCrossing - FirstCrossing) rounded as Frequency is, 0 without a span.
float CrossingFrequency(const BlockAnalysis& analysis);
