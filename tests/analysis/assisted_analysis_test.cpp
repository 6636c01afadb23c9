#include "assisted_analysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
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

// A harmonic-rich tone: six partials of `hz` (amplitude, phase), over a DC offset, a slow rumble
// and uniform noise of the given peak; held at hz up to sample `held`, then sliding up by `slide`
// (a fraction of hz) to the block's end; silent before sample `onset`.
struct Tone {
  double hz;
  double amplitude[6];
  double phase[6];
  double offset = 0;
  double slide = 0;
  int held = kBlockLength;
  double rumble = 0;
  double rumble_hz = 0;
  int onset = 0;
  int noise = 0;
  std::uint32_t seed = 1;
};

SampleBlock Render(const Tone& t) {
  std::mt19937 rng(t.seed);
  std::uniform_int_distribution<int> noise(-t.noise, t.noise);
  SampleBlock b{};
  double phase = 0;
  for (int i = 0; i < kBlockLength; ++i) {
    const double f =
        i < t.held ? t.hz : t.hz * (1 + t.slide * (i - t.held) / (kBlockLength - t.held));
    phase += 2 * std::numbers::pi * f / kSampleRate;
    double v =
        t.offset + t.rumble * std::sin(2 * std::numbers::pi * t.rumble_hz * i / kSampleRate);
    for (int k = 0; k < 6; ++k) v += t.amplitude[k] * std::sin((k + 1) * phase + t.phase[k]);
    v += noise(rng);
    if (i < t.onset) v = 0;
    At(b, i) = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return b;
}

// The partials of `hz` with vibrato: the pitch swings `cents` either way, `rate` times a second.
// `low` and `high` receive the lowest and highest pitch within the block.
SampleBlock WithVibrato(double hz, const std::vector<Partial>& partials, double cents,
                        double rate, double& low, double& high) {
  SampleBlock b{};
  double phase = 0;
  low = high = hz;
  for (int i = 0; i < kBlockLength; ++i) {
    const double f =
        hz * std::pow(2.0, cents * std::sin(2 * std::numbers::pi * rate * i / kSampleRate) / 1200);
    low = std::min(low, f);
    high = std::max(high, f);
    phase += 2 * std::numbers::pi * f / kSampleRate;
    double v = 0;
    for (const Partial& p : partials) v += p.amplitude * std::sin(p.harmonic * phase + p.phase);
    At(b, i) = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return b;
}

// The partials of a sawtooth (1/k) up to 5 kHz through resonances at 600 and 1400 Hz (Q 4), as
// a voice or a bowed body shapes it: the harmonics near them outweigh the fundamental.
std::vector<Partial> FormantSawtooth(double hz, double amplitude) {
  std::vector<Partial> partials;
  for (int k = 1; k * hz < 5000; ++k) {
    double gain = 0.15;
    for (const auto& [centre, weight] : {std::pair{600.0, 1.0}, std::pair{1400.0, 0.6}}) {
      const double r = k * hz / centre;
      gain += weight / std::sqrt((1 - r * r) * (1 - r * r) + (r / 4) * (r / 4));
    }
    partials.push_back({k, amplitude * gain / k, 0.9 * k * k});
  }
  return partials;
}

double Cents(double a, double b) { return 1200 * std::log2(a / b); }

struct ReadCase {
  const char* name;
  SampleBlock block;
  const char* note;
};

// Each step of the assisted reading, with signals that only it reads (or, for the limits, that it
// keeps unread): the step that reads, and the pitch, which the whole-block measure gives to within
// `cents` of the pitch played (or of the range a slide passes through).
TEST(AnalyseBlockAssisted, EachStepReadsTheSignalsThatNeedIt) {
  struct StepCase {
    const char* name;
    SampleBlock block;
    ReadingStage stage;  // kNone: stays unread
    double low_hz, high_hz;
    double cents;
  };
  const StepCase kCases[] = {
      // The centring: crossings of a tone above or below the band.
      {"DC offset above the band", Harmonics(220, {{1, 3000, 0}}, 8000), ReadingStage::kCentred,
       220, 220, 1},
      {"DC offset below the band, E", Harmonics(329.63, {{1, 2500, 0}}, -9000),
       ReadingStage::kCentred, 329.63, 329.63, 1},
      {"harmonic-rich over an offset, low-passed once centred",
       Render({520.89, {1234, 8840, 2347, 8689, 7944, 2510}, {1.1, 3.3, 6.3, 3.5, 1.2, 4.4}, 6933}),
       ReadingStage::kLowPass, 520.89, 520.89, 1},
      // The low-pass: three sections, the corner moved down to the periods found.
      {"2nd harmonic strongest, low-passed",
       Harmonics(110, {{1, 3000, 0}, {2, 8000, 1.0}, {3, 4000, 2.0}}), ReadingStage::kLowPass, 110,
       110, 1},
      {"3rd harmonic strongest", Harmonics(110, {{1, 2000, 0}, {2, 3000, 1.0}, {3, 7000, 2.0}}),
       ReadingStage::kLowPass, 110, 110, 1},
      {"sawtooth through a resonance at its 3rd harmonic",
       SawtoothThroughResonance(98.0, 294, 8, 1000), ReadingStage::kLowPass, 98, 98, 1},
      {"sliding 10 % over the last half, read low-passed",
       Render({941.77, {2184, 7658, 7068, 5226, 8461, 2555}, {5.6, 5.9, 4.2, 2.3, 6.1, 1.9}, 0, 0.1,
               2100}),
       ReadingStage::kLowPass, 941.77, 941.77 * 1.1, 0},
      // The pass with the corner an octave above the periods found.
      {"weak fundamental in noise, corner an octave up",
       Render({244.19, {3959, 4078, 2035, 347, 3621, 4960}, {5.8, 2.9, 1.1, 5.2, 0.5, 2.1}, 0, 0,
               kBlockLength, 0, 0, 0, 4857, 5189}),
       ReadingStage::kLowPass, 244.19, 244.19, 1},
      {"low E with strong upper partials, corner an octave up",
       Render({47.22, {682, 6886, 142, 4238, 5036, 5923}, {3.5, 5.9, 3.3, 4.1, 4.3, 0.7}}),
       ReadingStage::kLowPass, 47.22, 47.22, 1},
      // A note whose first core samples are silent: its crossings start late but within bounds.
      {"starting 100 samples into the core",
       Render({65.08, {4904, 8474, 5411, 7932, 8395, 556}, {4.7, 2.7, 3, 6.2, 3.8, 3.9}, 0, 0,
               kBlockLength, 0, 0, 356}),
       ReadingStage::kLowPass, 65.08, 65.08, 2},
      // Crossings two to a period, the halves clearly apart.
      {"2nd harmonic strongest, crossings paired",
       Harmonics(110, {{1, 3000, 0}, {2, 8000, 2.5}, {3, 4000, 0.7}}), ReadingStage::kLowPass,
       110, 110, 1},
      {"4th harmonic strongest, crossings paired",
       Render({173.22, {2305, 3144, 5625, 7529, 2646, 4749}, {5, 2.9, 2.4, 3.7, 4.5, 3.4}}),
       ReadingStage::kPairedGaps, 173.22, 173.22, 1},
      // Crossings that jitter about even places, pairs of them adding up to a steady 200 samples:
      // the two halves are alike, so pairing would only hide the jitter; the whole block still
      // repeats, on average, every 100 samples.
      {"jitter that pairs cancel", PeriodsOf({104, 105, 95, 105, 95, 95, 105, 103, 97, 96}, 9000),
       ReadingStage::kWholeBlock, 441, 441, 2},
      // The stretch, and its limits: half the core, a period within an octave below the corner.
      {"sliding 9 % over the last half, read from a stretch",
       Render({505.93, {2026, 4717, 7560, 99, 6828, 6806}, {3.4, 5.3, 5.2, 4.7, 4.3, 5.3}, 0, 0.09,
               2200}),
       ReadingStage::kEvenStretch, 505.93, 505.93 * 1.09, 0},
      {"sliding 14 % over the last third: no stretch at an octave below",
       Render({277.33, {1588, 7539, 3060, 1772, 411, 4400}, {5.6, 3.1, 5, 0.5, 0.2, 1.6}, 0, 0.14,
               2600}),
       ReadingStage::kNone, 0, 0, 0},
      // The whole-block measure: around the crossings' period, and from the search's highest
      // peak as well as its first; only a clear period where the crossings do not vouch for one.
      {"low string in noise, crossings paired, measured near their period",
       Render({58.82, {695, 8046, 416, 1916, 5762, 4352}, {3.5, 6.1, 2.2, 4.8, 0.8, 4.3}, 0, 0,
               kBlockLength, 0, 0, 0, 3895, 539}),
       ReadingStage::kPairedGaps, 58.82, 58.82, 1},
      {"sliding 2 % over the last two thirds, the search's highest peak",
       Render({738.79, {762, 950, 5907, 738, 8908, 4001}, {3.4, 0.3, 3.4, 0.2, 0.2, 3.2}, 0, 0.02,
               1400}),
       ReadingStage::kWholeBlock, 738.79, 738.79 * 1.02, 0},
      {"sliding 11 % over three quarters of the core: no clear period",
       Render({402.93, {2869, 2568, 2410, 5160, 2271, 4395}, {5.3, 2.7, 5, 4.2, 1.4, 4.6}, 0, 0.11,
               1000}),
       ReadingStage::kNone, 0, 0, 0},
      // The halving of a centred block that would not fit 16 bits.
      {"near full scale over a strong rumble",
       Render({107.21, {2276, 1131, 6862, 5983, 6048, 7252}, {0.6, 2.6, 5.7, 0.7, 4, 5.2}, 0, 0,
               kBlockLength, 9946, 17}),
       ReadingStage::kWholeBlock, 107.21, 107.21, 2},
      // No crossing step: the whole-block search alone.
  };
  for (const StepCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(AnalyseBlock(c.block).Stable) << "the exact method already reads this signal";
    const AssistedAnalysis assisted = AnalyseBlockAssisted(c.block);
    EXPECT_EQ(static_cast<int>(assisted.Stage), static_cast<int>(c.stage));
    if (c.stage == ReadingStage::kNone) {
      EXPECT_FALSE(assisted.Analysis.Stable) << assisted.Analysis.Frequency << " Hz";
      continue;
    }
    ASSERT_TRUE(assisted.Analysis.Stable);
    EXPECT_GE(assisted.StagePeriods, kMinAssistedPeriods);
    const double f = assisted.Analysis.Frequency;
    EXPECT_GE(Cents(f, c.low_hz), -c.cents) << f << " Hz";
    EXPECT_LE(Cents(f, c.high_hz), c.cents) << f << " Hz";
  }
}

// Tones whose pitch is known exactly, harmonic-rich in the ways that mislead crossings and octave
// choices: the reading lies within a cent of the pitch (of its range, with vibrato), which also
// fixes the octave, and names the note played.
TEST(AnalyseBlockAssisted, ReadsTonesOfKnownPitchToTheCentAndTheOctave) {
  struct KnownCase {
    const char* name;
    double hz;
    std::vector<Partial> partials;
    double vibrato_cents, vibrato_hz;
    const char* note;
  };
  std::vector<Partial> odd;
  for (int k = 1; k <= 15; k += 2) odd.push_back({k, 9000.0 / k, 0});
  const KnownCase kCases[] = {
      {"sawtooth through formants, D3", 146.83, FormantSawtooth(146.83, 1500), 0, 0, "D"},
      {"odd harmonics, the 5th strongest, C2", 65.41,
       {{1, 2000, 0}, {3, 4000, 1}, {5, 7000, 2}, {7, 3000, 3}, {9, 1500, 4}}, 0, 0, "C"},
      {"weak fundamental, G2", 98,
       {{1, 300, 0}, {2, 6000, 1}, {3, 5000, 2}, {4, 4000, 3}, {5, 3000, 4}, {6, 2000, 5}}, 0, 0,
       "G"},
      {"strong 2nd harmonic, A2", 110, {{1, 3000, 0}, {2, 8000, 1.0}, {3, 4000, 2.0}}, 0, 0, "A"},
      {"dominant 3rd harmonic, bass E1", 41.2,
       {{1, 2000, 0}, {2, 3000, 2.5}, {3, 9000, 0.7}, {4, 3000, 1.9}, {5, 1500, 4}}, 0, 0, "E"},
      {"four crossings a period, D3", 146.83,
       {{1, 1000, 0}, {2, 1500, 1}, {3, 3500, 2}, {4, 5000, 3}, {5, 3000, 4}, {6, 1500, 5}}, 0,
       0, "D"},
      {"high, strong upper partials, E6", 1318.5,
       {{1, 2000, 0}, {2, 1000, 1}, {3, 3000, 2}, {4, 6000, 3}, {5, 2000, 4}, {6, 5000, 5}}, 0,
       0, "E"},
      {"formants, vibrato 8 cents at 5 Hz, A#3", 233.08, FormantSawtooth(233.08, 1500), 8, 5,
       "A#"},
      {"formants, vibrato 20 cents at 6.5 Hz, D4", 293.66, FormantSawtooth(293.66, 1500), 20,
       6.5, "D"},
      {"weak fundamental, vibrato 20 cents at 5.5 Hz, C3", 130.81,
       {{1, 300, 0}, {2, 6000, 1}, {3, 5000, 2}, {4, 4000, 3}, {5, 3000, 4}, {6, 2000, 5}}, 20,
       5.5, "C"},
  };
  for (const KnownCase& c : kCases) {
    SCOPED_TRACE(c.name);
    double low = c.hz, high = c.hz;
    const SampleBlock block =
        WithVibrato(c.hz, c.partials, c.vibrato_cents, c.vibrato_hz, low, high);
    if (AnalyseBlock(block).Stable) {
      ADD_FAILURE() << "the exact method already reads this signal";
      continue;
    }
    const AssistedAnalysis assisted = AnalyseBlockAssisted(block);
    ASSERT_TRUE(assisted.Analysis.Stable);
    const double f = assisted.Analysis.Frequency;
    EXPECT_GE(Cents(f, low), -1) << f << " Hz";
    EXPECT_LE(Cents(f, high), 1) << f << " Hz";
    EXPECT_EQ(NameNote(assisted.Analysis.Frequency).NoteName, c.note);
  }
}

// A note whose pitch drifts across the block has uneven periods as a whole; while it holds still
// over at least half the core, that stretch is read, and only that stretch.
TEST(AnalyseBlockAssisted, ReadsAnEvenStretchOverHalfTheCoreAndNoShorterOne) {
  struct StretchCase {
    const char* name;
    SampleBlock block;
    double hz;  // 0: no reading
    double slide;
  };
  const StretchCase kCases[] = {
      {"A held over two thirds of the core, then sliding up", HeldThenSliding(220, 2700, 0.1), 220,
       0.1},
      {"A held over a little more than half the core", HeldThenSliding(220, 2450, 0.12), 220,
       0.12},
      {"A held over just under half the core", HeldThenSliding(220, 1950, 0.4), 0, 0.4},
      {"A held over a third of the core", HeldThenSliding(220, 1450, 0.4), 0, 0.4},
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
    // The stretch finds the note; the whole core measures it, between the held pitch and the top
    // of the slide.
    EXPECT_GE(assisted.Analysis.Frequency, c.hz);
    EXPECT_LE(assisted.Analysis.Frequency, c.hz * (1 + c.slide));
  }
}

// Signals that must stay without a reading: noise of every colour and level, too few periods,
// silence, a note that begins within the block.
TEST(AnalyseBlockAssisted, GivesNoReadingOnNoiseFewPeriodsSilenceOrOnsets) {
  std::vector<ReadCase> cases = {
      {"silence", SampleBlock{}, ""},
      {"one period", Burst(1), ""},
      {"two periods", Burst(2), ""},
      {"lone spike", testsig::Spike(1000, 20000), ""},
      {"two periods of 25 Hz", Harmonics(25, {{1, 3000, 0}, {2, 6000, 1}, {3, 3000, 2}}), ""},
      // Steady in itself, but over a third of the core only: a note that starts in the block is
      // not read until its periods fill one.
      {"eight periods in the middle", Burst(8), ""},
      // A note that starts or stops within the block: what precedes it is no part of it.
      {"a note starting in the middle of the core",
       Render({220, {3000, 8000, 4000, 2000, 1000, 500}, {0, 1, 2, 3, 4, 5}, 0, 0, kBlockLength,
               0, 0, 2048}),
       ""},
      {"a note starting a quarter into the core",
       Render({220, {3000, 8000, 4000, 2000, 1000, 500}, {0, 1, 2, 3, 4, 5}, 0, 0, kBlockLength,
               0, 0, 1150}),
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
