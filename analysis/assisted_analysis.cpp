#include "assisted_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <numeric>

#include "periodicity.h"

namespace {

constexpr int kSections = 3;
constexpr int kLowPassPasses = 3;
constexpr int kStateFraction = 8;  // bits below the sample's unit kept in the filter state
constexpr int kGainShift = 16;     // the section gain is a fraction of 2^16
constexpr std::int64_t kUnityGain = std::int64_t{1} << kGainShift;
// 2 pi * 2^16: the gain that puts a section's corner at the frequency of one period, to first
// order (the gain of a one-pole section with corner f is about 2 pi f / 44100).
constexpr std::int64_t kCornerGainPeriod = 411775;

// Within the tolerance of a period `other` (0: none).
bool NearPeriod(std::int32_t lag, std::int32_t other) {
  return other > 0 && std::abs(lag - other) <= PeriodTolerance(other);
}

std::int32_t AveragePeriod(std::int32_t first, std::int32_t last, std::int32_t periods) {
  return (last - first) / periods;
}

// A true tone crosses in every period: the core's first crossing comes less than two periods in
// (the scan needs a fall before its first rise) and its last less than one period before the end.
bool PeriodsFillCore(std::int32_t first, std::int32_t last, std::int32_t average) {
  const std::int32_t tolerance = PeriodTolerance(average);
  return first - kCoreBegin <= 2 * average + tolerance &&
         (kCoreEnd - 1) - last <= average + tolerance;
}

// Crossings two to a period: every second crossing is steady, and the first of each pair comes
// at a steady, clearly different place than half-way. Periods of single gaps that only jitter
// keep their two halves alike and are refused. On success the pairs' periods, first and last
// crossings are written into `pairs`, and its Frequency computed from them.
bool PairedGapsReading(const BlockAnalysis& a, std::int32_t min_periods, BlockAnalysis& pairs) {
  const std::int32_t pair_count = a.Periods / 2;
  if (pair_count < min_periods) return false;
  const auto& c = a.Crossings;
  const std::int32_t first = c[0];
  const std::int32_t last = c[static_cast<std::size_t>(2 * pair_count)];
  const std::int32_t average = AveragePeriod(first, last, pair_count);
  const std::int32_t tolerance = PeriodTolerance(average);
  std::int32_t first_parts = 0;
  for (std::int32_t j = 0; j < pair_count; ++j) {
    const auto k = static_cast<std::size_t>(2 * j);
    if (std::abs(c[k + 2] - c[k] - average) > tolerance) return false;
    first_parts += c[k + 1] - c[k];
  }
  const std::int32_t part = first_parts / pair_count;
  // Every first part, including that of an unpaired crossing at the end, keeps its place.
  for (std::int32_t j = 0; 2 * j < a.Periods; ++j) {
    const auto k = static_cast<std::size_t>(2 * j);
    if (std::abs(c[k + 1] - c[k] - part) > tolerance) return false;
  }
  if (std::abs(2 * part - average) <= tolerance) return false;  // two alike halves: jitter
  if (!PeriodsFillCore(first, last, average)) return false;
  pairs.Periods = pair_count;
  pairs.FirstCrossing = first;
  pairs.LastCrossing = last;
  pairs.Frequency = CrossingFrequency(pairs);
  return pairs.Frequency >= kLowestStableFrequency;
}

// Where the core's middle lies: a stretch that spans at least half the core contains it.
constexpr std::int32_t kCoreMiddle = (kCoreBegin + kCoreEnd) / 2;

// The longest stretch of consecutive crossings whose periods are even by the same rule as a whole
// block's, read when it holds at least `min_periods`, spans at least `min_span` samples (at least
// half the core) and its period is at most `longest`. Slow vibrato or beating drifts the period
// across a block while a shorter stretch stays even. Span and period limits keep noise out: the
// scattered crossings of noise never stay even for half a block.
bool EvenStretchReading(const BlockAnalysis& a, std::int32_t min_periods, std::int32_t min_span,
                        std::int32_t longest, BlockAnalysis& stretch) {
  const auto& c = a.Crossings;
  const std::int32_t n = a.CrossingCount;
  if (n <= min_periods) return false;
  // Every stretch long enough contains the gap across the core's middle: start no later than it,
  // and no earlier than its gaps allow (their spread grows only as the stretch grows).
  std::int32_t middle = 1;
  while (middle < n - 1 && c[static_cast<std::size_t>(middle)] < kCoreMiddle) ++middle;
  std::int32_t start = middle - 1;
  {
    const std::int32_t gap =
        c[static_cast<std::size_t>(middle)] - c[static_cast<std::size_t>(start)];
    std::int32_t low = gap, high = gap;
    while (start > 0) {
      const std::int32_t before =
          c[static_cast<std::size_t>(start)] - c[static_cast<std::size_t>(start - 1)];
      const std::int32_t l = std::min(low, before), h = std::max(high, before);
      if (h - l > 2 * PeriodTolerance(h)) break;
      low = l;
      high = h;
      --start;
    }
  }
  std::int32_t best_first = -1, best_last = -1, best_span = 0;
  for (std::int32_t i = start; i < middle; ++i) {
    const auto si = static_cast<std::size_t>(i);
    std::int32_t low = c[si + 1] - c[si], high = low;
    for (std::int32_t j = i + 1; j < n; ++j) {
      const auto sj = static_cast<std::size_t>(j);
      const std::int32_t gap = c[sj] - c[sj - 1];
      low = std::min(low, gap);
      high = std::max(high, gap);
      // No average lies within the tolerance of both: no longer stretch from i can be even.
      if (high - low > 2 * PeriodTolerance(high)) break;
      const std::int32_t periods = j - i;
      const std::int32_t span = c[sj] - c[si];
      if (periods < min_periods || span < min_span || span <= best_span) continue;
      const std::int32_t average = span / periods;
      const std::int32_t tolerance = PeriodTolerance(average);
      if (high - average > tolerance || average - low > tolerance) continue;
      best_first = i;
      best_last = j;
      best_span = span;
    }
  }
  if (best_first < 0 || best_span / (best_last - best_first) > longest) return false;
  stretch.Periods = best_last - best_first;
  stretch.FirstCrossing = c[static_cast<std::size_t>(best_first)];
  stretch.LastCrossing = c[static_cast<std::size_t>(best_last)];
  stretch.Frequency = CrossingFrequency(stretch);
  return stretch.Frequency >= kLowestStableFrequency;
}

struct CrossingReading {
  ReadingStage Stage = ReadingStage::kNone;
  std::int32_t Periods = 0;
  std::int32_t Span = 0;
};

CrossingReading Found(ReadingStage stage, const BlockAnalysis& reading) {
  return {stage, reading.Periods, reading.LastCrossing - reading.FirstCrossing};
}

}  // namespace

