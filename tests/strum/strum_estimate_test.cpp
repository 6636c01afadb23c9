#include "strum_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "strum_signals.h"

namespace {

constexpr double kNotPlayed = std::numeric_limits<double>::quiet_NaN();

std::vector<StrumString> Guitar() {
  std::vector<StrumString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});
  return strings;
}

std::vector<StrumStringReading> Read(const std::vector<std::int16_t>& samples) {
  StrumEstimator estimator(Guitar());
  return estimator.Estimate(samples);
}

// Every played string within `tolerance` cents of its detune, each not played unread.
void ExpectReadings(const std::vector<double>& cents, const std::vector<StrumStringReading>& readings,
                    double tolerance = 2.0) {
  ASSERT_EQ(readings.size(), 6u);
  for (std::size_t s = 0; s < 6; ++s) {
    SCOPED_TRACE(readings[s].Name);
    EXPECT_EQ(readings[s].Name, kGuitarNames[s]);
    if (std::isnan(cents[s])) {
      EXPECT_FALSE(readings[s].Cents.has_value());
      EXPECT_EQ(readings[s].Confidence, 0);
      continue;
    }
    ASSERT_TRUE(readings[s].Cents.has_value());
    EXPECT_NEAR(*readings[s].Cents, cents[s], tolerance);
    EXPECT_GT(readings[s].Confidence, 0.4);
    EXPECT_LE(readings[s].Confidence, 1.0);
    EXPECT_NEAR(readings[s].Frequency, DetunedHz(kGuitarTargets[s], cents[s]), 0.01 * kGuitarTargets[s]);
  }
}

TEST(StrumEstimate, ChordsOfKnownDetunes) {
  const std::vector<std::vector<double>> chords = {
      {0, 0, 0, 0, 0, 0},
      {-12, 7, 3, -25, 18, -4},
      {29, -29, 15, -15, 8, -8},
      {-30, -20, -10, 10, 20, 30},
      {4.5, -2.5, 0.5, -6, 1.5, 11},
  };
  unsigned seed = 1;
  for (const auto& cents : chords) {
    SCOPED_TRACE("chord " + std::to_string(seed));
    ExpectReadings(cents, Read(GuitarStrum(cents, 1.2, 0, seed++)));
  }
}

TEST(StrumEstimate, AMutedStringIsNotRead) {
  const std::vector<std::vector<double>> chords = {
      {-5, 3, kNotPlayed, 2, -1, 4},
      {6, kNotPlayed, 0, kNotPlayed, -8, 1},
      {kNotPlayed, 10, -10, 5, 0, -3},
  };
  unsigned seed = 20;
  for (const auto& cents : chords) {
    SCOPED_TRACE("chord " + std::to_string(seed));
    ExpectReadings(cents, Read(GuitarStrum(cents, 1.2, 0, seed++)));
  }
}

// Each string alone: read, and every string whose fundamental none of its partials reaches left
// unread. B3 and E4 lie on E2's 3rd and 4th partials (and E4 on A2's 3rd): played alone those can
// be taken for them, and are then read with a confidence of a half at most.
TEST(StrumEstimate, OneStringAlone) {
  for (std::size_t played = 0; played < 6; ++played) {
    SCOPED_TRACE(kGuitarNames[played]);
    std::vector<double> cents(6, kNotPlayed);
    cents[played] = played % 2 == 0 ? 7.0 : -9.0;
    const auto readings = Read(GuitarStrum(cents, 1.2, 0, 40 + static_cast<unsigned>(played)));
    for (std::size_t s = 0; s < 6; ++s) {
      SCOPED_TRACE(kGuitarNames[s]);
      if (s == played) {
        ASSERT_TRUE(readings[s].Cents.has_value());
        EXPECT_NEAR(*readings[s].Cents, cents[s], 2.0);
        EXPECT_GT(readings[s].Confidence, 0.8);
        continue;
      }
      const bool onItsPartial = (played == 0 && (s == 4 || s == 5)) || (played == 1 && s == 5);
      if (onItsPartial) {
        EXPECT_LE(readings[s].Confidence, 0.5);
      } else {
        EXPECT_FALSE(readings[s].Cents.has_value());
      }
    }
  }
}

// E2's 3rd partial lies 2 cents above B3's fundamental, A2's 3rd 2 cents above E4's: detuned
// the other way, each pair's partials come close together or cross; neither may pull the other.
TEST(StrumEstimate, SharedPartialPairsDetunedOppositeWays) {
  const double spreads[] = {1, 2.5, 5, 10, 20, 30};
  unsigned seed = 60;
  for (double d : spreads) {
    for (double sign : {1.0, -1.0}) {
      const double a = sign * d;
      SCOPED_TRACE("lower strings " + std::to_string(a) + " cents, upper " + std::to_string(-a));
      const std::vector<double> cents = {a, a, 0, 0, -a, -a};
      ExpectReadings(cents, Read(GuitarStrum(cents, 1.2, 0, seed++)));
    }
  }
}

TEST(StrumEstimate, NothingIsReadFromSilenceNoiseOrTooLittleSound) {
  const std::vector<double> silence(44100, 0.0);
  const std::vector<std::vector<std::int16_t>> inputs = {
      ToSamples(silence), ToSamples(silence, 0.05), ToSamples(silence, 0.0005),
      std::vector<std::int16_t>(44100 / 4, 0),
      {},
  };
  for (const auto& samples : inputs) {
    for (const StrumStringReading& r : Read(samples)) {
      EXPECT_FALSE(r.Cents.has_value()) << r.Name << " in " << samples.size() << " samples";
    }
  }
  // A quarter of a second of strum after the attack is still read.
  ExpectReadings({-3, 4, 0, 2, -6, 5}, Read(GuitarStrum({-3, 4, 0, 2, -6, 5}, 0.32)), 3.0);
}

// Strings of another instrument, in any order, and a string far above the guitar's.
TEST(StrumEstimate, OtherStrings) {
  // A violin's G3 D4 A4 E5, given highest first.
  const std::vector<StrumString> violin = {
      {"E5", 659.255}, {"A4", 440.0}, {"D4", 293.665}, {"G3", 195.998}};
  const std::vector<double> cents = {6, -4, 12, -2};
  std::vector<double> sound(44100 * 12 / 10, 0.0);
  for (std::size_t s = 0; s < violin.size(); ++s) {
    PluckedString string;
    string.Frequency = DetunedHz(violin[s].Target, cents[s]);
    string.Amplitude = 0.1;
    string.Seed = 70 + static_cast<unsigned>(s);
    AddPluck(sound, string);
  }
  StrumEstimator estimator(violin);
  const auto readings = estimator.Estimate(ToSamples(sound, 1e-4));
  ASSERT_EQ(readings.size(), 4u);
  for (std::size_t s = 0; s < violin.size(); ++s) {
    EXPECT_EQ(readings[s].Name, violin[s].Name);
    ASSERT_TRUE(readings[s].Cents.has_value()) << violin[s].Name;
    EXPECT_NEAR(*readings[s].Cents, cents[s], 2.0) << violin[s].Name;
  }
}

}  // namespace
