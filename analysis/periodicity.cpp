#include "periodicity.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

#include "extended_float.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Sum of a[i] * b[i], i < n. Samples lie within +-32767, so a pair of products fits 32 bits.
// Integer sums: every order of adding gives the same total, so each CPU may take its widest
// registers. This one is the plain loop where the CPU has no SSE2.
std::int64_t DotProductSse2(const std::int16_t* a, const std::int16_t* b, int n) {
  std::int64_t sum = 0;
  int i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i pairs = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    const __m128i sign = _mm_srai_epi32(pairs, 31);
    acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(pairs, sign));
    acc = _mm_add_epi64(acc, _mm_unpackhi_epi32(pairs, sign));
  }
  alignas(16) std::int64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  sum = lanes[0] + lanes[1];
#endif
  for (; i < n; ++i) sum += std::int32_t{a[i]} * b[i];
  return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen samples a step, each pair's sum widened to 64 bits as in the SSE2 loop.
__attribute__((target("avx2"))) std::int64_t DotProductAvx2(const std::int16_t* a,
                                                            const std::int16_t* b, int n) {
  __m256i acc = _mm256_setzero_si256();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i pairs =
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
    const __m256i sign = _mm256_srai_epi32(pairs, 31);
    acc = _mm256_add_epi64(acc, _mm256_unpacklo_epi32(pairs, sign));
    acc = _mm256_add_epi64(acc, _mm256_unpackhi_epi32(pairs, sign));
  }
  alignas(32) std::int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
  std::int64_t sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; i < n; ++i) sum += std::int32_t{a[i]} * b[i];
  return sum;
}

// Thirty-two samples a step. The zero-masked forms: GCC 12's plain ones start from an undefined
// register, which its warnings take for an uninitialised variable.
__attribute__((target("avx512bw"))) std::int64_t DotProductAvx512(const std::int16_t* a,
                                                                  const std::int16_t* b, int n) {
  constexpr __mmask16 kAll = 0xffff;
  __m512i acc = _mm512_setzero_si512();
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m512i pairs = _mm512_madd_epi16(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + i));
    const __m512i sign = _mm512_maskz_srai_epi32(kAll, pairs, 31);
    acc = _mm512_add_epi64(acc, _mm512_maskz_unpacklo_epi32(kAll, pairs, sign));
    acc = _mm512_add_epi64(acc, _mm512_maskz_unpackhi_epi32(kAll, pairs, sign));
  }
  alignas(64) std::int64_t lanes[8];
  _mm512_store_si512(lanes, acc);
  std::int64_t sum = 0;
  for (const std::int64_t lane : lanes) sum += lane;
  for (; i < n; ++i) sum += std::int32_t{a[i]} * b[i];
  return sum;
}
#endif

using DotProductFunction = std::int64_t (*)(const std::int16_t*, const std::int16_t*, int);

// The ways this CPU has, the widest last.
struct DotProductWays {
  DotProductFunction Ways[3] = {DotProductSse2};
  int Count = 1;
  DotProductWays() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) Ways[Count++] = DotProductAvx2;
    if (__builtin_cpu_supports("avx512bw")) Ways[Count++] = DotProductAvx512;
#endif
  }
};

const DotProductWays& Ways() {
  static const DotProductWays ways;
  return ways;
}

std::int64_t DotProduct(const std::int16_t* a, const std::int16_t* b, int n) {
  static const DotProductFunction widest = Ways().Ways[Ways().Count - 1];
  return widest(a, b, n);
}

// 2r / m in units of 2^-20, |2r| <= m. Both are shifted down to 42 bits first so that the
// scaled numerator fits 64 bits; the shift is the same on every CPU.
std::int32_t ClarityOf(std::int64_t r, std::int64_t m) {
  if (m <= 0) return 0;
  const int shift =
      std::max(0, static_cast<int>(std::bit_width(static_cast<std::uint64_t>(m))) - 42);
  const std::int64_t numerator = (2 * r) >> shift, denominator = m >> shift;
  if (denominator == 0) return 0;
  return static_cast<std::int32_t>(numerator * kClarityOne / denominator);
}

