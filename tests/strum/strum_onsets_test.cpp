#include "strum_onsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "strum_signals.h"

namespace {

std::vector<double> Strums(const std::vector<double>& starts, double seconds) {
  std::vector<double> sound(static_cast<std::size_t>(seconds * 44100), 0.0);
  unsigned seed = 1;
  for (double start : starts) {
    for (std::size_t s = 0; s < 6; ++s) {
      PluckedString string;
      string.Frequency = kGuitarTargets[s];
      string.Amplitude = 0.08;
      // The sixth string starts 5 * 0.01 = 0.05 s after the first, which is the latest onset
      // FindsEachStrumOnce accepts.
      string.Start = start + 0.01 * static_cast<double>(s);
      string.Seed = seed++;
      AddPluck(sound, string);
    }
  }
  return sound;
}

TEST(StrumOnsets, FindsEachStrumOnce) {
  struct Case {
    std::vector<double> starts;
    double seconds;
  };
  const Case cases[] = {
      {{0.3}, 2.0},
      {{0.0}, 1.5},
      {{0.25, 1.6, 2.4}, 4.0},  // strums while the strings still ring
  };
  for (const Case& c : cases) {
    const auto samples = ToSamples(Strums(c.starts, c.seconds), 1e-4);
    const auto onsets = FindStrums(samples);
    // Must stop the test on a mismatch, because the loop below indexes c.starts by onset.
    ASSERT_EQ(onsets.size(), c.starts.size());
    for (std::size_t i = 0; i < onsets.size(); ++i) {
      // Within the 50 ms the pick takes across the six strings.
      EXPECT_GE(static_cast<double>(onsets[i]) / 44100, c.starts[i] - 0.011);
      EXPECT_LE(static_cast<double>(onsets[i]) / 44100, c.starts[i] + 0.05);
    }
  }
}

// Guitar strums (strum_signals.h) starting at `starts`, each after the first `gain` as loud, in
// `seconds` of sound under white noise of `noise` (full scale 1).
std::vector<std::int16_t> GuitarStrums(const std::vector<double>& starts, double seconds,
                                       unsigned seed, double gain = 1, double noise = 1e-4) {
  const std::vector<double> cents = {-6, 4, 9, -3, 2, -11};
  std::vector<double> sound(static_cast<std::size_t>(seconds * 44100), 0.0);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    AddGuitarStrum(sound, cents, starts[i], seed + 100 * static_cast<unsigned>(i), 5e-5,
                   i == 0 ? 1.0 : gain);
  }
  return ToSamples(sound, noise, seed);
}

std::vector<double> Seconds(const std::vector<std::size_t>& onsets) {
  std::vector<double> seconds;
  for (std::size_t onset : onsets) seconds.push_back(static_cast<double>(onset) / 44100);
  return seconds;
}

void ExpectStrumsAt(const std::vector<std::size_t>& onsets, const std::vector<double>& starts) {
  ASSERT_EQ(onsets.size(), starts.size()) << testing::PrintToString(Seconds(onsets));
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    EXPECT_GE(static_cast<double>(onsets[i]) / 44100, starts[i] - 0.011);
    EXPECT_LE(static_cast<double>(onsets[i]) / 44100, starts[i] + 0.07);
  }
}

// A strum left to ring is one strum, however its partials beat as they die away (each of these
// beats enough to raise its brightness 6 dB within a tenth of a second, late in its ring); one
// struck again into the ringing strings is another, 0.5 to 2 s on, as loud or half as loud.
TEST(StrumOnsets, ARingingStrumIsOneStrumAndOneStruckIntoItAnother) {
  const struct {
    std::vector<double> starts;
    double seconds;
    unsigned seed;
    double gain;
  } cases[] = {
      {{0.3}, 4.3, 1, 1},        {{0.3}, 4.3, 4, 1},        {{0.3}, 4.3, 31, 1},
      {{0.3}, 6.3, 3, 1},        {{0.3, 1.1}, 3.0, 1, 1},   {{0.3, 1.1}, 3.0, 2, 0.5},
      {{0.3, 0.8}, 2.5, 5, 0.5}, {{0.3, 2.3}, 4.0, 6, 0.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.starts.size()
                                    << " strums, the last at " << c.starts.back() << " s");
    ExpectStrumsAt(FindStrums(GuitarStrums(c.starts, c.seconds, c.seed, c.gain)), c.starts);
  }
}

// The rise a strum's frame needs sits where a looser one takes the beats of a ringing strum for a
// strum, and a stricter one misses a soft strum struck into ringing strings through noise.
TEST(StrumOnsets, RiseSitsWhereALooserAndAStricterValueBothDoHarm) {
  const struct {
    double rise;
    std::vector<double> starts;
    double seconds;
    unsigned seed;
    double gain, noise;
    std::size_t found;  // under `rise`
    const char* why;
  } sides[] = {
      {2, {0.3}, 4.3, 4, 1, 1e-4, 3, "beats of a ringing strum taken for two more"},
      {12, {0.3, 1.1}, 2.6, 1, 0.5, 1e-3, 1, "a strum 6 dB softer, 0.8 s on, through noise"},
  };
  for (const auto& side : sides) {
    SCOPED_TRACE(testing::Message() << "RiseDb " << side.rise << ": " << side.why);
    const auto samples = GuitarStrums(side.starts, side.seconds, side.seed, side.gain, side.noise);
    ExpectStrumsAt(FindStrums(samples), side.starts);
    OnsetParameters changed;
    changed.RiseDb = side.rise;
    const auto under_change = FindStrums(samples, changed);
    EXPECT_EQ(under_change.size(), side.found) << testing::PrintToString(Seconds(under_change));
  }
}

TEST(StrumOnsets, NoStrumInSilenceQuietNoiseOrASteadyTone) {
  const std::vector<double> silence(44100 * 2, 0.0);
  EXPECT_TRUE(FindStrums(ToSamples(silence)).empty());
  EXPECT_TRUE(FindStrums(ToSamples(silence, 1e-4)).empty());
  // A tone that swells in slowly, and goes on steadily.
  std::vector<double> tone(44100 * 3);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const double t = static_cast<double>(i) / 44100;
    tone[i] = 0.2 * std::min(1.0, t / 1.5) * std::sin(2 * 3.14159265358979 * 220 * t);
  }
  EXPECT_TRUE(FindStrums(ToSamples(tone, 1e-4)).empty());
}

TEST(StrumOnsets, PiecesFindWhatTheWholeFinds) {
  const auto samples = ToSamples(Strums({0.2, 1.4}, 2.5), 1e-4);
  const auto whole = FindStrums(samples);
  StrumOnsets onsets;
  std::vector<std::size_t> pieces;
  for (std::size_t at = 0; at < samples.size(); at += 4096) {
    const std::size_t n = std::min<std::size_t>(4096, samples.size() - at);
    // Positions count from the start of the whole sound, not of the piece, or they could not equal
    // those in whole.
    for (std::size_t onset : onsets.Push(std::span(samples).subspan(at, n))) pieces.push_back(onset);
  }
  EXPECT_EQ(pieces, whole);
  // Without this, two empty lists would pass as equal.
  EXPECT_EQ(whole.size(), 2u);
}

}  // namespace
