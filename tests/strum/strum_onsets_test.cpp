/*
 * Mixes plucked guitar strings into a buffer at known times and checks that each strum is found
 * once, close to its start, and that sounds without a strum give none. Strums builds the sound,
 * ToSamples turns it into samples with optional noise, and the detector answers in sample
 * positions at 44100 a second.
 */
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