// Sum of squares of the core samples [begin, end), counted from the core's start.
std::int64_t Squares(const PeriodicityBlock& b, std::int32_t begin, std::int32_t end) {
  return b.SquaresBefore[end] - b.SquaresBefore[begin];
}

const std::int16_t* Core(const PeriodicityBlock& b) { return b.Samples.data() + kCoreBegin; }

// The coarse search steps 8 samples: the core averaged in eights, clarity over its lags.
constexpr int kCoarseStep = 8;
constexpr int kCoarseLength = kCoreLength / kCoarseStep;
constexpr int kCoarseLongest = kLongestLag / kCoarseStep;
constexpr std::int32_t kMostParts = 8;

// A clarity clearly above that of `lag`'s peak: by ClearerBelow and, as each of the two peaks
// may fall short of its top between whole samples, two over the lag. A lag at which the sound
// repeats clearly better holds a part that `lag` does not repeat; "nearly as well" alone lets a
// part of the period through when every lag falls short by much, as while a note swells. Every
// lag repeats less well while a note swells or fades, the longer one the more, so what clears
// this is a part of the sound that repeats only every second period (as under an organ's quint
// an octave down).
bool RepeatsClearlyBetter(const PeriodicityBlock& b, std::int32_t clarity, LagClarity lag) {
  return clarity - lag.Clarity > b.Thresholds.ClearerBelow + 2 * (kClarityOne / lag.Lag);
}

constexpr std::int32_t kCoreParts = 8;

// The clarity at the top of the parabola through three lags' clarities, the middle one highest:
// a short period's peak falls between whole samples, and its harmonics' clarity drops quickly
// beside it, so the whole-sample value would favour a multiple of the period.
std::int32_t PeakClarity(std::int32_t before, std::int32_t at, std::int32_t after) {
  const std::int64_t curvature = 2 * std::int64_t{at} - before - after;
  if (curvature <= 0 || before > at || after > at) return at;
  const std::int64_t slope = std::int64_t{before} - after;
  const std::int64_t top = at + slope * slope / (8 * curvature);
  return static_cast<std::int32_t>(std::min<std::int64_t>(top, kClarityOne));
}

}  // namespace

int DotProductWayCount() { return Ways().Count; }

std::int64_t DotProductBy(int way, const std::int16_t* a, const std::int16_t* b, int n) {
  return Ways().Ways[std::clamp(way, 0, Ways().Count - 1)](a, b, n);
}

void PreparePeriodicity(const SampleBlock& block, PeriodicityBlock& prepared,
                        const AssistThresholds& thresholds) {
  prepared.Thresholds = thresholds;
  std::transform(block.begin(), block.end(), prepared.Samples.begin(),
                 [](std::int16_t s) { return std::max(s, std::int16_t{-32767}); });
  const std::int16_t* core = Core(prepared);
  std::int64_t sum = 0;
  prepared.SquaresBefore[0] = 0;
  for (int i = 0; i < kCoreLength; ++i) {
    sum += std::int32_t{core[i]} * core[i];
    prepared.SquaresBefore[i + 1] = sum;
  }
  std::fill(std::begin(prepared.Clarities), std::end(prepared.Clarities),
            PeriodicityBlock::kUnknown);
}

std::int32_t Clarity(const PeriodicityBlock& b, std::int32_t lag) {
  std::int32_t& known = b.Clarities[lag];
  if (known != PeriodicityBlock::kUnknown) return known;
  const std::int32_t pairs = kCoreLength - lag;
  const std::int16_t* core = Core(b);
  const std::int64_t r = DotProduct(core, core + lag, pairs);
  const std::int64_t m = Squares(b, 0, pairs) + Squares(b, lag, kCoreLength);
  known = ClarityOf(r, m);
  return known;
}

