/*
 * Feeds each case's readings one at a time into a fresh ReadingSummary, then compares the count of
 * blocks, the count of stable ones and the median of the stable frequencies.
 */
#include "reading_summary.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

BlockAnalysis Reading(float frequency, bool stable) {
  BlockAnalysis analysis;
  analysis.Frequency = frequency;
  analysis.Stable = stable;
  return analysis;
}

TEST(ReadingSummary, MedianOfTheStableReadingsLowerMiddleForAnEvenCount) {
  struct Case {
    const char* name;
    std::vector<BlockAnalysis> readings;
    std::int64_t stable;
    std::optional<float> median;
  };
  // Stable readings of 220, 330, 440 and 880 must give 330, the second of the four, and not the
  // mean of the middle pair, 385.
  const Case cases[] = {
      {"nothing", {}, 0, std::nullopt},
      {"none stable", {Reading(0, false), Reading(15.0f, false)}, 0, std::nullopt},
      {"one", {Reading(440.5f, true)}, 1, 440.5f},
      {"odd count, unsorted", {Reading(880, true), Reading(220, true), Reading(330, true)}, 3, 330},
      {"even count takes the lower middle",
       {Reading(440, true), Reading(220, true), Reading(880, true), Reading(330, true)},
       4,
       330},
      {"unstable readings do not count",
       {Reading(100, true), Reading(5000, false), Reading(6000, false), Reading(200, true),
        Reading(300, true)},
       3,
       200},
  };
  for (const Case& c : cases) {
    ReadingSummary summary;
    for (const BlockAnalysis& reading : c.readings) summary.Add(reading);
    EXPECT_EQ(summary.Blocks(), static_cast<std::int64_t>(c.readings.size())) << c.name;
    EXPECT_EQ(summary.StableBlocks(), c.stable) << c.name;
    // Exact float equality is sound here because the expected median is itself one of the readings
    // added.
    EXPECT_EQ(summary.MedianFrequency(), c.median) << c.name;
  }
}

}  // namespace
