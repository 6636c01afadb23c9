// The assisted reading of a pitch that moves through a block: a glide (a note bending into pitch)
// is left unread, vibrato is read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "assisted_analysis.h"

namespace {

// Sound as a function of the time in seconds from the stream's start.
using Phase = std::function<double(double)>;  // cycles of the fundamental at a time

// Four crossings a period (the 3rd to 5th harmonics outweigh the fundamental): the exact method
// never reads it steady, so every reading is the assisted one.
SampleBlock BlockOf(const Phase& phase, int index) {
  static constexpr double kAmplitude[] = {600, 900, 2100, 3000, 1800, 900, 450};
  SampleBlock b{};
  for (int i = 0; i < kBlockLength; ++i) {
    const double t = static_cast<double>(index * kBlockLength + i) / kSampleRate;
    const double cycle = 2 * std::numbers::pi * phase(t);
    double v = 0;
    for (int k = 0; k < 7; ++k) v += kAmplitude[k] * std::sin((k + 1) * cycle + 0.3 * k);
    b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
  }
  return b;
}

// A pitch `cents_per_block` higher every block (lower when negative), from `hz`.
Phase Gliding(double hz, double cents_per_block) {
  const double octaves_a_second = cents_per_block / 1200 * kSampleRate / kBlockLength;
  return [=](double t) {
    const double k = octaves_a_second * std::numbers::ln2;
    return hz * std::expm1(k * t) / k;
  };
}

// Vibrato of +-`depth` cents at `rate` Hz around `hz` (to first order in the depth).
Phase Vibrato(double hz, double depth, double rate) {
  return [=](double t) {
    const double swing = depth / 1200 * std::numbers::ln2;
    return hz * (t + swing * (1 - std::cos(2 * std::numbers::pi * rate * t)) /
                         (2 * std::numbers::pi * rate));
  };
}

// A note that starts `bend` cents flat and settles on `hz`, the bend falling by e every `settle`
// seconds (to first order in the bend).
Phase BendingIntoPitch(double hz, double bend, double settle) {
  return [=](double t) {
    const double swing = bend / 1200 * std::numbers::ln2;
    return hz * (t - swing * settle * (1 - std::exp(-t / settle)));
  };
}

// The frequency read of each block, 0 where none; read in turn as the tuner reads them.
std::vector<double> Readings(const Phase& phase, int blocks, const AssistThresholds& t) {
  AssistedReader reader(t);
  std::vector<double> readings;
  for (int k = 0; k < blocks; ++k) {
    const SampleBlock b = BlockOf(phase, k);
    const AssistedAnalysis a = reader.Read(b, AnalyseBlock(b));
    readings.push_back(a.Analysis.Stable ? a.Analysis.Frequency : 0.0);
  }
  return readings;
}

AssistThresholds WithGlide(std::int32_t cents) {
  AssistThresholds t;
  t.GlideCents = cents;
  return t;
}

double CentsFrom(double reading, double hz) { return 1200 * std::log2(reading / hz); }

}  // namespace

// A pitch moving by 100 cents or more a block is left unread, block after block, so the history
// and --notes never count it; at twice the threshold the same blocks read (the halves of a core
// lie about 0.44 of a block apart, so such a glide moves them by 44 cents or more). Over two
// blocks, a low note's core spans nearly twice as long.
TEST(AssistedGlide, LeavesAGlidingPitchUnreadAndReadsItUnderALooserThreshold) {
  const struct {
    const char* name;
    Phase phase;
    int blocks;
  } glides[] = {
      {"G3 rising 150 cents a block", Gliding(196.0, 150), 4},
      {"G3 falling 120 cents a block", Gliding(196.0, -120), 4},
      {"B0 rising 90 cents a block, over two blocks", Gliding(30.8677, 90), 5},
  };
  const AssistThresholds looser = WithGlide(2 * kAssistThresholds.GlideCents);
  for (const auto& g : glides) {
    SCOPED_TRACE(g.name);
    const std::vector<double> strict = Readings(g.phase, g.blocks, kAssistThresholds);
    const std::vector<double> loose = Readings(g.phase, g.blocks, looser);
    int read_loosely = 0;
    for (int k = 1; k < g.blocks; ++k) {
      EXPECT_EQ(strict[static_cast<std::size_t>(k)], 0.0) << "block " << k;
      read_loosely += loose[static_cast<std::size_t>(k)] > 0;
    }
    EXPECT_GT(read_loosely, 0) << "the glide is left unread for its glide alone";
  }
}

// A note that bends into pitch is unread while it bends, and read on the note once it settles.
TEST(AssistedGlide, ReadsANoteBendingIntoPitchOnceItSettles) {
  const std::vector<double> readings =
      Readings(BendingIntoPitch(196.0, 200, 0.05), 6, kAssistThresholds);
  EXPECT_EQ(readings[0], 0.0) << "bending by 170 cents through the block";
  for (std::size_t k = 3; k < readings.size(); ++k) {
    ASSERT_GT(readings[k], 0.0) << "block " << k;
    EXPECT_LT(std::abs(CentsFrom(readings[k], 196.0)), 2.0) << "block " << k;
  }
}

// Vibrato of +-8 and +-20 cents at 5 and 6.5 Hz is read in every block, at every phase of it;
// half the threshold leaves blocks of +-20 cents unread, where the core spans the swing's middle.
TEST(AssistedGlide, ReadsVibratoEveryBlockAndLosesItUnderAStricterThreshold) {
  const AssistThresholds stricter = WithGlide(kAssistThresholds.GlideCents / 2);
  int unread_under_stricter = 0;
  for (const int depth : {8, 20}) {
    for (const double rate : {5.0, 6.5}) {
      SCOPED_TRACE("+-" + std::to_string(depth) + " cents at " + std::to_string(rate) + " Hz");
      const Phase vibrato = Vibrato(220.0, depth, rate);
      const std::vector<double> readings = Readings(vibrato, 16, kAssistThresholds);
      for (std::size_t k = 1; k < readings.size(); ++k) {
        ASSERT_GT(readings[k], 0.0) << "block " << k;
        EXPECT_LT(std::abs(CentsFrom(readings[k], 220.0)), depth + 2) << "block " << k;
      }
      if (depth == 20) {
        const std::vector<double> strict = Readings(vibrato, 16, stricter);
        for (std::size_t k = 1; k < strict.size(); ++k) unread_under_stricter += strict[k] == 0.0;
      }
    }
  }
  EXPECT_GT(unread_under_stricter, 0);
}
