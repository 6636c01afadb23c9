#include "block_analysis.h"

#include <cmath>
#include <cstdlib>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the frequency step needs a 64-bit significand (x87 extended long double)");

std::int32_t IntegerSqrt(std::int64_t value) {
  if (value <= 0) return 0;
  // The double root is within one of the answer for any value up to 2^62; settle it exactly.
  auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
  while (r * r > value) --r;
  while ((r + 1) * (r + 1) <= value) ++r;
  return static_cast<std::int32_t>(r);
}

namespace {

std::int64_t SumOfSquares(const SampleBlock& block, int begin, int end) {
  std::int64_t sum = 0;
  for (int i = begin; i < end; ++i) {
    const std::int32_t s = block[i];
    sum += s * s;  // each square fits 32 bits; the sum needs 64
  }
  return sum;
}

// Rising crossings: a rise above +threshold counts only after a fall below -threshold.
void ScanRisingCrossings(const SampleBlock& block, BlockAnalysis& a) {
  const std::int32_t threshold = a.Threshold;
  int state = +1;  // starts high, so the first counted rise follows a fall
  for (int i = kCoreBegin; i < kCoreEnd; ++i) {
    const std::int32_t s = block[i];
    if (state == +1 && s < -threshold) {
      state = -1;
    } else if (state == -1 && s > threshold) {
      state = +1;
      ++a.Periods;
      if (a.Periods == 0) a.FirstCrossing = i;
      a.LastCrossing = i;
      a.Crossings[a.CrossingCount++] = i;
    }
  }
}

float PeriodCountFrequency(const BlockAnalysis& a) {
  if (a.LastCrossing == a.FirstCrossing || a.LastCrossing <= 0) return 0.0f;
  const std::int32_t cycles = a.Periods * kSampleRate;
  // Quotient to a 64-bit significand, then rounded to float: both roundings show in the last digit.
  const long double quotient = static_cast<long double>(cycles) /
                               static_cast<long double>(a.LastCrossing - a.FirstCrossing);
  return static_cast<float>(quotient);
}

// Every gap between consecutive crossings must lie within 2 % (+2 samples) of the average.
bool PeriodsAreEven(const BlockAnalysis& a) {
  if (a.Periods <= 0) return true;
  const std::int32_t average = (a.LastCrossing - a.FirstCrossing) / a.Periods;
  const std::int32_t tolerance = average / 50 + 2;
  for (std::int32_t j = 0; j < a.Periods; ++j) {
    const std::int32_t gap = a.Crossings[j + 1] - a.Crossings[j];
    if (std::abs(gap - average) > tolerance) return false;
  }
  return true;
}

}  // namespace

std::int32_t RmsLevel(const SampleBlock& block, int begin, int end) {
  const std::int64_t mean_square = SumOfSquares(block, begin, end) / (end - begin);
  return IntegerSqrt(mean_square);
}

// 30 % rounded down, one less at positive multiples of 10: the product with the double nearest 0.3
// (just below it) falls short of the whole number there.
std::int32_t HysteresisThreshold(std::int32_t level_core) { return (3 * level_core - 1) / 10; }

BlockAnalysis AnalyseBlock(const SampleBlock& block) {
  BlockAnalysis a;
  a.LevelAll = RmsLevel(block, 0, kBlockLength);
  a.LevelCore = RmsLevel(block, kCoreBegin, kCoreEnd);
  a.Threshold = HysteresisThreshold(a.LevelCore);
  ScanRisingCrossings(block, a);
  a.Frequency = PeriodCountFrequency(a);
  a.Stable = a.Frequency >= kLowestStableFrequency && PeriodsAreEven(a);
  a.Overload = a.LevelCore > kOverloadLevel;
  return a;
}
