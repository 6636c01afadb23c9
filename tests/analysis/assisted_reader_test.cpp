// The assisted reading of a stream of blocks: low notes over two blocks, the octave of low
// strings, noise, attacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "assisted_analysis.h"

namespace {

// A sound as a function of the sample's index from the stream's start.
using Sound = std::function<double(std::int64_t)>;

SampleBlock BlockOf(const Sound& sound, int index) {
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i) {
    const double v = sound(std::int64_t{index} * kBlockLength + i);
    b[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
  return b;
}

// Harmonics of `hz`: (harmonic, amplitude) pairs, each with its own phase.
Sound Tone(double hz, std::vector<std::pair<int, double>> partials) {
  return [hz, partials](std::int64_t n) {
    const double t = 2 * std::numbers::pi * hz * static_cast<double>(n) / kSampleRate;
    double v = 0;
    for (const auto& [k, a] : partials) v += a * std::sin(k * t + 0.3 * k);
    return v;
  };
}

// The partials of a plucked low string whose fundamental is weak: the 2nd strongest, the others
// falling off.
std::vector<std::pair<int, double>> WeakFundamental(double scale) {
  std::vector<std::pair<int, double>> partials{{1, 0.1 * scale}};
  for (int k = 2; k <= 16; ++k) partials.push_back({k, 2.0 * scale / k});
  return partials;
}

// Pink noise (three leaky sums of white noise), reproducible from its seed; unit-ish RMS.
std::vector<double> PinkNoise(std::uint32_t seed, int length) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> white(0, 1);
  std::vector<double> v(static_cast<std::size_t>(length));
  double b0 = 0, b1 = 0, b2 = 0;
  for (double& x : v) {
    const double w = white(rng);
    b0 = 0.99765 * b0 + w * 0.0990460;
    b1 = 0.96300 * b1 + w * 0.2965164;
    b2 = 0.57000 * b2 + w * 1.0526913;
    x = (b0 + b1 + b2 + w * 0.1848) / 3;
  }
  return v;
}

double Cents(float reading, double hz) { return 1200 * std::log2(reading / hz); }

// The readings of blocks 0 .. count-1 of a sound, read in turn.
std::vector<AssistedAnalysis> ReadStream(const Sound& sound, int count,
                                         const AssistThresholds& t = kAssistThresholds) {
  AssistedReader reader(t);
  std::vector<AssistedAnalysis> readings;
  for (int k = 0; k < count; ++k) {
    const SampleBlock b = BlockOf(sound, k);
    readings.push_back(reader.Read(b, AnalyseBlock(b)));
  }
  return readings;
}

TEST(AssistedReader, ReadsNotesTooLowForOneBlockOverTwoToTwoCents) {
  const struct {
    const char* name;
    double hz;
    std::vector<std::pair<int, double>> partials;
  } cases[] = {
      {"A0, weak fundamental", 27.5, WeakFundamental(4000)},
      {"low B of a 5-string bass", 30.8677, {{1, 6000}, {2, 4000}, {3, 2500}, {4, 1200}}},
      {"C#1, weak fundamental", 34.6478, WeakFundamental(5000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Sound sound = Tone(c.hz, c.partials);
    const std::vector<AssistedAnalysis> readings = ReadStream(sound, 5);
    for (std::size_t k = 1; k < readings.size(); ++k) {
      ASSERT_TRUE(readings[k].Analysis.Stable) << "block " << k;
      EXPECT_EQ(readings[k].Stage, ReadingStage::kTwoBlocks);
      EXPECT_GE(readings[k].StagePeriods, kMinAssistedPeriods);
      EXPECT_NEAR(Cents(readings[k].Analysis.Frequency, c.hz), 0, 2) << "block " << k;
    }
  }
}

TEST(AssistedReader, ForgetsTheBlockBeforeWhenTheNextDoesNotFollowIt) {
  const Sound sound = Tone(30.8677, WeakFundamental(4000));
  AssistedReader reader;
  const SampleBlock first = BlockOf(sound, 0), second = BlockOf(sound, 1);
  const SampleBlock third = BlockOf(sound, 2);
  EXPECT_FALSE(reader.Read(first, AnalyseBlock(first)).Analysis.Stable);
  EXPECT_TRUE(reader.Read(second, AnalyseBlock(second)).Analysis.Stable);
  reader.Forget();
  EXPECT_FALSE(reader.Read(third, AnalyseBlock(third)).Analysis.Stable);
}

TEST(AssistedReader, ReadsLowStringsAtTheirOwnOctave) {
  const struct {
    const char* name;
    double hz;
    std::vector<std::pair<int, double>> partials;
  } cases[] = {
      // A guitar's low E whose 2nd harmonic outweighs the fundamental many times.
      {"E2, weak fundamental", 82.4069, WeakFundamental(3000)},
      {"E2, strong 2nd", 82.4069, {{1, 900}, {2, 3000}, {3, 1200}, {4, 600}, {5, 300}}},
      {"E1, dominant 3rd", 41.2034, {{1, 800}, {2, 1300}, {3, 3200}, {4, 1000}, {5, 500}}},
      // B3 whose level wavers a little every third period (a sample's loop, a resonance): the
      // block repeats slightly better after three periods, which is E2, a twelfth low.
      {"B3 wavering every third period", 246.942, {{1, 3000}, {2, 1500}, {3, 1000}, {4, 700}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sound sound = Tone(c.hz, c.partials);
    if (c.hz > 200) {
      sound = [sound, hz = c.hz](std::int64_t n) {
        const double t = 2 * std::numbers::pi * hz / 3 * static_cast<double>(n) / kSampleRate;
        return sound(n) * (1 + 0.04 * std::sin(t));
      };
    }
    const std::vector<AssistedAnalysis> readings = ReadStream(sound, 4);
    for (std::size_t k = 1; k < readings.size(); ++k) {
      ASSERT_TRUE(readings[k].Analysis.Stable) << "block " << k;
      EXPECT_NEAR(Cents(readings[k].Analysis.Frequency, c.hz), 0, 5) << "block " << k;
    }
  }
}

TEST(AssistedReader, ReadsANoisyToneOrLeavesItUnreadButNeverMisnamesIt) {
  // A cello-like A3 and a nylon guitar's A2 under pink noise 10 dB below them, over many
  // stretches of noise: a block is read at its note or not at all, and most are read.
  const struct {
    const char* name;
    double hz;
  } cases[] = {{"A3", 220.0}, {"A2", 110.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, double>> partials;
    double power = 0;
    for (int k = 1; k * c.hz < 6000; ++k) {
      partials.push_back({k, 3000.0 / k});
      power += 3000.0 / k * 3000.0 / k / 2;
    }
    const double noise_rms = std::sqrt(power) * std::pow(10.0, -10.0 / 20);
    int read = 0, blocks = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      const std::vector<double> noise = PinkNoise(seed, 6 * kBlockLength);
      const double scale =
          noise_rms / std::sqrt(std::inner_product(noise.begin(), noise.end(), noise.begin(), 0.0) /
                                static_cast<double>(noise.size()));
      const Sound tone = Tone(c.hz, partials);
      const Sound noisy = [&](std::int64_t n) {
        return tone(n) + scale * noise[static_cast<std::size_t>(n)];
      };
      const std::vector<AssistedAnalysis> readings = ReadStream(noisy, 6);
      for (std::size_t k = 1; k < readings.size(); ++k, ++blocks) {
        if (!readings[k].Analysis.Stable) continue;
        ++read;
        EXPECT_NEAR(Cents(readings[k].Analysis.Frequency, c.hz), 0, 50)
            << "seed " << seed << " block " << k;
      }
    }
    EXPECT_GE(read * 2, blocks) << read << " of " << blocks;
  }
}

TEST(AssistedReader, LeavesAnAttackUnread) {
  // Four crossings a period: the exact method never reads it steady.
  const Sound tone =
      Tone(196.0, {{1, 600}, {2, 900}, {3, 2100}, {4, 3000}, {5, 1800}, {6, 900}, {7, 450}});
  // A note struck at the start of block 2 over a faint one of the same pitch: the level rises
  // steeply from the block before. The block after the attack is read.
  const Sound struck = [&](std::int64_t n) {
    return tone(n) * (n < 2 * kBlockLength
                          ? 0.1
                          : std::exp(-(static_cast<double>(n) - 2.0 * kBlockLength) / 30000));
  };
  const std::vector<AssistedAnalysis> readings = ReadStream(struck, 4);
  EXPECT_TRUE(readings[1].Analysis.Stable);
  EXPECT_TRUE(AnalyseBlockAssisted(BlockOf(struck, 2)).Analysis.Stable)
      << "a block alone does not know the level before it";
  EXPECT_FALSE(readings[2].Analysis.Stable);
  EXPECT_TRUE(readings[3].Analysis.Stable);

  // A note swelling through the block: no reading, with or without the block before.
  const Sound swelling = [&](std::int64_t n) {
    const double in_block = static_cast<double>(n % kBlockLength) / kBlockLength;
    return tone(n) * (n < 2 * kBlockLength ? 0.1 : 0.1 + 0.9 * in_block);
  };
  EXPECT_FALSE(AnalyseBlockAssisted(BlockOf(swelling, 2)).Analysis.Stable);
  EXPECT_FALSE(ReadStream(swelling, 3)[2].Analysis.Stable);
}

}  // namespace

namespace {

enum class Outcome { kUnread, kRight, kWrong };

// What the reader makes of the last of three blocks of `sound`, against its true pitch.
Outcome LastOfThree(const Sound& sound, double hz, int blocks, const AssistThresholds& t) {
  const AssistedAnalysis a = ReadStream(sound, blocks, t).back();
  if (!a.Analysis.Stable) return Outcome::kUnread;
  return std::abs(Cents(a.Analysis.Frequency, hz)) < 50 ? Outcome::kRight : Outcome::kWrong;
}

// A tone that steps from `before` to full level at the start of its third block.
Sound Stepping(double before) {
  const Sound tone =
      Tone(196.0, {{1, 600}, {2, 900}, {3, 2100}, {4, 3000}, {5, 1800}, {6, 900}, {7, 450}});
  return [tone, before](std::int64_t n) { return tone(n) * (n < 2 * kBlockLength ? before : 1.0); };
}

}  // namespace

// Each threshold sits between a looser and a stricter value that each change a reading for the
// worse: the looser one reads what should stay unread, the stricter leaves unread what should be
// read.
TEST(AssistThresholds, EachSitsWhereALooserAndAStricterValueBothDoHarm) {
  const struct Pin {
    const char* name;
    std::int32_t AssistThresholds::*field;
    std::int32_t looser;
    Sound refused;  // left unread (an attack, too few periods), read under the looser value
    double refused_hz;
    int refused_blocks;
    std::int32_t stricter;
    Sound read;  // read right, left unread under the stricter value
    double read_hz;
  } pins[] = {
      // The level rising 8-fold in energy is an attack; rising 2.8-fold, a note played louder.
      {"AttackRise", &AssistThresholds::AttackRise, 16, Stepping(0.35), 196.0, 3, 2, Stepping(0.6),
       196.0},
      // One block of a low B holds two and a half periods: too few. A 23 Hz tone over two
      // blocks holds four less a quarter.
      {"MinPeriods", &AssistThresholds::MinPeriods, 2, Tone(30.8677, WeakFundamental(4000)),
       30.8677, 1, 4, Tone(23.0, WeakFundamental(4000)), 23.0},
  };
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.name);
    AssistThresholds looser, stricter;
    looser.*p.field = p.looser;
    stricter.*p.field = p.stricter;
    EXPECT_EQ(LastOfThree(p.refused, p.refused_hz, p.refused_blocks, kAssistThresholds),
              Outcome::kUnread);
    EXPECT_NE(LastOfThree(p.refused, p.refused_hz, p.refused_blocks, looser), Outcome::kUnread);
    EXPECT_EQ(LastOfThree(p.read, p.read_hz, 3, kAssistThresholds), Outcome::kRight);
    EXPECT_NE(LastOfThree(p.read, p.read_hz, 3, stricter), Outcome::kRight);
  }
}
