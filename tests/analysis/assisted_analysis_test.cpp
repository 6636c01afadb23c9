#include "assisted_analysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "note_naming.h"
#include "signals.h"

using testsig::Sine;

namespace {

// Sample i of a block; the signals below count samples in int.
std::int16_t& At(SampleBlock& b, int i) { return b[static_cast<std::size_t>(i)]; }
std::int16_t At(const SampleBlock& b, int i) { return b[static_cast<std::size_t>(i)]; }

struct Partial {
  int harmonic;
  double amplitude;
  double phase;
};

// A periodic wave: the partials of `hz`, plus a constant offset.
SampleBlock Harmonics(double hz, const std::vector<Partial>& partials, double offset = 0) {
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i) {
    const double t = 2 * std::numbers::pi * hz * i / kSampleRate;
    double v = offset;
    for (const Partial& p : partials) v += p.amplitude * std::sin(p.harmonic * t + p.phase);
    At(b, i) = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return b;
}

// A band-limited sawtooth through a two-pole resonance at `resonance` Hz, as a body or a bore
// colours a string or a reed: the harmonics near the resonance outweigh the fundamental.
SampleBlock SawtoothThroughResonance(double hz, double resonance, double q, double amplitude) {
  std::vector<Partial> partials;
  for (int k = 1; k * hz < 8000; ++k) {
    const double r = k * hz / resonance;
    const double gain = 1 / std::sqrt((1 - r * r) * (1 - r * r) + (r / q) * (r / q));
    partials.push_back({k, amplitude * gain / k, 0.3 * k});
  }
  return Harmonics(hz, partials);
}

// Reproducible noise: white (uniform), pink (sum of octave-spaced held random values), brown
// (a leaky random walk).
SampleBlock WhiteNoise(std::uint32_t seed, int amplitude) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-amplitude, amplitude);
  SampleBlock b{};
  for (auto& s : b) s = static_cast<std::int16_t>(d(rng));
  return b;
}

SampleBlock PinkNoise(std::uint32_t seed, int amplitude) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-amplitude / 8, amplitude / 8);
  int rows[8] = {};
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i) {
    int sum = 0;
    for (int r = 0; r < 8; ++r) {
      if (i % (1 << r) == 0) rows[r] = d(rng);
      sum += rows[r];
    }
    At(b, i) = static_cast<std::int16_t>(sum);
  }
  return b;
}

SampleBlock BrownNoise(std::uint32_t seed, int step) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-step, step);
  SampleBlock b{};
  double walk = 0;
  for (auto& s : b) {
    walk = 0.995 * walk + d(rng);
    s = static_cast<std::int16_t>(std::clamp(walk, -32768.0, 32767.0));
  }
  return b;
}

// `periods` periods of a harmonic-rich 300 Hz wave in the middle of the core, silence around.
SampleBlock Burst(int periods) {
  const SampleBlock wave = Harmonics(300, {{1, 3000, 0}, {2, 8000, 1.0}, {3, 4000, 2.0}});
  SampleBlock b{};
  const int length = periods * kSampleRate / 300;
  for (int i = 2000; i < 2000 + length; ++i) At(b, i) = At(wave, i);
  return b;
}

// Whole sine periods of the given lengths, one after the other, from the first sample.
SampleBlock PeriodsOf(const std::vector<int>& lengths, double amplitude) {
  SampleBlock b{};
  int i = 0;
  for (std::size_t k = 0; i < kBlockLength; ++k) {
    const int length = lengths[k % lengths.size()];
    for (int j = 0; j < length && i < kBlockLength; ++j, ++i) {
      At(b, i) = static_cast<std::int16_t>(
          std::lround(amplitude * std::sin(2 * std::numbers::pi * j / length)));
    }
  }
  return b;
}