void CentreBlock(const SampleBlock& block, SampleBlock& centred) {
  // Within 3584 * 32768: the sum fits 32 bits, and plain loops over values (not iterators)
  // vectorise.
  std::int32_t sum = 0;
  for (int i = kCoreBegin; i < kCoreEnd; ++i) sum += block[static_cast<std::size_t>(i)];
  const std::int32_t mean = sum / (kCoreEnd - kCoreBegin);
  std::int16_t low = block[0], high = block[0];
  for (const std::int16_t s : block) {
    low = std::min(low, s);
    high = std::max(high, s);
  }
  // Two loops rather than a divisor chosen at run time: a division a sample would cost more
  // than the whole low-pass.
  if (std::max(high - mean, mean - low) <= 32767) {
    // The difference fits 16 bits, so 16-bit arithmetic gives it exactly.
    const auto mean16 = static_cast<std::int16_t>(mean);
    for (std::size_t i = 0; i < block.size(); ++i)
      centred[i] = static_cast<std::int16_t>(block[i] - mean16);
  } else {
    for (std::size_t i = 0; i < block.size(); ++i)
      centred[i] = static_cast<std::int16_t>((block[i] - mean) / 2);
  }
}

int CornerShift(std::int32_t period) {
  // The section gain is a power of two, so each step is a shift: the highest whose corner lies
  // at or below the frequency of one period (within an octave of it).
  const std::int64_t gain = kCornerGainPeriod / std::max(period, 1);
  int shift = 0;
  while (shift < kGainShift && (kUnityGain >> shift) > gain) ++shift;
  return shift;
}

