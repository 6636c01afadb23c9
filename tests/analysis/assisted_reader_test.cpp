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
#include "sounds.h"

namespace {

using sounds::BlockOf;
using sounds::BrownNoise;
using sounds::Cents;
using sounds::FadingUnderPinkNoise;
using sounds::PinkNoise;
using sounds::ReadStream;
using sounds::Sound;
using sounds::StruckOverAPassingOctaveBelow;
using sounds::Tone;
using sounds::WeakFundamental;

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

  // Nor is a note held through noise on readings from before: after it, a note needs two
  // readings again before it is held. Block 3 of this fading note is held in the stream.
  std::vector<std::pair<int, double>> sawtooth;
  for (int k = 1; k * 110 < 6000; ++k) sawtooth.push_back({k, 4000.0 / k});
  const Sound fading = FadingUnderPinkNoise(110, sawtooth, 0.7, 12, 3, 4);
  ASSERT_EQ(ReadStream(fading, 4).back().Stage, ReadingStage::kHeld);
  AssistedReader again;
  for (const int k : {0, 1, 2}) {
    const SampleBlock b = BlockOf(fading, k);
    ASSERT_TRUE(again.Read(b, AnalyseBlock(b)).Analysis.Stable) << "block " << k;
  }
  again.Forget();
  for (const int k : {2, 3}) {
    const SampleBlock b = BlockOf(fading, k);
    EXPECT_NE(again.Read(b, AnalyseBlock(b)).Stage, ReadingStage::kHeld) << "block " << k;
  }
}

TEST(AssistedReader, GivesNoReadingOnARumbleFromItsFirstBlockOn) {
  // The crossings of a rumble come one or two to a block, often evenly enough for the exact
  // method to read them. Such a reading rests on too few periods and is checked over two blocks,
  // which a rumble never passes; the first block, with none before it, has nothing to check it
  // against and is left unread too. A reading on three periods or more is the default mode's own
  // and stands as it is.
  constexpr int kBlocks = 8;
  int first_blocks_read_by_default = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    for (const int step : {60, 600}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
      const Sound rumble = BrownNoise(step, seed, kBlocks);
      const std::vector<AssistedAnalysis> readings = ReadStream(rumble, kBlocks);
      const BlockAnalysis first = AnalyseBlock(BlockOf(rumble, 0));
      first_blocks_read_by_default += first.Stable && first.Periods < kMinAssistedPeriods;
      for (std::size_t k = 0; k < readings.size(); ++k) {
        if (!readings[k].Analysis.Stable) continue;
        EXPECT_EQ(readings[k].Stage, ReadingStage::kExact) << "block " << k;
        EXPECT_GE(readings[k].Analysis.Periods, kMinAssistedPeriods)
            << "block " << k << ": " << readings[k].Analysis.Frequency << " Hz";
      }
    }
  }
  // The rumble gives the default mode first blocks to read.
  EXPECT_GE(first_blocks_read_by_default, 5) << first_blocks_read_by_default;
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

TEST(AssistedReader, ReadsASteadyToneUnderPinkNoiseAtItsOctaveOrNotAtAll) {
  // Steady tones under pink noise a little below them, over stretches of noise where twice or
  // three times the period repeats a little better by chance than the period: each block is read
  // at the note or left unread, never an octave or a twelfth low, and most blocks are read.
  std::vector<std::pair<int, double>> sawtooth;
  for (int k = 1; k * 110 < 6000; ++k) sawtooth.push_back({k, 4000.0 / k});
  const std::vector<std::pair<int, double>> strong_second{
      {1, 1200}, {2, 4000}, {3, 1600}, {4, 800}, {5, 400}};
  const struct {
    const char* name;
    double hz;
    std::vector<std::pair<int, double>> partials;
    double below_db;
    std::uint32_t seed;
  } cases[] = {
      {"A2 sawtooth, 12 dB: two periods by chance", 110.0, sawtooth, 12, 8},
      {"E2, weak fundamental, 12 dB: two periods", 82.41, WeakFundamental(4000), 12, 5},
      {"E2, weak fundamental, 12 dB: two periods", 82.41, WeakFundamental(4000), 12, 35},
      {"E2, weak fundamental, 12 dB: two periods", 82.41, WeakFundamental(4000), 12, 38},
      {"E2, weak fundamental, 12 dB: two periods", 82.41, WeakFundamental(4000), 12, 39},
      {"A2 sawtooth, 8 dB: three periods over two blocks", 110.0, sawtooth, 8, 24},
      {"A3, strong 2nd harmonic, 8 dB: three periods", 220.0, strong_second, 8, 3},
      {"A3, strong 2nd harmonic, 8 dB: three periods", 220.0, strong_second, 8, 20},
      {"E2, weak fundamental, 8 dB: three periods over two blocks", 82.41, WeakFundamental(4000), 8,
       19},
  };
  constexpr int kBlocks = 6;
  int read = 0, blocks = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", seed " << c.seed);
    const std::vector<AssistedAnalysis> readings = ReadStream(
        FadingUnderPinkNoise(c.hz, c.partials, 1.0, c.below_db, c.seed, kBlocks), kBlocks);
    for (int k = 0; k < kBlocks; ++k, ++blocks) {
      const AssistedAnalysis& a = readings[static_cast<std::size_t>(k)];
      if (!a.Analysis.Stable) continue;
      ++read;
      EXPECT_NEAR(Cents(a.Analysis.Frequency, c.hz), 0, 50) << "block " << k;
    }
  }
  EXPECT_GE(4 * read, 3 * blocks) << read << " of " << blocks;
}

