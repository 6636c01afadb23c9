// Every CPU and every set of floating-point flags must give the readings the x87 extended format
// gave: the frequency of every Periods x span pair a block can produce, and the note of the
// frequencies from 16 Hz to 22050 Hz. On x86-64 the old long double path is compared directly;
// everywhere, fingerprints of the readings are compared with the ones that path gives. The
// assisted readings of a table of signals made with integer arithmetic alone have a fingerprint
// of their own, the same on every CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "assisted_analysis.h"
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

// sin(2 pi phase / 2^32) in units of 2^-30, from integers alone (a library's sine may differ in
// its last bit from CPU to CPU): the odd Taylor series to x^11 over a quarter turn, mirrored.
std::int64_t IntegerSine(std::uint32_t phase) {
  constexpr int kQ = 30;
  constexpr std::int64_t kHalfPi = 1686629713;  // pi/2 in units of 2^-30
  std::uint32_t within = phase & 0x3FFFFFFFu;   // the part of a quarter turn, in 2^-30
  if (phase & 0x40000000u) within = 0x40000000u - within;
  const std::int64_t x = static_cast<std::int64_t>((std::uint64_t{within} * kHalfPi) >> kQ);
  const std::int64_t x2 = (x * x) >> kQ;
  // x (1 - x^2/6 (1 - x^2/20 (1 - x^2/42 (1 - x^2/72 (1 - x^2/110)))))
  std::int64_t sum = std::int64_t{1} << kQ;
  for (const std::int64_t d : {110, 72, 42, 20, 6}) sum = (std::int64_t{1} << kQ) - ((x2 * sum) >> kQ) / d;
  const std::int64_t sine = (x * sum) >> kQ;
  return phase & 0x80000000u ? -sine : sine;
}

// A tone made of integers: six partials of a frequency given in millihertz, each with its
// amplitude and phase (milliradians), over an offset and a rumble; the pitch swings by `vibrato`
// millionths either way along a triangle of `vibrato_period` samples, or slides up by `slide`
// millionths from sample `held` to the block's end; silent before `onset`; uniform noise of
// peak `noise` from a linear congruential generator.
struct IntegerTone {
  std::int64_t millihertz;
  std::int32_t amplitude[6];
  std::int32_t phase[6];
  std::int32_t offset = 0;
  std::int32_t vibrato = 0;
  std::int32_t vibrato_period = 8000;
  std::int32_t slide = 0;
  std::int32_t held = kBlockLength;
  std::int32_t rumble = 0;
  std::int64_t rumble_millihertz = 0;
  std::int32_t onset = 0;
  std::int32_t noise = 0;
};

// The phase advance of one sample, in 2^-32 turns.
std::uint32_t PhaseStep(std::int64_t millihertz) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(millihertz) << 32) /
                                    (std::uint64_t{kSampleRate} * 1000));
}

SampleBlock RenderInteger(const IntegerTone& t) {
  SampleBlock b{};
  const std::int64_t step = PhaseStep(t.millihertz);
  const std::uint32_t rumble_step = PhaseStep(t.rumble_millihertz);
  std::uint32_t phase = 0, rumble = 0, noise = 12345;
  for (int i = 0; i < kBlockLength; ++i) {
    // Triangle from -1 to 1 in millionths, and the slide's share of the way.
    const std::int64_t half = t.vibrato_period / 2;
    const std::int64_t into = i % t.vibrato_period;
    const std::int64_t triangle = (into < half ? into : t.vibrato_period - into) * 2000000 / half -
                                  1000000;
    std::int64_t swing = triangle * t.vibrato / 1000000;
    if (i >= t.held) swing += std::int64_t{t.slide} * (i - t.held) / (kBlockLength - t.held);
    phase += static_cast<std::uint32_t>(step + step * swing / 1000000);
    rumble += rumble_step;
    std::int64_t v = t.offset * (std::int64_t{1} << 30) + t.rumble * IntegerSine(rumble);
    for (std::uint32_t k = 0; k < 6; ++k) {
      const auto offset_phase = static_cast<std::uint32_t>(std::int64_t{t.phase[k]} * 683565);
      v += t.amplitude[k] * IntegerSine((k + 1) * phase + offset_phase);
    }
    noise = noise * 1664525u + 1013904223u;
    if (t.noise > 0)
      v += (static_cast<std::int64_t>((noise >> 8) % static_cast<std::uint32_t>(2 * t.noise + 1)) -
            t.noise) * (std::int64_t{1} << 30);
    if (i < t.onset) v = 0;
    const std::int64_t rounded = (v + (std::int64_t{1} << 29)) >> 30;
    b[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::clamp<std::int64_t>(rounded, -32768, 32767));
  }
  return b;
}