void LowPassBlock(const SampleBlock& centred, std::int32_t period, SampleBlock& filtered) {
  const int shift = CornerShift(period);
  std::int32_t state[kSections];
  std::fill(std::begin(state), std::end(state), centred[0] * (1 << kStateFraction));
  constexpr std::size_t kFiltered = kCoreEnd;  // nothing after the core is looked at
  for (std::size_t i = 0; i < kFiltered; ++i) {
    std::int32_t x = centred[i] * (1 << kStateFraction);
    for (std::int32_t& y : state) {
      // Arithmetic shift: floor, the same everywhere; y stays within the range of x.
      y += (x - y) >> shift;
      x = y;
    }
    filtered[i] = static_cast<std::int16_t>(x >> kStateFraction);
  }
  std::fill(filtered.begin() + kCoreEnd, filtered.end(), std::int16_t{0});
}

bool TrustworthyReading(const BlockAnalysis& a, std::int32_t min_periods) {
  if (!a.Stable || a.Periods < min_periods) return false;
  return PeriodsFillCore(a.FirstCrossing, a.LastCrossing,
                         AveragePeriod(a.FirstCrossing, a.LastCrossing, a.Periods));
}

namespace {

// The crossing steps, each tried when those before it found nothing: which one reads the block,
// and the periods and span of its reading.
CrossingReading ReadCrossings(const SampleBlock& centred, const BlockAnalysis& coarse,
                              const AssistThresholds& t) {
  const std::int32_t least = t.MinPeriods;
  if (TrustworthyReading(coarse, least)) return Found(ReadingStage::kCentred, coarse);
  if (coarse.Periods < 1) return {};

  // The corner starts at the coarse frequency of the crossings. Harmonics that cross too add
  // crossings, so the true period is longer: while the filtered signal shows longer periods, the
  // corner moves down to them. It never moves up, and stops when the period no longer grows.
  SampleBlock filtered;
  std::int32_t period = AveragePeriod(coarse.FirstCrossing, coarse.LastCrossing, coarse.Periods);
  BlockAnalysis smooth;
  int last_shift = -1;
  for (int pass = 0; pass < kLowPassPasses; ++pass) {
    // A corner that moved within its octave filters the same as before: the same periods again,
    // which would end the passes.
    const int shift = CornerShift(period);
    if (shift == last_shift) break;
    last_shift = shift;
    // Shift 0 passes the block as it is: its crossings are the centred block's, already at hand.
    if (shift == 0) {
      smooth = coarse;
    } else {
      LowPassBlock(centred, period, filtered);
      smooth = AnalyseBlock(filtered);
    }
    if (TrustworthyReading(smooth, least)) return Found(ReadingStage::kLowPass, smooth);
    if (smooth.Periods < 1) break;
    const std::int32_t longer =
        AveragePeriod(smooth.FirstCrossing, smooth.LastCrossing, smooth.Periods);
    if (longer <= period + PeriodTolerance(period)) break;
    period = longer;
  }
  // Periods found but uneven: what is left of the harmonics still shifts the crossings. Once
  // more with the corner an octave below the periods found, which damps them 18 dB further.
  BlockAnalysis deeper;
  std::int32_t deep_corner = 0;
  if (smooth.Periods >= least) {
    deep_corner = 2 * AveragePeriod(smooth.FirstCrossing, smooth.LastCrossing, smooth.Periods);
    LowPassBlock(centred, deep_corner, filtered);
    deeper = AnalyseBlock(filtered);
    if (TrustworthyReading(deeper, least)) return Found(ReadingStage::kLowPass, deeper);
  }
  BlockAnalysis pairs;
  if (PairedGapsReading(coarse, least, pairs)) return Found(ReadingStage::kPairedGaps, pairs);
  if (PairedGapsReading(smooth, least, smooth)) return Found(ReadingStage::kPairedGaps, smooth);
  // A stretch's period stays within an octave below the corner: a longer one is the rumble
  // under the note that the low corner lets through, not the note.
  if (deep_corner > 0 && EvenStretchReading(deeper, least, t.DeepStretch, 2 * deep_corner, deeper))
    return Found(ReadingStage::kEvenStretch, deeper);
  if (smooth.Periods >= least &&
      EvenStretchReading(smooth, least, t.SmoothStretch, 2 * period, smooth))
    return Found(ReadingStage::kEvenStretch, smooth);
  if (smooth.Periods >= least && CornerShift(period / 2) > 0) {
    // Low-passed at its periods and an octave below, the block is still uneven: the corner may
    // sit too low, where what is left of the note is weak beside the rumble and noise under it.
    // Once more with the corner an octave above the periods found, the 2nd harmonic damped less
    // but the fundamental hardly at all.
    LowPassBlock(centred, period / 2, filtered);
    BlockAnalysis higher = AnalyseBlock(filtered);
    if (TrustworthyReading(higher, least)) return Found(ReadingStage::kLowPass, higher);
    if (EvenStretchReading(higher, least, t.SmoothStretch, period, higher))
      return Found(ReadingStage::kEvenStretch, higher);
  }
  return {};
}

}  // namespace

