#include "block_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reading_state.h"
#include "signals.h"

using testsig::Filled;
using testsig::Pulse;
using testsig::Sine;
using testsig::Square;

namespace {

std::vector<int> CrossingsOf(const BlockAnalysis& a) {
  return {a.Crossings.begin(), a.Crossings.begin() + a.CrossingCount};
}

TEST(IntegerSqrt, IsLargestRootNotAbove) {
  struct Case { std::int64_t value; std::int32_t root; };
  const Case cases[] = {{0, 0},      {1, 1},         {2, 1},         {3, 1},
                        {4, 2},      {15, 3},        {16, 4},        {17, 4},
                        {99, 9},     {100, 10},      {1073741823, 32767},
                        {1073741824, 32768}};
  for (const auto& c : cases) EXPECT_EQ(IntegerSqrt(c.value), c.root) << c.value;
}

TEST(HysteresisThreshold, ThirtyPercentRoundedDownOneLessAtMultiplesOfTen) {
  struct Case { std::int32_t level; std::int32_t threshold; };
  const Case cases[] = {{0, 0},   {1, 0},     {3, 0},     {4, 1},     {10, 2},
                        {11, 3},  {20, 5},    {21, 6},    {7070, 2120}, {7071, 2121},
                        {16000, 4799}, {32767, 9830}};
  for (const auto& c : cases) EXPECT_EQ(HysteresisThreshold(c.level), c.threshold) << c.level;
}

TEST(AnalyseBlock, Levels) {
  struct Case { const char* name; SampleBlock block; std::int32_t all, core, threshold; };
  SampleBlock edges_only{};  // loud outside the core window, silent inside
  for (int i = 0; i < kCoreBegin; ++i) edges_only[static_cast<std::size_t>(i)] = 20000;
  for (int i = kCoreEnd; i < kBlockLength; ++i) edges_only[static_cast<std::size_t>(i)] = -20000;
  const Case cases[] = {
      {"zeros", Filled(0), 0, 0, 0},
      {"square 10", Square(100, 10), 10, 10, 2},
      {"square 11", Square(100, 11), 11, 11, 3},
      {"square 7070", Square(100, 7070), 7070, 7070, 2120},
      {"square 7071", Square(100, 7071), 7071, 7071, 2121},
      {"most negative", Filled(-32768), 32768, 32768, 9830},
      // 512 of 4096 samples at 20000: mean square 50,000,000.
      {"edges only", edges_only, 7071, 0, 0},
  };
  for (const auto& c : cases) {
    const BlockAnalysis a = AnalyseBlock(c.block);
    EXPECT_EQ(a.LevelAll, c.all) << c.name;
    EXPECT_EQ(a.LevelCore, c.core) << c.name;
    EXPECT_EQ(a.Threshold, c.threshold) << c.name;
  }
}

// One block each, with every crossing field and the verdict it must give.
TEST(AnalyseBlock, CrossingsFrequencyAndVerdictOfOneBlock) {
  SampleBlock one_crossing = Filled(0);
  one_crossing[1000] = -100;  // the band collapses to 0: s < 0 falls, s > 0 rises
  one_crossing[1001] = 100;
  SampleBlock offset = Sine(440, 1000);
  for (auto& s : offset) s = static_cast<std::int16_t>(s + 8000);
  SampleBlock alternating{};
  for (int i = 0; i < kBlockLength; ++i)
    alternating[static_cast<std::size_t>(i)] = (i % 2) ? 1000 : -1000;
  SampleBlock dropped_rise = Square(100, 1000);
  for (int i = 350; i < 450; ++i) dropped_rise[static_cast<std::size_t>(i)] = 1000;

  struct Case {
    const char* name;
    SampleBlock block;
    int crossings;
    int periods;
    int first;  // -2: not checked
    int span;   // LastCrossing - FirstCrossing
    float frequency;
    bool stable;
  };
  const Case cases[] = {
      {"zeros give nothing", Filled(0), 0, -1, -1, 1, 0.0f, false},
      // Period 100, low at the core's start: rises at 300, 400, ..., 3800.
      {"square counts every period", Square(100, 1000), 36, 35, 300, 3500, 441.0f, true},
      // High at the core's start: the first fall is at 300, so the rise at 300 is not counted.
      {"rise before the first fall", Square(100, 1000, 50), 35, 34, 350, 3400, 441.0f, true},
      {"one crossing has no frequency", one_crossing, 1, 0, 1001, 0, 0.0f, false},
      {"offset above the band never crosses", offset, 0, -1, -1, 1, 0.0f, false},
      // 15 Hz: one period is 2940 samples; with the upward zero at 700 both rises are in the core.
      {"low tones are not stable", Sine(15, 10000, 700), 2, 1, -2, 2940, 15.0f, false},
      // Alternating samples: 1792 crossings at 257, 259, ..., 3839.
      {"highest countable frequency", alternating, 1792, 1791, 257, 3582, 22050.0f, true},
      // 34 periods over 3500 samples: 428.4 Hz, held as 428.399993896484375; the 200-sample gap
      // is not even.
      {"frequency rounded to float", dropped_rise, 35, 34, 300, 3500, 428.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockAnalysis a = AnalyseBlock(c.block);
    EXPECT_EQ(a.CrossingCount, c.crossings);
    EXPECT_EQ(a.Periods, c.periods);
    if (c.first != -2) {
      EXPECT_EQ(a.FirstCrossing, c.first);
    }
    EXPECT_EQ(a.LastCrossing - a.FirstCrossing, c.span);
    EXPECT_EQ(a.Frequency, c.frequency);
    EXPECT_EQ(a.Stable, c.stable);
    EXPECT_FALSE(a.Overload);
  }
}

// A short pulse in every period of 100; one pulse probed at the band's edge decides whether that
// period's fall or rise happens. The lone probe barely moves the level, so Threshold stays 299.
TEST(AnalyseBlock, BandComparisonsAreStrict) {
  struct Case {
    const char* name;
    bool probe_fall;       // probe a one-sample dip (else a one-sample peak)
    std::int16_t probe;    // value put at the probed pulse
    int crossings;
  };
  const Case cases[] = {
      {"dip at -Threshold is no fall", true, -299, 35},
      {"dip just below -Threshold falls", true, -300, 36},
      {"peak at +Threshold is no rise", false, 299, 35},
      {"peak just above +Threshold rises", false, 300, 36},
  };
  for (const auto& c : cases) {
    // Dips: high 99 samples, low 1 (at i % 100 == 99). Peaks: low 99, high 1 (at i % 100 == 0).
    SampleBlock b = c.probe_fall ? Pulse(100, 99, 1000) : Pulse(100, 1, 1000);
    b[c.probe_fall ? 1999 : 2000] = c.probe;
    const BlockAnalysis a = AnalyseBlock(b);
    ASSERT_EQ(a.Threshold, 299) << c.name;
    EXPECT_EQ(a.CrossingCount, c.crossings) << c.name;
  }
}

TEST(AnalyseBlock, OnlyTheCoreWindowCrosses) {
  struct Pair { int fall, rise; };
  struct Case { const char* name; std::vector<Pair> extra; std::vector<int> crossings; };
  const Case cases[] = {
      {"inside only", {}, {1001, 2001}},
      {"pair before the core", {{254, 255}}, {1001, 2001}},
      {"fall before the core, rise at its first sample", {{255, 256}}, {1001, 2001}},
      {"earliest crossing", {{256, 257}}, {257, 1001, 2001}},
      {"latest crossing", {{3838, 3839}}, {1001, 2001, 3839}},
      {"rise just after the core", {{3839, 3840}}, {1001, 2001}},
  };
  for (const auto& c : cases) {
    SampleBlock b = Filled(0);
    std::vector<Pair> pairs = {{1000, 1001}, {2000, 2001}};
    pairs.insert(pairs.end(), c.extra.begin(), c.extra.end());
    for (const auto& p : pairs) {
      b[static_cast<std::size_t>(p.fall)] = -1000;
      b[static_cast<std::size_t>(p.rise)] = 1000;
    }
    const BlockAnalysis a = AnalyseBlock(b);
    EXPECT_LT(a.Threshold, 1000) << c.name;
    EXPECT_EQ(CrossingsOf(a), c.crossings) << c.name;
  }
}

TEST(AnalyseBlock, Tone440) {
  const BlockAnalysis a = AnalyseBlock(Sine(440, 10000));
  // Not a whole number of periods, so the levels are only near 10000 / sqrt(2).
  EXPECT_NEAR(a.LevelAll, 7071, 15);
  EXPECT_NEAR(a.LevelCore, 7071, 15);
  EXPECT_NEAR(a.Threshold, 2121, 5);
  EXPECT_NEAR(a.Periods, 35, 1);
  for (int j = 0; j < a.Periods; ++j) {
    const int gap =
        a.Crossings[static_cast<std::size_t>(j + 1)] - a.Crossings[static_cast<std::size_t>(j)];
    EXPECT_TRUE(gap == 100 || gap == 101) << gap;
  }
  EXPECT_NEAR(a.Frequency, 440.0f, 1.0f);
  EXPECT_TRUE(a.Stable);
  EXPECT_FALSE(a.Overload);
}

TEST(AnalyseBlock, UnevenPeriodsAreNotStable) {
  // Periods alternate 100 and 110 samples (50 low, then 50 or 60 high): A = 105, T = 4, every
  // gap is 5 off.
  SampleBlock b{};
  int i = 0;
  for (int k = 0; i < kBlockLength; ++k) {
    const int period = (k % 2) ? 110 : 100;
    for (int j = 0; j < period && i < kBlockLength; ++j, ++i)
      b[static_cast<std::size_t>(i)] = j < 50 ? -1000 : 1000;
  }
  const BlockAnalysis a = AnalyseBlock(b);
  ASSERT_GT(a.Periods, 10);
  EXPECT_EQ((a.LastCrossing - a.FirstCrossing) / a.Periods, 105);
  EXPECT_GT(a.Frequency, 400.0f);
  EXPECT_FALSE(a.Stable);
}

TEST(AnalyseBlock, OneOddGapAnywhereBreaksStability) {
  // Every gap is compared: a single late rise in the last period is enough.
  SampleBlock b = Square(100, 1000);
  for (int i = 3800; i < 3810; ++i)
    b[static_cast<std::size_t>(i)] = -1000;  // the last rise moves from 3800 to 3810
  const BlockAnalysis a = AnalyseBlock(b);
  ASSERT_EQ(a.LastCrossing, 3810);
  EXPECT_FALSE(a.Stable);
}

TEST(AnalyseBlock, OverloadAboveSixteenThousand) {
  struct Case { std::int16_t amplitude; bool overload; };
  const Case cases[] = {{16000, false}, {16001, true}, {32767, true}};
  for (const auto& c : cases) {
    const BlockAnalysis a = AnalyseBlock(Square(100, c.amplitude));
    EXPECT_EQ(a.LevelCore, c.amplitude);
    EXPECT_EQ(a.Overload, c.overload) << c.amplitude;
    EXPECT_TRUE(a.Stable);  // loud is still a reading
  }
}

}  // namespace

namespace {

// The scan rule as stated, one sample at a time: the fast scan must agree with it everywhere.
std::vector<int> ReferenceCrossings(const SampleBlock& b, int threshold) {
  std::vector<int> out;
  int state = +1;
  for (int i = kCoreBegin; i < kCoreEnd; ++i) {
    if (state == +1 && b[static_cast<std::size_t>(i)] < -threshold) {
      state = -1;
    } else if (state == -1 && b[static_cast<std::size_t>(i)] > threshold) {
      state = +1;
      out.push_back(i);
    }
  }
  return out;
}

TEST(AnalyseBlock, ScanAgreesWithTheSampleBySampleRule) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int trial = 0; trial < 300; ++trial) {
    SampleBlock b{};
    const int kind = trial % 3;
    const int amplitude = 1 + static_cast<int>(next() % 32768);
    for (int i = 0; i < kBlockLength; ++i) {
      const int noise = static_cast<int>(next() >> 16) % (2 * amplitude + 1) - amplitude;
      // white noise; sparse clicks on silence; a slow wave with noise riding on it
      const int v = kind == 0   ? noise
                    : kind == 1 ? ((next() % 97) == 0 ? noise : 0)
                                : static_cast<int>(amplitude * std::sin(i * 0.01 * (1 + trial % 7))) +
                                      noise / 8;
      b[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    }
    const BlockAnalysis a = AnalyseBlock(b);
    const std::vector<int> expected = ReferenceCrossings(b, a.Threshold);
    ASSERT_EQ(CrossingsOf(a), expected) << "trial " << trial;
    ASSERT_EQ(a.Periods, static_cast<int>(expected.size()) - 1);
    ASSERT_EQ(a.FirstCrossing, expected.empty() ? -1 : expected.front());
    ASSERT_EQ(a.LastCrossing, expected.empty() ? 0 : expected.back());
  }
}

// Every readout colours a reading by this rule: overload is red whatever the verdict, else an
// unsteady reading is dark green and a steady one lime.
TEST(ReadingState, OverloadOutranksTheVerdictInStateAndColour) {
  struct Case {
    bool stable, overload;
    ReadingState state;
    StateColour colour;
  };
  const Case cases[] = {
      {true, false, ReadingState::kSteady, StateColour::kLime},
      {false, false, ReadingState::kUnsteady, StateColour::kDarkGreen},
      {true, true, ReadingState::kOverload, StateColour::kRed},
      {false, true, ReadingState::kOverload, StateColour::kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stable " << c.stable << ", overload " << c.overload);
    BlockAnalysis analysis;
    analysis.Stable = c.stable;
    analysis.Overload = c.overload;
    EXPECT_EQ(StateOf(analysis), c.state);
    EXPECT_EQ(ColourOf(StateOf(analysis)), c.colour);
  }
}

}  // namespace
