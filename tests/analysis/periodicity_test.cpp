#include "periodicity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Partial {
  int harmonic;
  double amplitude;
};

// The partials of `hz`, each at its own phase, silent before sample `onset`, the level scaled by
// `end_level` at the block's end (linearly from 1 at its start).
SampleBlock Tone(double hz, const std::vector<Partial>& partials, int onset = 0,
                 double end_level = 1) {
  SampleBlock b{};
  for (int i = onset; i < kBlockLength; ++i) {
    const double t = 2 * std::numbers::pi * hz * i / kSampleRate;
    double v = 0;
    for (const Partial& p : partials) v += p.amplitude * std::sin(p.harmonic * t + p.harmonic);
    v *= 1 + (end_level - 1) * i / kBlockLength;
    b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
  }
  return b;
}

// The harmonics of 46.25 Hz from the 2nd: an organ's key of 92.5 Hz with its overtones, and with
// a quint an octave down at 3 x 46.25 Hz, under which the sound repeats only every 954 samples.
const std::vector<Partial> kOrganKeyAlone{{2, 6000}, {4, 5000}, {6, 3000}};
const std::vector<Partial> kOrganWithQuint{{2, 6000}, {3, 900}, {4, 5000}, {6, 3000}};

PeriodicityBlock& Prepared(const SampleBlock& block) {
  static PeriodicityBlock prepared;  // 40 KB: kept off the test's stack
  PreparePeriodicity(block, prepared);
  return prepared;
}

double Cents(double a, double b) { return 1200 * std::log2(a / b); }

TEST(Clarity, IsOneWhereTheWaveRepeatsAndMinusOneHalfAPeriodOn) {
  const PeriodicityBlock& sine = Prepared(Tone(441, {{1, 9000}}));  // 100 samples a period
  EXPECT_NEAR(Clarity(sine, 100), kClarityOne, kClarityOne / 1000);
  EXPECT_NEAR(Clarity(sine, 300), kClarityOne, kClarityOne / 1000);
  EXPECT_NEAR(Clarity(sine, 50), -kClarityOne, kClarityOne / 1000);
  EXPECT_NEAR(Clarity(sine, 25), 0, kClarityOne / 100);
  EXPECT_EQ(Clarity(Prepared(SampleBlock{}), 100), 0);
  // Full scale either way: the products of two samples stay within 32 bits.
  SampleBlock square{};
  for (int i = 0; i < kBlockLength; ++i)
    square[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 64 < 32 ? 32767 : -32768);
  EXPECT_EQ(Clarity(Prepared(square), 64), kClarityOne);
  EXPECT_NEAR(Clarity(Prepared(square), 32), -kClarityOne, kClarityOne / 10000);
}

// The period between whole samples: the frequency of a steady tone to a quarter of a cent, across
// the range read, whatever its harmonics.
TEST(InterpolatedFrequency, ReadsTheFrequencyOfASteadyToneToAQuarterOfACent) {
  struct FrequencyCase {
    double hz;
    std::vector<Partial> partials;
  };
  const FrequencyCase kCases[] = {
      {41.2, {{1, 9000}}},
      {82.41, {{1, 3000}, {2, 6000}, {3, 4000}}},
      {110, {{1, 2000}, {3, 7000}, {5, 3000}}},
      {261.63, {{1, 9000}}},
      {440, {{1, 5000}, {2, 5000}}},
      {987.77, {{1, 4000}, {2, 2000}, {4, 3000}}},
      {1760, {{1, 9000}}},
  };
  for (const FrequencyCase& c : kCases) {
    SCOPED_TRACE(c.hz);
    const PeriodicityBlock& block = Prepared(Tone(c.hz, c.partials));
    const auto lag = static_cast<std::int32_t>(std::lround(kSampleRate / c.hz));
    const float f = InterpolatedFrequency(block, lag);
    EXPECT_NEAR(Cents(f, c.hz), 0, 0.25) << f << " Hz";
    // A start a sample off moves to the lag with the least difference first.
    EXPECT_EQ(InterpolatedFrequency(block, lag + 1), f);
  }
  EXPECT_EQ(InterpolatedFrequency(Prepared(SampleBlock{}), 100), 0.0f);
}