namespace {

// The octave (or the twelfth) in doubt: half (or a third of) the period repeats within
// NoisyShortfall of it, within what noise may give by chance. Noise lowers the clarity of every
// lag by about its share, each lag by chance a little more or less; so when the period falls
// short by more than NoisyShortfall, or by more than ChanceShare times its lead over the part.
bool OctaveInDoubt(const PeriodicityBlock& b, LagClarity peak) {
  const AssistThresholds& t = b.Thresholds;
  const std::int32_t shortfall = kClarityOne - peak.Clarity;
  for (std::int32_t part = 2; part <= 3 && peak.Lag / part >= kShortestPeriod; ++part) {
    const std::int32_t lag = peak.Lag / part;
    const std::int32_t lead = peak.Clarity - ClimbToPeak(b, lag, 2 + lag / 50).Clarity;
    if (lead < t.NoisyShortfall &&
        (shortfall > t.NoisyShortfall || std::int64_t{t.ChanceShare} * lead < shortfall))
      return true;
  }
  return false;
}

// The steps after the exact method, on a block at 44100 / `decimation` samples a second.
// The period read, in samples of the block's rate, its clarity and the clarity at half of it.
struct PeriodRead {
  std::int32_t Lag = 0;
  std::int32_t Clarity = 0;
  std::int32_t HalfClarity = 0;
  CoreHalvesClarity HalfInHalves;
  // The plain whole-block search's own result, before any step chose among its multiples; Lag 0
  // when the levels alone refused the block.
  LagClarity Searched;
};

// `prepared`: where the centred block is prepared for the measure, for the steps after to use.
AssistedAnalysis ReadFurther(const SampleBlock& block, const BlockAnalysis& exact,
                             const AssistThresholds& t, std::int32_t decimation, PeriodRead& read,
                             PeriodicityBlock& prepared) {
  AssistedAnalysis result;
  result.Analysis = exact;
  SampleBlock centred;
  CentreBlock(block, centred);
  // Sound that does not fill the core, or rises steeply through it, is never read: known from
  // the levels alone, before any step looks for a period.
  PreparePeriodicity(centred, prepared, t);
  if (!SoundFillsCore(prepared) || LevelRisesSteeply(prepared)) return result;
  const BlockAnalysis coarse = centred == block ? exact : AnalyseBlock(centred);
  const CrossingReading found = ReadCrossings(centred, coarse, t);

  // The period, searched for over the whole block and roughly known from the crossings when a
  // step read them, is measured over the whole core: that measure gives the frequency, at the
  // fundamental. The search does not look below 32 samples; a crossing step may have read a
  // harmonic, from which its multiples up to the fourth do not always reach the fundamental.
  LagClarity peak = SearchPeriod(prepared);
  read.Searched = peak;
  if (found.Stage != ReadingStage::kNone) {
    const std::int32_t rough = (2 * found.Span + found.Periods) / (2 * found.Periods);
    peak = ShorterFundamental(
        FundamentalPeak(prepared, ClimbToPeak(prepared, rough, PeriodTolerance(rough))), peak, t);
  }
  // Crossings that read steadily vouch for a period; without them, only a clear one counts.
  const std::int32_t needed =
      found.Stage != ReadingStage::kNone ? t.VouchedClarity : t.UnvouchedClarity;
  if (peak.Lag < kShortestPeriod || peak.Lag > kCoreLength / t.MinPeriods || peak.Clarity < needed)
    return result;
  if (OctaveInDoubt(prepared, peak)) return result;
  // The period moving through the block: a note bending into pitch, not yet the note held.
  if (std::abs(GlideCents(prepared, peak.Lag)) > t.GlideCents) return result;
  const float frequency = InterpolatedFrequency(prepared, peak.Lag, decimation);
  if (frequency < kLowestStableFrequency) return result;
  result.Stage = found.Stage != ReadingStage::kNone ? found.Stage : ReadingStage::kWholeBlock;
  result.StagePeriods = kCoreLength / peak.Lag;
  result.Period = decimation == 1 ? peak.Lag : 0;
  result.Analysis.Frequency = frequency;
  result.Analysis.Stable = true;
  read.Lag = peak.Lag;
  read.Clarity = peak.Clarity;
  const LagClarity half = ClimbToPeak(prepared, peak.Lag / 2, 2 + peak.Lag / 100);
  read.HalfClarity = half.Clarity;
  read.HalfInHalves = ClarityInHalves(prepared, half.Lag);
  return result;
}

// Two blocks in a row at half the rate, each output sample the [1 3 3 1] / 8 of four inputs
// around it: the core then spans 7168 samples, three periods of 18.5 Hz.
void HalfRate(const SampleBlock& before, const SampleBlock& block, SampleBlock& half) {
  // The two blocks end to end, each end repeated once: sample i of the pair at both[i + 1].
  std::int16_t both[2 * kBlockLength + 2];
  both[0] = before.front();
  std::copy(before.begin(), before.end(), both + 1);
  std::copy(block.begin(), block.end(), both + 1 + kBlockLength);
  both[2 * kBlockLength + 1] = block.back();
  for (std::size_t j = 0; j < half.size(); ++j) {
    const std::int16_t* at = both + 2 * j;  // sample 2j - 1
    const std::int32_t sum = at[0] + 3 * at[1] + 3 * at[2] + at[3];
    half[j] = static_cast<std::int16_t>(sum / 8);
  }
}

// AssistAnalysis, telling besides the period read.
AssistedAnalysis AssistWithPeriod(const SampleBlock& block, const BlockAnalysis& exact,
                                  const AssistThresholds& thresholds, PeriodRead& read,
                                  PeriodicityBlock& prepared) {
  if (exact.Stable) {
    AssistedAnalysis result;
    result.Analysis = exact;
    result.Stage = ReadingStage::kExact;
    result.StagePeriods = exact.Periods;
    if (exact.Periods > 0)
      result.Period = AveragePeriod(exact.FirstCrossing, exact.LastCrossing, exact.Periods);
    return result;
  }
  return ReadFurther(block, exact, thresholds, 1, read, prepared);
}

}  // namespace

