#include "block_analysis.h"

#include <cmath>
#include <cstdlib>

#include "extended_float.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::int32_t IntegerSqrt(std::int64_t value) {
  if (value <= 0) return 0;
  // The double root is within one of the answer for any value up to 2^62; settle it exactly.
  auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
  while (r * r > value) --r;
  while ((r + 1) * (r + 1) <= value) ++r;
  return static_cast<std::int32_t>(r);
}

namespace {

// Sum of s*s over [begin, end). Squares are at most 2^30 and the sum needs 64 bits.
std::int64_t SumOfSquares(const SampleBlock& block, int begin, int end) {
  std::int64_t sum = 0;
  int i = begin;
#if defined(__SSE2__)
  // pmaddwd adds two squares into 32 bits: at most 2^31, so read the lanes as unsigned.
  __m128i acc = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= end; i += 8) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&block[static_cast<std::size_t>(i)]));
    const __m128i pairs = _mm_madd_epi16(v, v);
    acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(pairs, zero));
    acc = _mm_add_epi64(acc, _mm_unpackhi_epi32(pairs, zero));
  }
  alignas(16) std::int64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  sum = lanes[0] + lanes[1];
#endif
  for (; i < end; ++i) {
    const std::int32_t s = block[static_cast<std::size_t>(i)];
    sum += s * s;
  }
  return sum;
}

constexpr int kWord = 64;
static_assert((kCoreEnd - kCoreBegin) % kWord == 0);

// Bit k of below/above: sample base+k lies below -threshold / above +threshold.
void BandMasks(const SampleBlock& block, int base, std::int16_t threshold, std::uint64_t& below,
               std::uint64_t& above) {
  below = above = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(static_cast<std::int16_t>(-threshold));
  const __m128i high = _mm_set1_epi16(threshold);
  for (int k = 0; k < kWord; k += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(&block[static_cast<std::size_t>(base + k)]);
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
    const auto lo = static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmplt_epi16(a, low), _mm_cmplt_epi16(b, low)))));
    const auto hi = static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpgt_epi16(a, high), _mm_cmpgt_epi16(b, high)))));
    below |= lo << k;
    above |= hi << k;
  }
#else
  for (int k = 0; k < kWord; ++k) {
    const std::int16_t sample = block[static_cast<std::size_t>(base + k)];
    below |= std::uint64_t{sample < -threshold} << k;
    above |= std::uint64_t{sample > threshold} << k;
  }
#endif
}

// Rising crossings: a rise above +Threshold counts only after a fall below -Threshold. The scan
// starts high, and one sample changes the state at most once.
//
// Done 64 samples at a time: once low, the state stays low through every sample that is not above
// the band, so adding the low-state seeds (falls, and a low state carried in) to the mask of
// "not above" carries each run into exactly the sample where it rises.
void ScanRisingCrossings(const SampleBlock& block, BlockAnalysis& a) {
  const auto threshold = static_cast<std::int16_t>(a.Threshold);  // at most 9830
  std::uint64_t low_in = 0;  // 1 when the previous word ended in the low state
  for (int base = kCoreBegin; base < kCoreEnd; base += kWord) {
    std::uint64_t below, above;
    BandMasks(block, base, threshold, below, above);
    std::uint64_t rises = (~above + (below | low_in)) & above;
    while (rises != 0) {
      const int i = base + __builtin_ctzll(rises);
      rises &= rises - 1;
      ++a.Periods;
      if (a.Periods == 0) a.FirstCrossing = i;
      a.LastCrossing = i;
      a.Crossings[static_cast<std::size_t>(a.CrossingCount++)] = i;
    }
    const std::uint64_t events = below | above;
    if (events != 0) low_in = (below >> (63 - __builtin_clzll(events))) & 1;
  }
}

// Every gap between consecutive crossings must lie within 2 % (+2 samples) of the average.
bool PeriodsAreEven(const BlockAnalysis& a) {
  if (a.Periods <= 0) return true;
  const std::int32_t average = (a.LastCrossing - a.FirstCrossing) / a.Periods;
  const std::int32_t tolerance = PeriodTolerance(average);
  for (std::int32_t j = 0; j < a.Periods; ++j) {
    const std::int32_t gap =
        a.Crossings[static_cast<std::size_t>(j + 1)] - a.Crossings[static_cast<std::size_t>(j)];
    if (std::abs(gap - average) > tolerance) return false;
  }
  return true;
}

}  // namespace

// 30 % rounded down, one less at positive multiples of 10: the product with the double nearest 0.3
// (just below it) falls short of the whole number there.
std::int32_t HysteresisThreshold(std::int32_t level_core) { return (3 * level_core - 1) / 10; }

float PeriodFrequency(std::int32_t periods, std::int32_t span) {
  // Quotient to a 64-bit significand, then rounded to float: both roundings show in the last digit.
  return ExtendedToFloat(
      ExtendedDivide(ExtendedFromInteger(periods * kSampleRate), ExtendedFromInteger(span)));
}

float CrossingFrequency(const BlockAnalysis& a) {
  if (a.LastCrossing == a.FirstCrossing || a.LastCrossing <= 0) return 0.0f;
  return PeriodFrequency(a.Periods, a.LastCrossing - a.FirstCrossing);
}

BlockAnalysis AnalyseBlock(const SampleBlock& block) {
  BlockAnalysis a;
  // The core's squares are summed once and reused for the whole block.
  const std::int64_t core = SumOfSquares(block, kCoreBegin, kCoreEnd);
  const std::int64_t all =
      SumOfSquares(block, 0, kCoreBegin) + core + SumOfSquares(block, kCoreEnd, kBlockLength);
  a.LevelAll = IntegerSqrt(all / kBlockLength);
  a.LevelCore = IntegerSqrt(core / (kCoreEnd - kCoreBegin));
  a.Threshold = HysteresisThreshold(a.LevelCore);
  ScanRisingCrossings(block, a);
  a.Frequency = CrossingFrequency(a);
  a.Stable = a.Frequency >= kLowestStableFrequency && PeriodsAreEven(a);
  a.Overload = a.LevelCore > kOverloadLevel;
  return a;
}