LagClarity ClimbToPeak(const PeriodicityBlock& b, std::int32_t start, std::int32_t reach) {
  const std::int32_t low = std::max(kShortestPeriod, start - reach);
  const std::int32_t high = std::min(kLongestLag, start + reach);
  if (low > high) return {};
  std::int32_t lag = std::clamp(start, low, high);
  std::int32_t at = Clarity(b, lag);
  std::int32_t before = lag > kShortestPeriod ? Clarity(b, lag - 1) : at;
  std::int32_t after = lag < kLongestLag ? Clarity(b, lag + 1) : at;
  // Climb while a neighbour within reach repeats better.
  while (true) {
    if (before > at && lag - 1 >= low) {
      after = at;
      at = before;
      --lag;
      before = lag > kShortestPeriod ? Clarity(b, lag - 1) : at;
    } else if (after > at && lag + 1 <= high) {
      before = at;
      at = after;
      ++lag;
      after = lag < kLongestLag ? Clarity(b, lag + 1) : at;
    } else {
      break;
    }
  }
  return {lag, PeakClarity(before, at, after)};
}

LagClarity SearchPeriod(const PeriodicityBlock& b) {
  std::int16_t coarse[kCoarseLength];
  std::int64_t squares_before[kCoarseLength + 1];
  const std::int16_t* core = Core(b);
  squares_before[0] = 0;
  for (int j = 0; j < kCoarseLength; ++j) {
    std::int32_t sum = 0;
    for (int k = 0; k < kCoarseStep; ++k) sum += core[j * kCoarseStep + k];
    coarse[j] = static_cast<std::int16_t>(sum / kCoarseStep);  // within +-32767
    squares_before[j + 1] = squares_before[j] + std::int32_t{coarse[j]} * coarse[j];
  }
  // Past the first dip below zero (the lobe around lag 0 is no period), the peaks of the
  // lags not shorter than the search's shortest period; the first that comes near the highest.
  // The 8-sample steps miss the top of a peak by up to 4 samples, which for a short period costs
  // much of its clarity, so the highest itself may be a multiple of the period.
  std::int32_t clarity[kCoarseLongest + 2] = {};
  std::int32_t highest = 0, dip = 0;
  for (int lag = 1; lag <= kCoarseLongest + 1; ++lag) {
    const int pairs = kCoarseLength - lag;
    const std::int64_t r = DotProduct(coarse, coarse + lag, pairs);
    const std::int64_t m =
        squares_before[pairs] + (squares_before[kCoarseLength] - squares_before[lag]);
    clarity[lag] = ClarityOf(r, m);
    if (dip == 0 && clarity[lag] < 0) dip = lag;
    if (dip != 0 && lag * kCoarseStep >= kShortestSearchedPeriod && lag <= kCoarseLongest)
      highest = std::max(highest, clarity[lag]);
  }
  if (dip == 0) return {};
  // The first peak that comes near the highest, and the highest.
  std::int32_t first_lag = 0, highest_lag = 0;
  for (int lag = std::max(dip + 1, kShortestSearchedPeriod / kCoarseStep); lag <= kCoarseLongest;
       ++lag) {
    const bool peak = clarity[lag] > clarity[lag - 1] && clarity[lag] >= clarity[lag + 1];
    if (!peak || clarity[lag] <= 0) continue;
    if (first_lag == 0 && clarity[lag] >= highest - (highest >> b.Thresholds.NearHighestShift))
      first_lag = lag;
    if (highest_lag == 0 && clarity[lag] == highest) highest_lag = lag;
  }
  if (first_lag == 0) return {};
  const LagClarity first =
      FundamentalPeak(b, ClimbToPeak(b, first_lag * kCoarseStep, kCoarseStep + 2));
  if (highest_lag == 0 || highest_lag == first_lag) return first;
  return ShorterFundamental(
      first, FundamentalPeak(b, ClimbToPeak(b, highest_lag * kCoarseStep, kCoarseStep + 2)),
      b.Thresholds);
}

bool RepeatsNearlyAsWell(LagClarity candidate, std::int32_t best,
                         const AssistThresholds& thresholds) {
  // Whole-sample lags meet a short period's narrow peak less well: the shorter the lag, the more
  // its clarity may fall short of the peak's.
  const std::int32_t slack = thresholds.RepetitionSlack + kClarityOne / std::max(candidate.Lag, 1);
  return kClarityOne - candidate.Clarity <= 2 * (kClarityOne - best) + slack;
}