// A harmonic-rich wave (2nd harmonic strongest) held at `hz` up to sample `held`, then sliding
// up by `slide` (a fraction of hz) to the block's end, as a note bent or a slow vibrato does.
SampleBlock HeldThenSliding(double hz, int held, double slide) {
  SampleBlock b{};
  double phase = 0;
  for (int i = 0; i < kBlockLength; ++i) {
    const double f = i < held ? hz : hz * (1 + slide * (i - held) / (kBlockLength - held));
    phase += 2 * std::numbers::pi * f / kSampleRate;
    const double v = 3000 * std::sin(phase) + 8000 * std::sin(2 * phase + 1.0) +
                     4000 * std::sin(3 * phase + 2.0);
    At(b, i) = static_cast<std::int16_t>(std::lround(v));
  }
  return b;
}

struct ReadCase {
  const char* name;
  SampleBlock block;
  const char* note;
};

// Sound the exact method leaves unsteady and the assisted one reads, with the note played.
TEST(AnalyseBlockAssisted, ReadsHarmonicRichWavesTheExactMethodLeavesUnsteady) {
  const ReadCase kCases[] = {
      {"2nd harmonic strongest, low-passed",
       Harmonics(110, {{1, 3000, 0}, {2, 8000, 1.0}, {3, 4000, 2.0}}), "A"},
      {"2nd harmonic strongest, crossings paired",
       Harmonics(110, {{1, 3000, 0}, {2, 8000, 2.5}, {3, 4000, 0.7}}), "A"},
      {"3rd harmonic strongest", Harmonics(110, {{1, 2000, 0}, {2, 3000, 1.0}, {3, 7000, 2.0}}),
       "A"},
      {"3rd harmonic strongest, C", Harmonics(261.63, {{1, 3000, 0}, {2, 2000, 1}, {3, 7000, 2}}),
       "C"},
      {"sawtooth through a resonance at its 4th harmonic",
       SawtoothThroughResonance(146.83, 587.3, 8, 1000), "D"},
      {"sawtooth through a resonance at its 3rd harmonic",
       SawtoothThroughResonance(98.0, 294, 8, 1000), "G"},
      {"DC offset above the band", Harmonics(220, {{1, 3000, 0}}, 8000), "A"},
      {"DC offset below the band, E", Harmonics(329.63, {{1, 2500, 0}}, -9000), "E"},
  };
  for (const ReadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const BlockAnalysis exact = AnalyseBlock(c.block);
    ASSERT_FALSE(exact.Stable) << "the exact method already reads this signal";
    const AssistedAnalysis assisted = AnalyseBlockAssisted(c.block);
    ASSERT_TRUE(assisted.Analysis.Stable);
    EXPECT_TRUE(assisted.Assisted());
    EXPECT_GE(assisted.StagePeriods, kMinAssistedPeriods);
    EXPECT_EQ(NameNote(assisted.Analysis.Frequency).NoteName, c.note)
        << assisted.Analysis.Frequency << " Hz";
  }
}

// A note whose pitch drifts across the block has uneven periods as a whole; while it holds still
// over at least half the core, that stretch is read, and only that stretch.
TEST(AnalyseBlockAssisted, ReadsAnEvenStretchOverHalfTheCoreAndNoShorterOne) {
  struct StretchCase {
    const char* name;
    SampleBlock block;
    double hz;  // 0: no reading
  };
  const StretchCase kCases[] = {
      {"A held over two thirds of the core, then sliding up", HeldThenSliding(220, 2700, 0.1), 220},
      {"A held over a little more than half the core", HeldThenSliding(220, 2450, 0.12), 220},
      {"A held over just under half the core", HeldThenSliding(220, 1950, 0.4), 0},
      {"A held over a third of the core", HeldThenSliding(220, 1450, 0.4), 0},
  };
  for (const StretchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(AnalyseBlock(c.block).Stable) << "the exact method already reads this signal";
    const AssistedAnalysis assisted = AnalyseBlockAssisted(c.block);
    if (c.hz == 0) {
      EXPECT_FALSE(assisted.Analysis.Stable) << assisted.Analysis.Frequency << " Hz";
      continue;
    }
    ASSERT_EQ(assisted.Stage, ReadingStage::kEvenStretch) << static_cast<int>(assisted.Stage);
    EXPECT_TRUE(assisted.Analysis.Stable);
    EXPECT_GE(assisted.StagePeriods, kMinAssistedPeriods);
    EXPECT_NEAR(assisted.Analysis.Frequency, c.hz, c.hz * 0.005);
  }
}