AssistedAnalysis AssistAnalysis(const SampleBlock& block, const BlockAnalysis& exact,
                                const AssistThresholds& thresholds) {
  PeriodRead read;
  PeriodicityBlock prepared;
  return AssistWithPeriod(block, exact, thresholds, read, prepared);
}

namespace {

// The reading at `lag` of the prepared block when its pitch does not glide through the core:
// `result` with the stage, periods and frequency set; else `result` as it is, unread.
AssistedAnalysis ReadAtPeak(const PeriodicityBlock& prepared, std::int32_t lag, ReadingStage stage,
                            const AssistThresholds& t, std::int32_t decimation,
                            AssistedAnalysis result) {
  if (std::abs(GlideCents(prepared, lag)) > t.GlideCents) return result;
  const float frequency = InterpolatedFrequency(prepared, lag, decimation);
  if (frequency < kLowestStableFrequency) return result;
  result.Stage = stage;
  result.StagePeriods = kCoreLength / lag;
  result.Period = lag;
  result.Analysis.Frequency = frequency;
  result.Analysis.Stable = true;
  return result;
}

// The hold, on the centred block already prepared for the measure.
AssistedAnalysis HoldFrom(const PeriodicityBlock& prepared, const BlockAnalysis& exact,
                          std::int32_t period, const AssistThresholds& t) {
  AssistedAnalysis result;
  result.Analysis = exact;
  result.Analysis.Stable = false;
  if (period < kShortestPeriod || period > kCoreLength / t.MinPeriods) return result;
  if (!SoundFillsCore(prepared) || LevelRisesSteeply(prepared)) return result;
  // Within about 20 cents: a note held moves little from block to block.
  const std::int32_t reach = 2 + period / 100;
  const LagClarity peak = ClimbToPeak(prepared, period, reach);
  // A climb stopped by its reach found no peak near the period: the note has moved.
  if (std::abs(peak.Lag - period) >= reach) return result;
  if (peak.Clarity < t.HeldClarity) return result;
  if (peak.Lag > kCoreLength / t.MinPeriods) return result;
  // No part of the period repeats nearly as well: not the note an octave up, nor a new note whose
  // period divides the old one.
  for (std::int32_t part = 2; part <= 8 && peak.Lag / part >= kShortestPeriod; ++part) {
    const std::int32_t lag = peak.Lag / part;
    if (peak.Clarity - ClimbToPeak(prepared, lag, 2 + lag / 50).Clarity < t.HeldPartGap)
      return result;
  }
  // Nor does twice it repeat better by as much: a part of the sound an octave below.
  if (2 * peak.Lag <= kLongestLag &&
      ClimbToPeak(prepared, 2 * peak.Lag, 2 + peak.Lag / 50).Clarity - peak.Clarity >=
          t.HeldPartGap)
    return result;
  return ReadAtPeak(prepared, peak.Lag, ReadingStage::kHeld, t, 1, result);
}

}  // namespace

