#include "strum_follower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "strum_signals.h"

namespace {

std::vector<StrumString> Guitar() {
  std::vector<StrumString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});
  return strings;
}

// Strums at the given starts, detuned by the given cents, in `seconds` of sound.
std::vector<std::int16_t> Strums(const std::vector<double>& starts, const std::vector<double>& cents,
                                 double seconds) {
  std::vector<double> sound(static_cast<std::size_t>(seconds * 44100), 0.0);
  unsigned seed = 1;
  for (double start : starts) {
    for (std::size_t s = 0; s < 6; ++s) {
      PluckedString string;
      string.Frequency = DetunedHz(kGuitarTargets[s], cents[s]);
      string.Amplitude = 0.08;
      string.Start = start + 0.012 * static_cast<double>(s);
      string.Decay = 0.6;
      string.Seed = seed++;
      AddPluck(sound, string);
    }
  }
  return ToSamples(sound, 1e-4);
}

std::vector<StrumReading> Follow(const std::vector<std::int16_t>& samples, std::size_t piece) {
  StrumFollower follower(Guitar());
  std::vector<StrumReading> strums;
  for (std::size_t at = 0; at < samples.size(); at += piece) {
    const std::size_t n = std::min(piece, samples.size() - at);
    for (auto& strum : follower.Push(std::span(samples).subspan(at, n))) strums.push_back(strum);
  }
  for (auto& strum : follower.Finish()) strums.push_back(strum);
  return strums;
}

// Each strum once, read over its own sound: the second cut short by the third and the third by
// the end of the sound, whatever the pieces it comes in.
TEST(StrumFollower, EachStrumReadOnceWhateverThePieces) {
  const std::vector<double> cents = {-6, 4, 9, -3, 2, -11};
  const auto samples = Strums({0.2, 1.8, 2.5}, cents, 3.0);
  for (std::size_t piece : {std::size_t{4096}, std::size_t{1000}, samples.size()}) {
    SCOPED_TRACE(piece);
    const auto strums = Follow(samples, piece);
    ASSERT_EQ(strums.size(), 3u);
    const double starts[] = {0.2, 1.8, 2.5};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(strums[i].Time, starts[i], 0.05);
      for (std::size_t s = 0; s < 6; ++s) {
        ASSERT_TRUE(strums[i].Strings[s].Cents.has_value()) << i << " " << kGuitarNames[s];
        EXPECT_NEAR(*strums[i].Strings[s].Cents, cents[s], 3.0) << i << " " << kGuitarNames[s];
      }
    }
  }
}

TEST(StrumFollower, ASoundWithNoStringInItIsNoStrum) {
  // A click: a sudden sound, but no string's series.
  std::vector<std::int16_t> samples(44100 * 2, 0);
  for (std::size_t i = 22050; i < 22050 + 64; ++i) samples[i] = static_cast<std::int16_t>(i % 2 ? 20000 : -20000);
  EXPECT_TRUE(Follow(samples, 4096).empty());
}

}  // namespace