// Signals that must stay without a reading: noise of every colour and level, too few periods,
// silence.
TEST(AnalyseBlockAssisted, GivesNoReadingOnNoiseFewPeriodsOrSilence) {
  std::vector<ReadCase> cases = {
      {"silence", SampleBlock{}, ""},
      {"one period", Burst(1), ""},
      {"two periods", Burst(2), ""},
      {"lone spike", testsig::Spike(1000, 20000), ""},
      {"two periods of 25 Hz", Harmonics(25, {{1, 3000, 0}, {2, 6000, 1}, {3, 3000, 2}}), ""},
      // Steady in itself, but over a third of the core only: a note that starts in the block is
      // not read until its periods fill one.
      {"eight periods in the middle", Burst(8), ""},
      // Crossings that jitter about even places, pairs of them adding up to a steady 200
      // samples: the two halves are alike, so pairing would only hide the jitter.
      {"jitter that pairs cancel", PeriodsOf({104, 105, 95, 105, 95, 95, 105, 103, 97, 96}, 9000),
       ""},
  };
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    for (const int level : {20000, 300}) {
      cases.push_back({"white noise", WhiteNoise(seed, level), ""});
      cases.push_back({"pink noise", PinkNoise(seed, level), ""});
      cases.push_back({"brown noise", BrownNoise(seed, level / 20 + 1), ""});
    }
  }
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AssistedAnalysis assisted = AnalyseBlockAssisted(c.block);
    EXPECT_FALSE(assisted.Assisted()) << assisted.Analysis.Frequency << " Hz";
    EXPECT_EQ(assisted.Analysis.Stable, AnalyseBlock(c.block).Stable);
  }
}

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Every field but the reading is the exact analysis's; a steady exact reading is kept to the last
// bit; an assisted one rests on at least three periods of at least 16 Hz.
void ExpectKeepsTheExactAnalysis(const SampleBlock& block) {
  const BlockAnalysis exact = AnalyseBlock(block);
  const AssistedAnalysis assisted = AnalyseBlockAssisted(block);
  const BlockAnalysis& a = assisted.Analysis;
  EXPECT_EQ(a.LevelAll, exact.LevelAll);
  EXPECT_EQ(a.LevelCore, exact.LevelCore);
  EXPECT_EQ(a.Threshold, exact.Threshold);
  EXPECT_EQ(a.Crossings, exact.Crossings);
  EXPECT_EQ(a.CrossingCount, exact.CrossingCount);
  EXPECT_EQ(a.Periods, exact.Periods);
  EXPECT_EQ(a.FirstCrossing, exact.FirstCrossing);
  EXPECT_EQ(a.LastCrossing, exact.LastCrossing);
  EXPECT_EQ(a.Overload, exact.Overload);
  if (exact.Stable) {
    EXPECT_EQ(assisted.Stage, ReadingStage::kExact);
    EXPECT_TRUE(a.Stable);
    EXPECT_TRUE(SameBits(a.Frequency, exact.Frequency)) << a.Frequency << " " << exact.Frequency;
    const NoteReading want = NameNote(exact.Frequency), got = NameNote(a.Frequency);
    EXPECT_EQ(got.NoteName, want.NoteName);
    EXPECT_EQ(got.Cents, want.Cents);
  } else if (assisted.Assisted()) {
    EXPECT_TRUE(a.Stable);
    EXPECT_GE(assisted.StagePeriods, kMinAssistedPeriods);
    EXPECT_GE(a.Frequency, kLowestStableFrequency);
  } else {
    EXPECT_EQ(assisted.Stage, ReadingStage::kNone);
    EXPECT_FALSE(a.Stable);
    EXPECT_TRUE(SameBits(a.Frequency, exact.Frequency));
  }
  // Continuing from the exact analysis gives the same as starting afresh.
  const AssistedAnalysis continued = AssistAnalysis(block, exact);
  EXPECT_EQ(continued.Stage, assisted.Stage);
  EXPECT_TRUE(SameBits(continued.Analysis.Frequency, a.Frequency));
}