AssistedAnalysis HoldThroughNoise(const SampleBlock& block, const BlockAnalysis& exact,
                                  std::int32_t period, const AssistThresholds& t) {
  SampleBlock centred;
  CentreBlock(block, centred);
  PeriodicityBlock prepared;
  PreparePeriodicity(centred, prepared, t);
  return HoldFrom(prepared, exact, period, t);
}

void TiltBlock(const SampleBlock& centred, std::int32_t period, SampleBlock& tilted) {
  const auto d = static_cast<std::size_t>(std::max(period / 16, 1));
  for (std::size_t i = 0; i < tilted.size(); ++i) {
    // Within 4 * 32768: the quarter fits 16 bits.
    tilted[i] =
        i < 2 * d
            ? std::int16_t{0}
            : static_cast<std::int16_t>((centred[i] - 2 * centred[i - d] + centred[i - 2 * d]) / 4);
  }
}

namespace {

// The tilted reading, the plain search's result on the block already known (Lag 0: the levels
// alone refused it).
AssistedAnalysis TiltedFrom(const SampleBlock& block, const BlockAnalysis& exact, LagClarity plain,
                            const AssistThresholds& t, std::int32_t decimation) {
  AssistedAnalysis result;
  result.Analysis = exact;
  result.Analysis.Stable = false;
  if (plain.Lag < kShortestPeriod) return result;
  SampleBlock centred;
  CentreBlock(block, centred);
  SampleBlock tilted;
  TiltBlock(centred, plain.Lag, tilted);
  PeriodicityBlock prepared;
  PreparePeriodicity(tilted, prepared, t);
  const LagClarity peak = SearchPeriod(prepared);
  // The period the plain measure found, or its half: the tilt chooses between the two only.
  if (!NearPeriod(peak.Lag, plain.Lag) && !NearPeriod(2 * peak.Lag, plain.Lag)) return result;
  if (peak.Lag < kShortestPeriod || peak.Lag > kCoreLength / t.MinPeriods) return result;
  if (peak.Clarity < t.TiltedClarity) return result;
  for (std::int32_t part = 2; part <= 8 && peak.Lag / part >= kShortestPeriod; ++part) {
    const std::int32_t lag = peak.Lag / part;
    if (peak.Clarity - ClimbToPeak(prepared, lag, 2 + lag / 50).Clarity < t.HeldPartGap)
      return result;
  }
  // Nor does twice it repeat as well: what repeats only every second period (a part an octave
  // below, its odd harmonics reaching up among the note's) is not below the fundamental alone.
  if (2 * peak.Lag <= kLongestLag &&
      ClimbToPeak(prepared, 2 * peak.Lag, 2 + peak.Lag / 50).Clarity >= peak.Clarity)
    return result;
  return ReadAtPeak(prepared, peak.Lag,
                    decimation == 1 ? ReadingStage::kWholeBlock : ReadingStage::kTwoBlocks, t,
                    decimation, result);
}

}  // namespace

