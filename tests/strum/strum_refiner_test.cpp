#include "strum_refiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "strum_signals.h"

namespace {

std::vector<StrumString> Guitar() {
  std::vector<StrumString> strings;
  for (int s = 0; s < 6; ++s) strings.push_back({kGuitarNames[s], kGuitarTargets[s]});
  return strings;
}

// Each update with the seconds of sound that were in when it came.
struct Came {
  double At = 0;
  StrumUpdate Update;
};

std::vector<Came> Refine(const std::vector<std::int16_t>& samples, std::size_t piece) {
  StrumRefiner refiner(Guitar());
  std::vector<Came> out;
  for (std::size_t at = 0; at < samples.size(); at += piece) {
    const std::size_t n = std::min(piece, samples.size() - at);
    for (StrumUpdate& update : refiner.Push(std::span(samples).subspan(at, n))) {
      out.push_back({static_cast<double>(at + n) / 44100, std::move(update)});
    }
  }
  return out;
}

void ExpectReadings(const StrumUpdate& update, const std::vector<double>& cents) {
  for (std::size_t s = 0; s < 6; ++s) {
    SCOPED_TRACE(kGuitarNames[s]);
    if (std::isnan(cents[s])) {
      EXPECT_FALSE(update.Strings[s].Cents.has_value());
      continue;
    }
    ASSERT_TRUE(update.Strings[s].Cents.has_value());
    EXPECT_NEAR(*update.Strings[s].Cents, cents[s], 3.0);
  }
}

// A strum ringing for four seconds: read first from its first half second, then again and again,
// every reading within 3 cents, and never taken for a new strum while it rings (its partials
// beat), whatever the pieces its sound comes in.
TEST(StrumRefiner, ReadsEarlyThenRefinesWhileTheStringsRing) {
  const struct {
    std::vector<double> cents;
    unsigned seed;
  } kStrums[] = {
      {{-6, 4, 9, -3, 2, -11}, 1}, {{12, -20, 0, 7, -4, 25}, 5}, {{0, 0, 0, 0, 0, 0}, 9}};
  for (const auto& strum : kStrums) {
    const auto samples = GuitarStrum(strum.cents, 4.0, 0.3, strum.seed);
    for (std::size_t piece : {std::size_t{4096}, std::size_t{1000}}) {
      SCOPED_TRACE(testing::Message() << "seed " << strum.seed << ", pieces of " << piece);
      const std::vector<Came> updates = Refine(samples, piece);
      ASSERT_GE(updates.size(), 5u);
      EXPECT_LE(updates.front().At - 0.3, 0.6);
      EXPECT_FALSE(updates.front().Update.Whole);
      EXPECT_TRUE(updates.back().Update.Whole);
      for (std::size_t i = 0; i < updates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(updates[i].Update.Reading, static_cast<int>(i));
        EXPECT_NEAR(updates[i].Update.Time, 0.3, 0.02);
        ExpectReadings(updates[i].Update, strum.cents);
      }
    }
  }
}

// The next strum starts it all again, read from its own sound; a string not played is not heard.
TEST(StrumRefiner, StartsAgainAtTheNextStrum) {
  const std::vector<double> first = {-6, 4, 9, -3, 2, -11};
  const std::vector<double> second = {3, std::nan(""), -15, 8, -2, 1};
  auto samples = GuitarStrum(first, 2.0, 0.2, 3);
  const auto next = GuitarStrum(second, 2.5, 0, 4);
  samples.insert(samples.end(), next.begin(), next.end());
  const std::vector<Came> updates = Refine(samples, 4096);
  std::vector<const StrumUpdate*> starts;
  for (const Came& came : updates) {
    if (came.Update.Reading == 0) starts.push_back(&came.Update);
  }
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NEAR(starts[0]->Time, 0.2, 0.02);
  EXPECT_NEAR(starts[1]->Time, 2.2, 0.02);
  ExpectReadings(*starts[1], second);
  ExpectReadings(updates.back().Update, second);
}

TEST(StrumRefiner, ASoundWithNoStringInItIsNoStrum) {
  std::vector<std::int16_t> samples(44100 * 2, 0);
  for (std::size_t i = 22050; i < 22050 + 64; ++i) {
    samples[i] = static_cast<std::int16_t>(i % 2 ? 20000 : -20000);
  }
  EXPECT_TRUE(Refine(samples, 4096).empty());
}

}  // namespace