TEST(AnalyseBlockAssisted, KeepsTheExactAnalysisAndItsSteadyReadingsBitForBit) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int exact_steady = 0, assisted = 0;
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    SampleBlock block{};
    if (n % 3 == 0) {
      block = WhiteNoise(static_cast<std::uint32_t>(n), 1 + static_cast<int>(unit(rng) * 32000));
    } else {
      // A tone from 20 Hz to 5 kHz with random harmonics, offset and a little noise.
      const double hz = 20 * std::pow(250.0, unit(rng));
      std::vector<Partial> partials;
      const int count = 1 + static_cast<int>(unit(rng) * 5);
      for (int k = 1; k <= count; ++k) partials.push_back({k, 8000 * unit(rng), 6.3 * unit(rng)});
      block = Harmonics(hz, partials, (unit(rng) - 0.5) * 4000);
      const SampleBlock hiss = WhiteNoise(static_cast<std::uint32_t>(n), 1 + n % 7 * 100);
      for (int i = 0; i < kBlockLength; ++i) {
        At(block, i) =
            static_cast<std::int16_t>(std::clamp(At(block, i) + At(hiss, i), -32768, 32767));
      }
    }
    const AssistedAnalysis reading = AnalyseBlockAssisted(block);
    exact_steady += reading.Stage == ReadingStage::kExact;
    assisted += reading.Assisted();
    ExpectKeepsTheExactAnalysis(block);
  }
  // The set holds both kinds, or it proves nothing.
  EXPECT_GT(exact_steady, 30);
  EXPECT_GT(assisted, 30);
}

TEST(CentreBlock, RemovesTheCoreMeanAndHalvesOnlyWhatWouldNotFit) {
  SampleBlock block = Harmonics(440, {{1, 1000, 0}}, 5000);
  SampleBlock centred{};
  CentreBlock(block, centred);
  std::int64_t sum = 0;
  for (int i = kCoreBegin; i < kCoreEnd; ++i) sum += At(centred, i);
  EXPECT_LT(std::abs(sum / (kCoreEnd - kCoreBegin)), 1);
  EXPECT_EQ(centred[0] - block[0], centred[100] - block[100]);

  // Full scale below a high mean: -32768 less the core's mean of 2000 does not fit 16 bits.
  SampleBlock wide{};
  wide.fill(2000);
  wide[0] = -32768;
  CentreBlock(wide, centred);
  EXPECT_EQ(centred[0], (-32768 - 2000) / 2);
  EXPECT_EQ(centred[1000], 0);
}

TEST(LowPassBlock, PassesTheFundamentalAndDampsHarmonicsAboveTheCorner) {
  // One period of 100 samples: the 441 Hz fundamental passes, its 5th harmonic is damped.
  const SampleBlock low = Sine(441, 8000), high = Sine(2205, 8000);
  SampleBlock out{};
  LowPassBlock(low, 100, out);
  const std::int32_t low_level = AnalyseBlock(out).LevelCore;
  LowPassBlock(high, 100, out);
  const std::int32_t high_level = AnalyseBlock(out).LevelCore;
  EXPECT_GT(low_level, 8000 / 4);
  EXPECT_LT(high_level * 8, low_level);
  for (int i = kCoreEnd; i < kBlockLength; ++i) ASSERT_EQ(At(out, i), 0) << i;
}

}  // namespace