AssistedAnalysis TiltedReading(const SampleBlock& block, const BlockAnalysis& exact,
                               const AssistThresholds& t, std::int32_t decimation) {
  SampleBlock centred;
  CentreBlock(block, centred);
  PeriodicityBlock prepared;
  PreparePeriodicity(centred, prepared, t);
  const bool refused = !SoundFillsCore(prepared) || LevelRisesSteeply(prepared);
  return TiltedFrom(block, exact, refused ? LagClarity{} : SearchPeriod(prepared), t, decimation);
}

AssistedAnalysis AnalyseBlockAssisted(const SampleBlock& block) {
  return AssistAnalysis(block, AnalyseBlock(block));
}

namespace {

// Half the period read repeats nearly as well: the sound holds a part an octave below the rest. A
// struck sample's start may carry one that is gone a block or two later, the reading an octave
// low while it passes; an organ's quint an octave down stays. Passing: its share, what keeps the
// half period from repeating, falls through the core. After a block that repeated at this period
// or half of it the note was sounding already, and only a steep fall tells; otherwise a fall while
// the level falls from the block before (`fading`): a note that holds or swells keeps its part.
bool SubOctavePassing(const PeriodRead& read, std::int32_t lag_before, bool fading,
                      const AssistThresholds& t) {
  if (read.Clarity - read.HalfClarity >= t.HalfDoubt) return false;
  const std::int64_t first = kClarityOne - read.HalfInHalves.First;
  const std::int64_t last = kClarityOne - read.HalfInHalves.Last;
  if (NearPeriod(read.Lag, lag_before) || NearPeriod(read.Lag, 2 * lag_before))
    return last * t.HalfFade < first;
  return fading && last < first;
}

// No steady reading: the exact analysis, its reading taken back when it had one.
AssistedAnalysis Unread(const BlockAnalysis& exact) {
  AssistedAnalysis result{exact};
  result.Analysis.Stable = false;
  return result;
}

}  // namespace

AssistedAnalysis AssistedReader::Read(const SampleBlock& block, const BlockAnalysis& exact) {
  std::int32_t lag = 0;
  const AssistedAnalysis reading = Judge(block, exact, lag);
  before_ = block;
  level_before_ = exact.LevelCore;
  lag_before_ = lag;
  // A note is held through noise once two blocks running read it at one period (a held reading
  // among them): the first reading of a note may still be its attack, or the last one's release.
  const std::int32_t period = reading.Analysis.Stable ? reading.Period : 0;
  held_period_ = period > 0 && period_before_ > 0 &&
                         std::abs(period - period_before_) <= PeriodTolerance(period)
                     ? period
                     : 0;
  period_before_ = period;
  has_before_ = true;
  return reading;
}

