// Period of a block by the normalised square difference function of McLeod and Wyvill (2005):
// for a lag t, clarity n(t) = 2 sum x[i] x[i+t] / sum (x[i]^2 + x[i+t]^2) over the pairs that lie
// within the core window; it is 1 where the waveform repeats exactly after t samples and falls as
// the repetition worsens. A coarse search over the core averaged 8 samples at a time finds where
// the block repeats, a full-rate climb settles the peak, and the period is read between whole
// samples from a parabola through the square differences at the peak and beside it. Sums are
// integers and the last division goes through the 64-bit soft float, so every CPU and every set
// of floating-point flags gives the same reading.
#pragma once

#include <climits>
#include <cstdint>

#include "assist_thresholds.h"
#include "block_analysis.h"
#include "sample_block.h"

inline constexpr std::int32_t kCoreLength = kCoreEnd - kCoreBegin;
// Periods the whole-block search looks for start here (1378 Hz); shorter ones are measured only
// near a period found otherwise, where the coarse search's 8-sample steps do not matter.
inline constexpr std::int32_t kShortestSearchedPeriod = 32;
// The top note of a piano, 4186 Hz, has 10.5 samples a period; anything shorter that a crossing
// step finds is a harmonic or hiss.
inline constexpr std::int32_t kShortestPeriod = 10;
// Lags looked at as multiples of a period, to tell a fundamental from a harmonic: the pairs of
// the longest still cover half the core.
inline constexpr std::int32_t kLongestLag = kCoreLength / 2;

// One block prepared for the measure: the samples (kept within +-32767, so two products fit 32
// bits), the running sums of their squares over the core, and the clarities worked out so far
// (climbs from several starts meet on the same lags).
struct PeriodicityBlock {
  static constexpr std::int32_t kUnknown = INT32_MIN;
  SampleBlock Samples{};
  std::int64_t SquaresBefore[kCoreLength + 1]{};  // sum of squares of core samples [0, k)
  mutable std::int32_t Clarities[kLongestLag + 1]{};
  AssistThresholds Thresholds{};  // what counts as repeating as well, clearly better, quiet
};

// The measure's dot products (sums of a[i] * b[i], i < n, each sample within +-32767) are taken
// the widest way this CPU has: SSE2 (or a plain loop), AVX2, AVX-512. The ways it has, and the sum
// by one of them (0 the narrowest), so that tests can show that all give the same.
int DotProductWayCount();
std::int64_t DotProductBy(int way, const std::int16_t* a, const std::int16_t* b, int n);

void PreparePeriodicity(const SampleBlock& block, PeriodicityBlock& prepared,
                        const AssistThresholds& thresholds = kAssistThresholds);

// n(lag) in units of 2^-20 over the core; 0 for a silent core. 4 <= lag <= kLongestLag.
std::int32_t Clarity(const PeriodicityBlock& block, std::int32_t lag);

// A lag and the clarity at the top of its peak (between whole samples).
struct LagClarity {
  std::int32_t Lag = 0;
  std::int32_t Clarity = 0;
};

// The lag of highest clarity reached by climbing from `start`, no further than `reach` from it.
LagClarity ClimbToPeak(const PeriodicityBlock& block, std::int32_t start, std::int32_t reach);

// The whole-block search: past the first dip below zero, the first peak of the coarse search
// that comes near its highest, and the highest, each settled at full rate and taken to its
// fundamental; the shorter fundamental when it repeats nearly as well. Lag 0 when the block never
// repeats.
LagClarity SearchPeriod(const PeriodicityBlock& block);

// A lag repeats nearly as well as the best one when its shortfall from exact repetition is at
// most twice the best one's, a fiftieth, and one over the lag.
bool RepeatsNearlyAsWell(LagClarity candidate, std::int32_t best,
                         const AssistThresholds& thresholds = kAssistThresholds);

// The fundamental: of `peak`, its halves, thirds and quarters (and down to eighths below 64
// samples) and its multiples up to kLongestLag, the shortest lag that repeats nearly as well as
// the best of them and not clearly worse (by a hundredth and two over the lag). A harmonic
// repeats less well than the whole wave; a multiple of the period no better than the period.
LagClarity FundamentalPeak(const PeriodicityBlock& block, LagClarity peak);
// Twice the period of `peak` instead when that repeats clearly better, by a hundredth and two over
// the lag, octave by octave: a part of the sound repeats only every second period. The
// fundamental's last step.
LagClarity OctaveBelowIfClearer(const PeriodicityBlock& block, LagClarity peak);
// Of two fundamentals found from different starts, the shorter when it repeats nearly as well.
LagClarity ShorterFundamental(LagClarity a, LagClarity b,
                              const AssistThresholds& thresholds = kAssistThresholds);

// Sound fills the core: each eighth of it holds at least a sixteenth of its share of the core's
// energy. A note that starts or stops within the block leaves one nearly silent.
bool SoundFillsCore(const PeriodicityBlock& block);
// The level rises steeply through the core: its last quarter holds AttackRise times the energy of
// its first or more. A note starting; its pitch has not settled.
bool LevelRisesSteeply(const PeriodicityBlock& block);

// n(lag) over the core's first half and over its last half alone.
struct CoreHalvesClarity {
  std::int32_t First = 0;
  std::int32_t Last = 0;
};
CoreHalvesClarity ClarityInHalves(const PeriodicityBlock& block, std::int32_t lag);

// How far the pitch glides through the core, in cents (positive when it rises): the periods of its
// first, middle and last halves, each half's own periodicity climbed to from `lag` (within an
// eighth of it) and read between whole samples; when the pitch moves the same way from the first
// to the middle and from the middle to the last, twice the lesser of the two steps, else 0. A
// note bending into pitch glides through; a note held and bent only at the end moves in one step
// (its held part is read), vibrato over a block by less than its depth.
std::int32_t GlideCents(const PeriodicityBlock& block, std::int32_t lag);

// 44100 over the period at the parabola's vertex through the square differences at lag - 1,
// lag and lag + 1 (moving to a neighbour first when it differs less); 0 when there is no vertex.
// `decimation`: the block holds every that many'th sample of 44100 a second.
float InterpolatedFrequency(const PeriodicityBlock& block, std::int32_t lag,
                            std::int32_t decimation = 1);