// Every step of the assisted reading reads some of these, and some stay unread.
const IntegerTone kAssistedTable[] = {
    {440000, {9000, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {220000, {3000, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 8000},
    {329630, {2500, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, -9000},
    {520890, {1234, 8840, 2347, 8689, 7944, 2510}, {1100, 3300, 6300, 3500, 1200, 4400}, 6933},
    {110000, {3000, 8000, 4000, 0, 0, 0}, {0, 1000, 2000, 0, 0, 0}},
    {110000, {2000, 3000, 7000, 0, 0, 0}, {0, 1000, 2000, 0, 0, 0}},
    {110000, {3000, 8000, 4000, 0, 0, 0}, {0, 2500, 700, 0, 0, 0}},
    {173220, {2305, 3144, 5625, 7529, 2646, 4749}, {5000, 2900, 2400, 3700, 4500, 3400}},
    {47220, {682, 6886, 142, 4238, 5036, 5923}, {3500, 5900, 3300, 4100, 4300, 700}},
    {41200, {2000, 3000, 9000, 3000, 1500, 0}, {0, 2500, 700, 1900, 4000, 0}},
    {146830, {1000, 1500, 3500, 5000, 3000, 1500}, {0, 1000, 2000, 3000, 4000, 5000}},
    {98000, {300, 6000, 5000, 4000, 3000, 2000}, {0, 1000, 2000, 3000, 4000, 5000}},
    {1318500, {2000, 1000, 3000, 6000, 2000, 5000}, {0, 1000, 2000, 3000, 4000, 5000}},
    {244190, {3959, 4078, 2035, 347, 3621, 4960}, {5800, 2900, 1100, 5200, 500, 2100},
     0, 0, 8000, 0, kBlockLength, 0, 0, 0, 4857},
    {65080, {4904, 8474, 5411, 7932, 8395, 556}, {4700, 2700, 3000, 6200, 3800, 3900},
     0, 0, 8000, 0, kBlockLength, 0, 0, 356},
    {58820, {695, 8046, 416, 1916, 5762, 4352}, {3500, 6100, 2200, 4800, 800, 4300},
     0, 0, 8000, 0, kBlockLength, 0, 0, 0, 3895},
    {941770, {2184, 7658, 7068, 5226, 8461, 2555}, {5600, 5900, 4200, 2300, 6100, 1900},
     0, 0, 8000, 100000, 2100},
    {505930, {2026, 4717, 7560, 99, 6828, 6806}, {3400, 5300, 5200, 4700, 4300, 5300},
     0, 0, 8000, 90000, 2200},
    {738790, {762, 950, 5907, 738, 8908, 4001}, {3400, 300, 3400, 200, 200, 3200},
     0, 0, 8000, 20000, 1400},
    {107210, {2276, 1131, 6862, 5983, 6048, 7252}, {600, 2600, 5700, 700, 4000, 5200},
     0, 0, 8000, 0, kBlockLength, 9946, 17000},
    {233080, {1500, 4000, 6000, 3000, 1500, 700}, {0, 900, 3600, 8100, 1400, 2500},
     0, 4600, 8820},
    {293660, {1500, 4000, 6000, 3000, 1500, 700}, {0, 900, 3600, 8100, 1400, 2500},
     0, 11600, 6785},
    {130810, {300, 6000, 5000, 4000, 3000, 2000}, {0, 1000, 2000, 3000, 4000, 5000},
     0, 11600, 8018},
    {220000, {3000, 8000, 4000, 2000, 1000, 500}, {0, 1000, 2000, 3000, 4000, 5000},
     0, 0, 8000, 0, kBlockLength, 0, 0, 2048},
    {0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 0, 8000, 0, kBlockLength, 0, 0, 0, 20000},
    {0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
};

// Fingerprint of the table's assisted readings: stage, steadiness and the frequency's bits.
constexpr std::uint64_t kAssistedFingerprint = 17074588145507183405u;

// The readings of a table of tones: their fingerprint, each listed (on a mismatch, so that two
// CPUs' logs show where they part), the stages met and how many were read.
struct TableReadings {
  Fingerprint print;
  std::string listing;
  std::set<ReadingStage> stages;
  int read = 0;
};

template <typename Table, typename Read>
TableReadings ReadTable(const Table& table, Read read_block) {
  TableReadings r;
  int row = 0;
  for (const IntegerTone& tone : table) {
    const AssistedAnalysis reading = read_block(RenderInteger(tone));
    r.stages.insert(reading.Stage);
    r.read += reading.Analysis.Stable;
    r.print.Add(static_cast<std::uint32_t>(reading.Stage) << 8 |
                static_cast<std::uint32_t>(reading.Analysis.Stable));
    r.print.Add(std::bit_cast<std::uint32_t>(reading.Analysis.Frequency));
    char line[80];
    std::snprintf(line, sizeof line, "row %2d: stage %d, %s, %a Hz\n", row++,
                  static_cast<int>(reading.Stage), reading.Analysis.Stable ? "steady" : "unsteady",
                  static_cast<double>(reading.Analysis.Frequency));
    r.listing += line;
  }
  return r;
}

TEST(SameReadings, AssistedReadingsOfATableOfSignalsHaveOneFingerprint) {
  const TableReadings r =
      ReadTable(kAssistedTable, [](const SampleBlock& b) { return AnalyseBlockAssisted(b); });
  EXPECT_EQ(r.print.value, kAssistedFingerprint) << r.listing;
  // The table covers every step, or the fingerprint proves less than it says.
  for (const ReadingStage stage :
       {ReadingStage::kNone, ReadingStage::kExact, ReadingStage::kCentred, ReadingStage::kLowPass,
        ReadingStage::kPairedGaps, ReadingStage::kEvenStretch, ReadingStage::kWholeBlock})
    EXPECT_TRUE(r.stages.count(stage)) << static_cast<int>(stage);
}

// Notes over a sound ringing on below them (the rumble, at 0.53 and 0.79 of the fundamental),
// which the block weighted to its harmonics reads, and some of the table above.
const IntegerTone kTiltedTable[] = {
    {55000, {4000, 3080, 920, 1600, 480, 1640}, {0, 900, 3600, 8100, 1400, 2500},
     0, 0, 8000, 0, kBlockLength, 3000, 29060},
    {82400, {4000, 3080, 920, 1600, 480, 1640}, {0, 1000, 2000, 3000, 4000, 5000},
     0, 0, 8000, 0, kBlockLength, 4000, 65300},
    {146830, {4000, 3080, 920, 1600, 480, 1640}, {0, 1000, 2000, 3000, 4000, 5000},
     0, 0, 8000, 0, kBlockLength, 3000, 77600, 0, 1500},
    kAssistedTable[4], kAssistedTable[9], kAssistedTable[15], kAssistedTable[25],
};

// Fingerprint of the tilted readings of that table.
constexpr std::uint64_t kTiltedFingerprint = 4001132938521134437u;

TEST(SameReadings, TiltedReadingsOfATableOfSignalsHaveOneFingerprint) {
  const TableReadings r = ReadTable(
      kTiltedTable, [](const SampleBlock& b) { return TiltedReading(b, AnalyseBlock(b)); });
  EXPECT_EQ(r.print.value, kTiltedFingerprint) << r.listing;
  EXPECT_GE(r.read, 2) << r.listing;  // or the fingerprint proves little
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