LagClarity FundamentalPeak(const PeriodicityBlock& b, LagClarity peak) {
  if (peak.Lag == 0) return peak;
  // Candidates from the shortest: the peak's parts down to an eighth, the peak, its multiples.
  // The coarse search may land on a multiple of a period that its 8-sample steps sample too
  // sparsely (below 64 samples); longer periods it finds themselves.
  LagClarity candidates[kMostParts + 3];
  int count = 0;
  for (std::int32_t part = kMostParts; part >= 2; --part) {
    const std::int32_t lag = (peak.Lag + part / 2) / part;
    if (lag >= kShortestPeriod && (part <= 4 || lag < 2 * kShortestSearchedPeriod))
      candidates[count++] = ClimbToPeak(b, lag, 2 + lag / 50);
  }
  candidates[count++] = peak;
  for (std::int32_t times = 2; times <= 4 && times * peak.Lag <= kLongestLag; ++times)
    candidates[count++] = ClimbToPeak(b, times * peak.Lag, times + times * peak.Lag / 100);
  std::int32_t best = 0;
  for (int k = 0; k < count; ++k) best = std::max(best, candidates[k].Clarity);
  for (int k = 0; k < count; ++k) {
    if (RepeatsNearlyAsWell(candidates[k], best, b.Thresholds) &&
        !RepeatsClearlyBetter(b, best, candidates[k]))
      return OctaveBelowIfClearer(b, candidates[k]);
  }
  return OctaveBelowIfClearer(b, peak);
}

LagClarity OctaveBelowIfClearer(const PeriodicityBlock& b, LagClarity peak) {
  // Octave by octave, while the next one down repeats clearly better: a choice among the parts
  // of a period may have gone up more than one.
  while (peak.Lag != 0 && 2 * peak.Lag <= kLongestLag) {
    const LagClarity below = ClimbToPeak(b, 2 * peak.Lag, 2 + peak.Lag / 50);
    if (!RepeatsClearlyBetter(b, below.Clarity, peak)) break;
    peak = below;
  }
  return peak;
}

LagClarity ShorterFundamental(LagClarity a, LagClarity b, const AssistThresholds& thresholds) {
  if (a.Lag == 0) return b;
  if (b.Lag == 0) return a;
  if (b.Lag < a.Lag) std::swap(a, b);
  return RepeatsNearlyAsWell(a, std::max(a.Clarity, b.Clarity), thresholds) ? a : b;
}

bool SoundFillsCore(const PeriodicityBlock& b) {
  constexpr std::int32_t kPart = kCoreLength / kCoreParts;
  const std::int64_t whole = Squares(b, 0, kCoreLength);
  for (std::int32_t k = 0; k < kCoreParts; ++k) {
    if (Squares(b, k * kPart, (k + 1) * kPart) * kCoreParts * b.Thresholds.QuietPart < whole)
      return false;
  }
  return whole > 0;
}

bool LevelRisesSteeply(const PeriodicityBlock& b) {
  constexpr std::int32_t kQuarter = kCoreLength / 4;
  return Squares(b, kCoreLength - kQuarter, kCoreLength) >
         b.Thresholds.AttackRise * Squares(b, 0, kQuarter);
}

namespace {

// n(lag) over the core samples [begin, end) alone: the pairs i, i + lag both within them.
std::int32_t WindowClarity(const PeriodicityBlock& b, std::int32_t begin, std::int32_t end,
                           std::int32_t lag) {
  const std::int32_t pairs = end - begin - lag;
  if (pairs <= 0) return 0;
  const std::int16_t* core = Core(b);
  const std::int64_t r = DotProduct(core + begin, core + begin + lag, pairs);
  const std::int64_t m = Squares(b, begin, begin + pairs) + Squares(b, begin + lag, end);
  return ClarityOf(r, m);
}

// The period of the core samples [begin, end) in 256ths of a sample: the lag of highest clarity
// climbed to from `start` (no further than `reach`), moved to the vertex of the parabola through
// its clarity and its neighbours'.
std::int64_t WindowPeriod(const PeriodicityBlock& b, std::int32_t begin, std::int32_t end,
                          std::int32_t start, std::int32_t reach) {
  const std::int32_t low = std::max(kShortestPeriod, start - reach);
  const std::int32_t high = std::min(end - begin - 1, start + reach);
  std::int32_t lag = std::clamp(start, low, high);
  std::int32_t before = WindowClarity(b, begin, end, lag - 1);
  std::int32_t at = WindowClarity(b, begin, end, lag);
  std::int32_t after = WindowClarity(b, begin, end, lag + 1);
  while (true) {
    if (before > at && lag - 1 >= low) {
      after = at;
      at = before;
      --lag;
      before = WindowClarity(b, begin, end, lag - 1);
    } else if (after > at && lag + 1 <= high) {
      before = at;
      at = after;
      ++lag;
      after = WindowClarity(b, begin, end, lag + 1);
    } else {
      break;
    }
  }
  // Vertex at lag + (before - after) / (2 (before - 2 at + after)); none where the three do not
  // bend down (the climb stopped at its reach).
  const std::int64_t curvature = std::int64_t{before} - 2 * std::int64_t{at} + after;
  const std::int64_t whole = std::int64_t{lag} * 256;
  if (curvature >= 0) return whole;
  return whole + (std::int64_t{before} - after) * 128 / curvature;
}

}  // namespace

