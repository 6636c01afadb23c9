// Assisted reading: for sound whose harmonics cross the threshold several times a period, so
// that the exact method never calls it steady. The exact method runs first and its steady readings
// stand as they are; only an unsteady block is looked at again, on its centred signal, on that
// signal low-passed below the harmonics, by pairing crossings that come two to a period, and on
// the longest stretch of the low-passed block whose periods are even. Such a reading counts only
// when it is as trustworthy as an exact one: at least three whole periods, all within 2 % + 2
// samples of their average, at least 16 Hz, and periods that fill the whole core window (a
// stretch: at least half of it), so that scattered crossings of noise are never taken for a tone.
// Integer arithmetic throughout, so every platform gives the same reading.
#pragma once

#include <cstdint>

#include "assist_thresholds.h"
#include "block_analysis.h"
#include "sample_block.h"

// Which step gave the reading.
enum class ReadingStage : std::uint8_t {
  kNone,         // no reading: the exact analysis, unsteady
  kExact,        // the exact method's own steady reading
  kCentred,      // the exact method on the block less its mean (a DC offset hid the crossings)
  kLowPass,      // the exact method on the centred block low-passed below the harmonics
  kPairedGaps,   // crossings two to a period, the two positions in the period clearly apart
  kEvenStretch,  // the low-passed block's longest stretch of even periods, half the core or more
  kWholeBlock,   // no crossing step: the whole-block periodicity search alone, clearly periodic
  kTwoBlocks,    // a note too low for one block, read over this block and the one before
  kHeld,         // the note of the block before, still repeating at its period through noise
};

inline constexpr std::int32_t kMinAssistedPeriods = kAssistThresholds.MinPeriods;

struct AssistedAnalysis {
  // The exact analysis of the block; when a further step gave the reading, Frequency holds its
  // frequency and Stable is set. Levels, threshold, crossings and overload stay the exact ones.
  BlockAnalysis Analysis;
  ReadingStage Stage = ReadingStage::kNone;
  std::int32_t StagePeriods = -1;  // whole periods the reading rests on
  std::int32_t Period = 0;  // whole samples a period, roughly; 0 unread or read over two blocks

  // True when the reading came from a step after the exact method.
  bool Assisted() const { return Stage != ReadingStage::kNone && Stage != ReadingStage::kExact; }
};

// Pure function: no allocation, no side effect; every block is valid input.
AssistedAnalysis AnalyseBlockAssisted(const SampleBlock& block);
// The same, continuing from the exact analysis of this block (so it is not done twice). A block
// whose level rises steeply through its core (an attack) is left unread.
AssistedAnalysis AssistAnalysis(const SampleBlock& block, const BlockAnalysis& exact,
                                const AssistThresholds& thresholds = kAssistThresholds);

// The assisted reading of a stream of blocks, each following the last: what one block gives, and
// besides that a note too low for one block (fewer than three periods, below 36.9 Hz) read over
// it and the block before, a note read in the blocks before held through noise that hides it from
// the single-block steps, no reading where the level rises steeply from the block before, and
// none an octave low while a part of the sound an octave below the rest passes (a struck sample's
// start).
class AssistedReader {
 public:
  explicit AssistedReader(const AssistThresholds& thresholds = kAssistThresholds)
      : thresholds_(thresholds) {}
  AssistedAnalysis Read(const SampleBlock& block, const BlockAnalysis& exact);
  // The next block does not follow the last one read.
  void Forget() {
    has_before_ = false;
    lag_before_ = period_before_ = held_period_ = 0;
  }

 private:
  // `lag`: the period this block repeats at (0 for none), for the next block to compare.
  AssistedAnalysis Judge(const SampleBlock& block, const BlockAnalysis& exact,
                         std::int32_t& lag) const;

  AssistThresholds thresholds_;
  SampleBlock before_{};
  std::int64_t level_before_ = 0;
  std::int32_t lag_before_ = 0;
  std::int32_t period_before_ = 0;  // of the block before's reading; 0 when it had none
  std::int32_t held_period_ = 0;    // the same, when it may be held through noise
  bool has_before_ = false;
};

// Steps, exposed for tests and measurements.
// The block read at about `period` (whole samples), the period of the note read in the blocks
// before: a peak of clarity within about 20 cents of it, HeldClarity or clearer, no part of it
// repeating within HeldPartGap of it nor twice it better by as much, its pitch not gliding, the
// core filled and the level not rising steeply. Noise over a note lowers the clarity of every lag
// alike, so the single-block steps, which must find the period alone, refuse it; knowing where it
// was, it is still heard.
AssistedAnalysis HoldThroughNoise(const SampleBlock& block, const BlockAnalysis& exact,
                                  std::int32_t period,
                                  const AssistThresholds& thresholds = kAssistThresholds);
// The block read weighted towards its harmonics: the plain whole-block search finds a period (or
// twice one); the centred block's second differences a sixteenth of it apart (TiltBlock) repeat
// at that period, or at its half, with TiltedClarity or more, no part of it nearly as well, its
// pitch not gliding, the core filled and the level not rising steeply. Sound below the
// fundamental that does not belong to the note (another string ringing on) spoils the plain
// measure but weighs little so. `decimation`: the block holds every that many'th sample of 44100
// a second (two blocks at half the rate: the stage kTwoBlocks); Period is in its samples.
AssistedAnalysis TiltedReading(const SampleBlock& block, const BlockAnalysis& exact,
                               const AssistThresholds& thresholds = kAssistThresholds,
                               std::int32_t decimation = 1);
// (x[i] - 2 x[i - d] + x[i - 2d]) / 4 with d a sixteenth of `period` (at least 1), 0 for the
// first 2d samples: +12 dB an octave up to eight times the frequency of one period.
void TiltBlock(const SampleBlock& centred, std::int32_t period, SampleBlock& tilted);
// The block less the integer mean of its core window, halved when that would not fit 16 bits.
void CentreBlock(const SampleBlock& block, SampleBlock& centred);
// Three one-pole low-pass sections (18 dB an octave) with their corner at the frequency of one
// period of `period` samples.
void LowPassBlock(const SampleBlock& centred, std::int32_t period, SampleBlock& filtered);
// A steady reading of at least `min_periods` whose periods fill the core window.
bool TrustworthyReading(const BlockAnalysis& analysis,
                        std::int32_t min_periods = kAssistThresholds.MinPeriods);
