// Every CPU and every set of floating-point flags must give the readings the x87 extended format
// gave: the frequency of every Periods x span pair a block can produce, and the note of the
// frequencies from 16 Hz to 22050 Hz. On x86-64 the old long double path is compared directly;
// everywhere, fingerprints of the readings are compared with the ones that path gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "block_analysis.h"
#include "note_naming.h"
#include "x87_reference.h"

namespace {

constexpr std::int32_t kMaxPeriods = 1791;  // 1792 crossings, every other sample
constexpr std::int32_t kMaxSpan = 3582;     // first crossing at 257, last at 3839

// Calls f(periods, span) for every pair a block can produce (each period takes at least two
// samples), or for every stride-th of them.
template <class F>
void ForEachReachablePair(int stride, F f) {
  int n = 0;
  for (std::int32_t periods = 1; periods <= kMaxPeriods; ++periods)
    for (std::int32_t span = 2 * periods; span <= kMaxSpan; ++span)
      if (n++ % stride == 0) f(periods, span);
}

// Calls f(frequency) for every stride-th float from 16 Hz to 22050 Hz, in order.
template <class F>
void ForEachFrequency(std::uint32_t stride, F f) {
  const auto last = std::bit_cast<std::uint32_t>(22050.0f);
  for (auto bits = std::bit_cast<std::uint32_t>(16.0f); bits <= last; bits += stride)
    f(std::bit_cast<float>(bits));
}

// FNV-1a over 32-bit readings.
struct Fingerprint {
  std::uint64_t value = 0xCBF29CE484222325u;
  void Add(std::uint32_t reading) {
    for (int i = 0; i < 4; ++i) {
      value ^= (reading >> (8 * i)) & 0xFFu;
      value *= 0x100000001B3u;
    }
  }
};

// The samples the fingerprints cover; the pairs are few enough to take all of them on x86-64.
constexpr int kPairStride = 7;
constexpr std::uint32_t kFrequencyStride = 1009;
// Fingerprints of the x87 readings of those samples (checked against that path on x86-64).
constexpr std::uint64_t kPairFingerprint = 1628877613053471596u;
constexpr std::uint64_t kNoteFingerprint = 3931051444862691501u;

std::uint64_t PairFingerprint(float (*frequency)(std::int32_t, std::int32_t)) {
  Fingerprint print;
  ForEachReachablePair(kPairStride, [&](std::int32_t periods, std::int32_t span) {
    print.Add(std::bit_cast<std::uint32_t>(frequency(periods, span)));
  });
  return print.value;
}

std::uint64_t NoteFingerprint(std::int32_t (*hundredths)(float)) {
  Fingerprint print;
  ForEachFrequency(kFrequencyStride,
                   [&](float hz) { print.Add(static_cast<std::uint32_t>(hundredths(hz))); });
  return print.value;
}

TEST(SameReadings, FingerprintsMatchTheX87Readings) {
  EXPECT_EQ(PairFingerprint(PeriodFrequency), kPairFingerprint);
  EXPECT_EQ(NoteFingerprint(SemitoneHundredths), kNoteFingerprint);
#if SONIMET_HAVE_X87_REFERENCE
  EXPECT_EQ(PairFingerprint(x87::Frequency), kPairFingerprint);
  EXPECT_EQ(NoteFingerprint(x87::SemitoneHundredths), kNoteFingerprint);
#endif
}

// The log comes from the C library, whose last bit may differ between CPUs; away from the exact
// octaves neither neighbour of the double it gives may change the note.
TEST(SameReadings, LastBitOfTheLogCannotChangeTheNote) {
  int checked = 0;
  ForEachFrequency(kFrequencyStride, [&](float hz) {
    const double ratio = FrequencyRatio(hz);
    int exponent = 0;
    if (std::frexp(ratio, &exponent) == 0.5) return;  // an exact octave: formed exactly
    const double log_ratio = RatioLog(ratio);
    const std::int32_t below = SemitoneHundredthsFromLog(std::nextafter(log_ratio, -1e9));
    const std::int32_t above = SemitoneHundredthsFromLog(std::nextafter(log_ratio, 1e9));
    ASSERT_EQ(below, above) << hz;
    ++checked;
  });
  EXPECT_GT(checked, 80000);
}

TEST(RatioLog, ExactOctavesAreRoundedOnceFromAWiderLn2) {
  // The double nearest k ln 2 (worked out with 100 decimal digits).
  struct Case {
    int k;
    double log;
  };
  const Case cases[] = {
      {-3, -0x1.0a2b23f3bab73p+1},  {-2, -0x1.62e42fefa39efp+0},
      {-1, -0x1.62e42fefa39efp-1},  {0, 0.0},
      {1, 0x1.62e42fefa39efp-1},    {2, 0x1.62e42fefa39efp+0},
      {3, 0x1.0a2b23f3bab73p+1},    {5, 0x1.bb9d3beb8c86bp+1},
      {7, 0x1.3687a9f1af2b1p+2},    {8, 0x1.62e42fefa39efp+2},
      {127, 0x1.601e678fc457bp+6},  {-126, -0x1.5d589f2fe5107p+6},
      {1023, 0x1.628b76e3a7b61p+9}, {-1022, -0x1.6232bdd7abcd2p+9},  // the widest double range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RatioLog(std::ldexp(1.0, c.k)), c.log) << c.k;
#if SONIMET_HAVE_X87_REFERENCE
    EXPECT_EQ(RatioLog(std::ldexp(1.0, c.k)), x87::RatioLog(std::ldexp(1.0, c.k))) << c.k;
#endif
  }
}

#if SONIMET_HAVE_X87_REFERENCE
TEST(SameReadings, FrequencyOfEveryReachablePairMatchesX87) {
  int pairs = 0;
  ForEachReachablePair(1, [&](std::int32_t periods, std::int32_t span) {
    ++pairs;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(PeriodFrequency(periods, span)),
              std::bit_cast<std::uint32_t>(x87::Frequency(periods, span)))
        << periods << " periods over " << span;
  });
  EXPECT_EQ(pairs, kMaxPeriods * kMaxPeriods);  // sum of 3583 - 2p over p = 1..1791
}

TEST(SameReadings, NoteOfSampledFrequenciesMatchesX87) {
  // Every 97th float, and every exact octave of 110 Hz in range (the full sweep is
  // bench/analysis_sweep.sh).
  ForEachFrequency(
      97, [](float hz) { ASSERT_EQ(SemitoneHundredths(hz), x87::SemitoneHundredths(hz)) << hz; });
  for (float hz = 27.5f; hz <= 22050.0f; hz *= 2)
    EXPECT_EQ(SemitoneHundredths(hz), x87::SemitoneHundredths(hz)) << hz;
}
#endif

}  // namespace