TEST(AssistedReader, HoldsAFadingNoteThroughNoiseAtItsPitchAndLetsItGoWhenItStops) {
  // Plucked notes fading under a room's pink noise until they stop, the noise going on: the
  // single-block steps lose them as the noise takes over, the note read in the blocks before is
  // held at its pitch, and nothing is held once only the noise is left.
  std::vector<std::pair<int, double>> sawtooth;
  for (int k = 1; k * 110 < 6000; ++k) sawtooth.push_back({k, 4000.0 / k});
  const struct {
    const char* name;
    double hz;
    std::vector<std::pair<int, double>> partials;
  } cases[] = {
      {"A2 sawtooth", 110.0, sawtooth},
      {"A3, strong 2nd harmonic", 220.0, {{1, 1200}, {2, 4000}, {3, 1600}, {4, 800}, {5, 400}}},
      {"E2, weak fundamental", 82.41, WeakFundamental(4000)},
  };
  constexpr int kBlocks = 9, kStop = 7;
  AssistThresholds never_held;
  never_held.HeldClarity = kClarityOne + 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int held = 0, read = 0, read_unheld = 0, longest_hold = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      int hold = 0;
      // Rendered once, read with and without holding.
      const std::vector<SampleBlock> blocks = sounds::BlocksOf(
          FadingUnderPinkNoise(c.hz, c.partials, 0.7, 12, seed, kBlocks, kStop), kBlocks);
      const std::vector<AssistedAnalysis> readings = sounds::ReadBlocks(blocks);
      for (int k = 0; k < kBlocks; ++k) {
        const AssistedAnalysis& a = readings[static_cast<std::size_t>(k)];
        hold = a.Stage == ReadingStage::kHeld ? hold + 1 : 0;
        longest_hold = std::max(longest_hold, hold);
        if (!a.Analysis.Stable) continue;
        EXPECT_LT(k, kStop) << "seed " << seed << ": block " << k << " holds only noise";
        ++read;
        if (a.Stage != ReadingStage::kHeld) continue;
        ++held;
        EXPECT_NEAR(Cents(a.Analysis.Frequency, c.hz), 0, 25) << "seed " << seed << " block " << k;
      }
      for (const AssistedAnalysis& a : sounds::ReadBlocks(blocks, never_held))
        read_unheld += a.Analysis.Stable;
    }
    EXPECT_GE(longest_hold, 2) << "a held note is held on from its held reading";
    EXPECT_EQ(read - held, read_unheld) << "holding adds readings and takes none away";
  }
}