AssistedAnalysis AssistedReader::Judge(const SampleBlock& block, const BlockAnalysis& exact,
                                       std::int32_t& lag) const {
  PeriodRead read;
  PeriodicityBlock prepared;
  AssistedAnalysis reading = AssistWithPeriod(block, exact, thresholds_, read, prepared);
  // The period this block repeats at, whether or not it is read: the whole-block measure's, or
  // the exact method's average period.
  lag = read.Lag;
  if (reading.Stage == ReadingStage::kExact)
    lag = AveragePeriod(exact.FirstCrossing, exact.LastCrossing, std::max(exact.Periods, 1));
  const bool fading = has_before_ && exact.LevelCore < level_before_;
  const std::int64_t level = exact.LevelCore;
  const bool rising =
      has_before_ && level * level > thresholds_.AttackRise * level_before_ * level_before_;
  // Left unread after a block before, the level not rising steeply: perhaps sound under the note
  // spoilt the plain measure. Weighted to its harmonics, the block finds its period alone.
  auto tilted_or_unread = [&] {
    if (!has_before_ || rising) return Unread(exact);
    const AssistedAnalysis tilted = TiltedFrom(block, exact, read.Searched, thresholds_, 1);
    return tilted.Stage != ReadingStage::kNone ? tilted : Unread(exact);
  };
  if (reading.Assisted() && SubOctavePassing(read, lag_before_, fading, thresholds_))
    return tilted_or_unread();
  // An exact reading on fewer periods than an assisted one needs: a low note, checked over two
  // blocks below. Without a block before there is nothing to check it against, and one or two
  // even gaps are what a rumble's crossings give by chance: unread.
  const bool few_periods =
      reading.Stage == ReadingStage::kExact && exact.Periods < thresholds_.MinPeriods;
  if (!has_before_) return few_periods ? Unread(exact) : reading;
  if (reading.Stage == ReadingStage::kExact && !few_periods) return reading;
  // The level rising steeply from the block before: the note starts, and its pitch has not
  // settled.
  if (rising) return Unread(exact);
  if (reading.Stage != ReadingStage::kNone && !few_periods) return reading;
  // Before leaning on the block before, the block weighted to its harmonics.
  if (!few_periods) {
    const AssistedAnalysis tilted = TiltedFrom(block, exact, read.Searched, thresholds_, 1);
    if (tilted.Stage != ReadingStage::kNone) return tilted;
  }
  // The note of the block before, its period known: heard on through noise.
  if (!few_periods && held_period_ > 0) {
    const AssistedAnalysis held = HoldFrom(prepared, exact, held_period_, thresholds_);
    if (held.Stage == ReadingStage::kHeld) return held;
  }
  // Too few periods in one block: the two last blocks at half the rate. Only a note too low for
  // one block is taken from them; a higher one the single block reads or refuses on its own. Nor
  // when half the period repeats well: the sound is an octave higher, the period found a multiple
  // of its own made clearer by some part of the sound that the longer span hears repeat.
  SampleBlock half;
  HalfRate(before_, block, half);
  PeriodRead over_two;
  const BlockAnalysis half_exact = AnalyseBlock(half);
  const AssistedAnalysis low = ReadFurther(half, half_exact, thresholds_, 2, over_two, prepared);
  if (low.Stage == ReadingStage::kNone ||
      2 * over_two.Lag <= kCoreLength / thresholds_.MinPeriods ||
      over_two.HalfClarity >= thresholds_.HalfPeriodClarity) {
    // The two blocks weighted to their harmonics: a note too low for one block under sound that
    // spoils the plain measure. Again only a note too low for one block.
    const AssistedAnalysis tilted = TiltedFrom(half, half_exact, over_two.Searched, thresholds_, 2);
    if (tilted.Stage == ReadingStage::kNone ||
        2 * tilted.Period <= kCoreLength / thresholds_.MinPeriods)
      return Unread(exact);
    AssistedAnalysis result = tilted;
    result.Period = 0;
    result.Analysis = exact;
    result.Analysis.Frequency = tilted.Analysis.Frequency;
    result.Analysis.Stable = true;
    return result;
  }
  reading.Stage = ReadingStage::kTwoBlocks;
  reading.StagePeriods = low.StagePeriods;
  reading.Analysis.Frequency = low.Analysis.Frequency;
  reading.Analysis.Stable = true;
  return reading;
}