// From a harmonic's period or a multiple of the period, the fundamental; a waveform that truly
// repeats only every two periods of its strongest partial is read there.
TEST(FundamentalPeak, TakesAHarmonicOrAMultipleToTheFundamental) {
  struct FundamentalCase {
    const char* name;
    double hz;
    std::vector<Partial> partials;
    std::int32_t start;
    double end_level = 1;  // swelling (or fading) to this share of the level at the start
    std::int32_t least_clarity = kClarityOne * 99 / 100;
  };
  const std::vector<Partial> third{{1, 2000}, {2, 3000}, {3, 9000}, {4, 2000}};
  const std::vector<Partial> weak{{1, 400}, {2, 6000}, {3, 5000}, {4, 4000}, {5, 3000}};
  const FundamentalCase kCases[] = {
      {"from the dominant 3rd harmonic, 82.41 Hz", 82.41, third, 178},
      {"from the 2nd harmonic of a weak fundamental, 98 Hz", 98, weak, 225},
      {"from twice the period, 98 Hz", 98, weak, 900},
      {"from three times the period, 220 Hz", 220, third, 601},
      {"from five times a short period, 1318.5 Hz", 1318.5, third, 167},
      {"from the period itself, 146.83 Hz", 146.83, weak, 300},
      {"from the key's period to a quint an octave down, 46.25 Hz", 46.25, kOrganWithQuint, 477},
      // Swelling, every lag repeats less well, and the quarter period that the strong 4th
      // harmonic repeats at falls short of the period by no more than twice as much; but the
      // period repeats clearly better (as at the start of a swelling choir note).
      {"from the 4th harmonic of a swelling note, 65.41 Hz", 65.41,
       {{1, 1500}, {3, 1000}, {4, 8000}}, 169, 3, kClarityOne * 9 / 10},
  };
  for (const FundamentalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const PeriodicityBlock& block = Prepared(Tone(c.hz, c.partials, 0, c.end_level));
    const LagClarity peak = ClimbToPeak(block, c.start, 3);
    const LagClarity fundamental = FundamentalPeak(block, peak);
    EXPECT_NEAR(fundamental.Lag, kSampleRate / c.hz, 1) << "from " << peak.Lag;
    EXPECT_GT(fundamental.Clarity, c.least_clarity);
  }
}

// Twice the period instead only when that repeats clearly better: a quint an octave down under a
// swelling note repeats only every second period of the key, while a faint one, periods that
// alternate by a few samples, or a swell alone, keep the period (of their average).
TEST(OctaveBelowIfClearer, TakesTwiceThePeriodOnlyWhenItRepeatsClearlyBetter) {
  struct OctaveCase {
    const char* name;
    SampleBlock block;
    std::int32_t start;  // the period found first
    double hz;           // the fundamental expected
  };
  SampleBlock alternating{};
  for (int i = 0, start = 0, n = 0; i < kBlockLength; ++i) {
    if (i - start == 100 + n % 2 * 5) {
      start = i;
      ++n;
    }
    const double t = 2 * std::numbers::pi * (i - start) / (100 + n % 2 * 5);
    alternating[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(6000 * std::sin(t) + 3000 * std::sin(2 * t + 1)));
  }
  const OctaveCase kCases[] = {
      {"a quint an octave down, swelling", Tone(46.25, kOrganWithQuint, 0, 2), 477, 46.25},
      {"the key alone, swelling", Tone(46.25, kOrganKeyAlone, 0, 2), 477, 92.5},
      // Faint (22 dB down), it leaves 954 samples a hair more alike than 477: the key.
      {"a faint quint an octave down", Tone(46.25, {{2, 6000}, {3, 500}, {4, 5000}, {6, 3000}}),
       477, 92.5},
      {"periods of 100 and 105 samples in turn", alternating, 102, kSampleRate / 102.5},
      // From a quarter period, half of it repeats clearly better, and the period better still.
      {"two octaves down, each clearer", Tone(65.41, {{1, 1500}, {2, 3000}, {4, 8000}}), 169,
       65.41},
  };
  for (const OctaveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const PeriodicityBlock& block = Prepared(c.block);
    const LagClarity period = ClimbToPeak(block, c.start, 3);
    const LagClarity twice = ClimbToPeak(block, 2 * period.Lag, 3);
    EXPECT_NEAR(OctaveBelowIfClearer(block, period).Lag, kSampleRate / c.hz, 1)
        << period.Clarity << " at " << period.Lag << ", " << twice.Clarity << " at " << twice.Lag;
  }
}

TEST(SearchPeriod, FindsTheFundamentalOfATonesAndNothingClearInNoise) {
  const LagClarity low = SearchPeriod(Prepared(Tone(55, {{1, 1000}, {2, 5000}, {3, 6000}})));
  EXPECT_NEAR(low.Lag, kSampleRate / 55.0, 1);
  const LagClarity high = SearchPeriod(Prepared(Tone(1174.7, {{1, 3000}, {2, 5000}})));
  EXPECT_NEAR(high.Lag, kSampleRate / 1174.7, 1);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> d(-9000, 9000);
  SampleBlock noise{};
  for (auto& s : noise) s = static_cast<std::int16_t>(d(rng));
  EXPECT_LT(SearchPeriod(Prepared(noise)).Clarity, kClarityOne / 2);
  EXPECT_EQ(SearchPeriod(Prepared(SampleBlock{})).Lag, 0);
}

// Sound fills the core when no eighth of it falls below a quarter of the core's level.
TEST(SoundFillsCore, RefusesACoreWithANearlySilentPart) {
  struct FillCase {
    const char* name;
    SampleBlock block;
    bool fills;
  };
  const std::vector<Partial> tone{{1, 5000}, {2, 3000}};
  const FillCase kCases[] = {
      {"a held tone", Tone(220, tone), true},
      {"a tone fading to a third", Tone(220, tone, 0, 0.33), true},
      {"a tone fading to nothing", Tone(220, tone, 0, 0.0), false},
      {"a tone starting before the core's first eighth is half over", Tone(220, tone, 450), true},
      {"a tone starting after the core's first eighth", Tone(220, tone, 710), false},
      {"a tone starting in the middle", Tone(220, tone, 2048), false},
      {"silence", SampleBlock{}, false},
  };
  for (const FillCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SoundFillsCore(Prepared(c.block)), c.fills);
  }
}

}  // namespace