TEST(AssistedReader, LetsGoOfAHeldNoteThatMovesOrIsStruckAgain) {
  // An A2 held through noise, then in block 3 another sound: the old period is not held there.
  // Read, the block names the new pitch.
  std::vector<std::pair<int, double>> sawtooth;
  for (int k = 1; k * 110 < 6000; ++k) sawtooth.push_back({k, 4000.0 / k});
  const Sound a2 = Tone(110, sawtooth);
  // Struck again three quarters into block 3's core, eight times as loud: an attack.
  const std::int64_t strike = 3 * kBlockLength + kCoreBegin + 3 * (kCoreEnd - kCoreBegin) / 4;
  const struct {
    const char* name;
    Sound after;
    double hz;
  } cases[] = {
      {"an octave up", Tone(220, sawtooth), 220},
      {"an octave down", Tone(55, sawtooth), 55},
      {"a semitone up", Tone(116.54, sawtooth), 116.54},
      {"bent 30 cents up", Tone(110 * std::pow(2.0, 30.0 / 1200), sawtooth),
       110 * std::pow(2.0, 30.0 / 1200)},
      {"struck again", [=](std::int64_t n) { return a2(n) * (n >= strike ? 8 : 1); }, 110},
  };
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    // Blocks 0 and 1, the A2 alone, are the same for every case.
    const std::vector<SampleBlock> held =
        sounds::BlocksOf(sounds::HeldA2ThenChanged(a2, seed, 4), 2);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const Sound s = sounds::HeldA2ThenChanged(c.after, seed, 4);
      const AssistedAnalysis a =
          sounds::ReadBlocks({held[0], held[1], BlockOf(s, 2), BlockOf(s, 3)}).back();
      EXPECT_NE(a.Stage, ReadingStage::kHeld) << "seed " << seed;
      if (a.Analysis.Stable) {
        EXPECT_NEAR(Cents(a.Analysis.Frequency, c.hz), 0, 50) << "seed " << seed;
      }
    }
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

TEST(AssistedReader, LeavesANotesStartUnreadWhileAPartAnOctaveBelowPassesThrough) {
  // A sample's start may carry a part an octave below the note that is gone a block later: the
  // block repeats best at twice the period. That block is left unread, the next read right; each
  // case is one that, judged alone, the block is read an octave low.
  const struct { double part, part_decay; } cases[] = {{3000, 3000}, {1500, 5000}};
  constexpr double kHz = 82.4;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "part " << c.part << ", dying over " << c.part_decay);
    const Sound sound = StruckOverAPassingOctaveBelow(kHz, c.part, 20000, c.part_decay, 1000);
    const AssistedAnalysis alone = AnalyseBlockAssisted(BlockOf(sound, 1));
    ASSERT_TRUE(alone.Analysis.Stable);
    EXPECT_NEAR(Cents(alone.Analysis.Frequency, kHz), -1200, 50);
    const std::vector<AssistedAnalysis> readings = ReadStream(sound, 4);
    EXPECT_FALSE(readings[1].Analysis.Stable);
    for (std::size_t k = 2; k < readings.size(); ++k) {
      ASSERT_TRUE(readings[k].Analysis.Stable) << "block " << k;
      EXPECT_NEAR(Cents(readings[k].Analysis.Frequency, kHz), 0, 5) << "block " << k;
    }
  }
}

TEST(AssistedReader, ReadsANoteOverAnotherRingingOnBelowIt) {
  // The 2nd and 3rd harmonics of a note 23 semitones below, ringing on under a low string's note
  // (as under the start of a bass sample): the block repeats poorly at the note's period, or
  // better at twice it, and alone is left unread. Weighted towards its harmonics it repeats at the
  // note's period: read there from the second block on (over two blocks for a note too low for
  // one).
  const struct {
    double hz, ring;
  } cases[] = {{30.8677, 2000}, {34.6478, 3000}, {55, 2000},
               {55, 3000},      {82.4, 2000},    {82.4, 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, ringing under at " << c.ring);
    const Sound note = Tone(
        c.hz, {{1, 4000}, {2, 3080}, {3, 920}, {4, 1600}, {5, 480}, {6, 1640}, {7, 640}, {8, 480}});
    const Sound under = Tone(c.hz * std::pow(2.0, -23.0 / 12), {{2, c.ring}, {3, c.ring}});
    const Sound sound = [&](std::int64_t n) { return note(n) + under(n); };
    EXPECT_FALSE(AnalyseBlockAssisted(BlockOf(sound, 1)).Analysis.Stable);
    const std::vector<AssistedAnalysis> readings = ReadStream(sound, 4);
    for (std::size_t k = 1; k < readings.size(); ++k) {
      ASSERT_TRUE(readings[k].Analysis.Stable) << "block " << k;
      EXPECT_NEAR(Cents(readings[k].Analysis.Frequency, c.hz), 0, 1) << "block " << k;
    }
  }
}

}  // namespace