CoreHalvesClarity ClarityInHalves(const PeriodicityBlock& b, std::int32_t lag) {
  constexpr std::int32_t kHalf = kCoreLength / 2;
  return {WindowClarity(b, 0, kHalf, lag), WindowClarity(b, kHalf, kCoreLength, lag)};
}

std::int32_t GlideCents(const PeriodicityBlock& b, std::int32_t lag) {
  constexpr std::int32_t kHalf = kCoreLength / 2, kQuarter = kCoreLength / 4;
  const std::int32_t reach = 2 + lag / 8;
  const std::int64_t first = WindowPeriod(b, 0, kHalf, lag, reach);
  const std::int64_t middle = WindowPeriod(b, kQuarter, kQuarter + kHalf, lag, reach);
  const std::int64_t last = WindowPeriod(b, kHalf, kCoreLength, lag, reach);
  // 1200 log2(p / q) is 3462 (p - q) / (p + q) to within a cent up to a semitone.
  auto cents = [](std::int64_t p, std::int64_t q) {
    return p + q > 0 ? (p - q) * 3462 / (p + q) : std::int64_t{0};
  };
  const std::int64_t rise = cents(first, middle), then = cents(middle, last);
  // Through the core: both steps the same way, the glide twice the lesser.
  if ((rise > 0) != (then > 0) || rise == 0 || then == 0) return 0;
  return static_cast<std::int32_t>(2 * (rise > 0 ? std::min(rise, then) : std::max(rise, then)));
}

float InterpolatedFrequency(const PeriodicityBlock& b, std::int32_t lag, std::int32_t decimation) {
  const std::int16_t* core = Core(b);
  // Square differences over one window of pairs for all three lags, so that they compare.
  auto differences = [&](std::int32_t centre, std::int64_t d[3]) {
    const std::int32_t pairs = kCoreLength - (centre + 1);
    for (int k = 0; k < 3; ++k) {
      const std::int32_t t = centre - 1 + k;
      d[k] =
          Squares(b, 0, pairs) + Squares(b, t, t + pairs) - 2 * DotProduct(core, core + t, pairs);
    }
  };
  std::int64_t d[3];
  for (int moves = 0;; ++moves) {
    if (lag - 1 < kShortestPeriod || lag + 1 > kLongestLag) return 0.0f;
    differences(lag, d);
    if (d[1] <= d[0] && d[1] <= d[2]) break;
    if (moves == 2) return 0.0f;
    lag += d[0] < d[2] ? -1 : 1;
  }
  // Vertex at lag + (d0 - d2) / (2 (d0 - 2 d1 + d2)); the frequency 44100 * 2c / (2 lag c + b)
  // with c = d0 - 2 d1 + d2 and b = d0 - d2. Every term fits 63 bits: d < 2^44, lag < 2^11.
  const std::int64_t curvature = d[0] - 2 * d[1] + d[2];
  if (curvature <= 0) return 0.0f;
  const std::int64_t slope = d[0] - d[2];
  const std::int64_t period_times = 2 * lag * curvature + slope;
  // Quotient to a 64-bit significand, then rounded to float, as the exact readings are.
  return ExtendedToFloat(ExtendedDivide(ExtendedFromInteger(2 * curvature * kSampleRate),
                                        ExtendedFromInteger(period_times * decimation)));
}
