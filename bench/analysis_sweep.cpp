// The full comparison with the x87 extended path that the tests sample: the frequency of every
// Periods x span pair a block can produce, and for every float from 16 Hz to 22050 Hz the ratio,
// the log and the semitone hundredths; and, away from exact octaves, that neither neighbour of
// the log changes the hundredths (so a libm one ulp off elsewhere cannot change a reading).
// Prints the counts and the time taken; exits non-zero on any difference.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "block_analysis.h"
#include "note_naming.h"
#include "x87_reference.h"

int main() {
#if !SONIMET_HAVE_X87_REFERENCE
  std::fprintf(stderr,
               "analysis_sweep: needs x86-64 and its x87 long double, without -ffast-math\n");
  return 2;
#else
  const auto start = std::chrono::steady_clock::now();
  long pairs = 0, frequency_differences = 0;
  for (std::int32_t periods = 1; periods <= 1791; ++periods) {
    for (std::int32_t span = 2 * periods; span <= 3582; ++span) {
      ++pairs;
      if (std::bit_cast<std::uint32_t>(PeriodFrequency(periods, span)) !=
          std::bit_cast<std::uint32_t>(x87::Frequency(periods, span))) {
        if (frequency_differences++ < 10)
          std::printf("frequency differs: %d / %d\n", periods, span);
      }
    }
  }
  const auto after_pairs = std::chrono::steady_clock::now();

  long floats = 0, octaves = 0, ratio_differences = 0, log_differences = 0, note_differences = 0,
       sensitive = 0;
  const auto last = std::bit_cast<std::uint32_t>(22050.0f);
  for (auto bits = std::bit_cast<std::uint32_t>(16.0f); bits <= last; ++bits) {
    const float hz = std::bit_cast<float>(bits);
    ++floats;
    const double ratio = FrequencyRatio(hz);
    if (ratio != x87::FrequencyRatio(hz)) ++ratio_differences;
    const double log_ratio = RatioLog(ratio);
    if (log_ratio != x87::RatioLog(ratio)) ++log_differences;
    const std::int32_t h = SemitoneHundredthsFromLog(log_ratio);
    if (h != x87::SemitoneHundredths(hz)) {
      if (note_differences++ < 10) std::printf("note differs: %.9g Hz\n", static_cast<double>(hz));
    }
    int exponent = 0;
    if (std::frexp(ratio, &exponent) == 0.5) {
      ++octaves;
      continue;
    }
    if (SemitoneHundredthsFromLog(std::nextafter(log_ratio, -1e9)) !=
        SemitoneHundredthsFromLog(std::nextafter(log_ratio, 1e9))) {
      if (sensitive++ < 10)
        std::printf("last bit of the log decides: %.9g Hz\n", static_cast<double>(hz));
    }
  }
  const auto end = std::chrono::steady_clock::now();
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };

  std::printf("pairs %ld, frequency differences %ld (%.1f s)\n", pairs, frequency_differences,
              seconds(after_pairs - start));
  std::printf(
      "floats %ld (%ld exact octaves), ratio differences %ld, log differences %ld, "
      "note differences %ld, notes decided by the log's last bit %ld (%.1f s)\n",
      floats, octaves, ratio_differences, log_differences, note_differences, sensitive,
      seconds(end - after_pairs));
  return frequency_differences + ratio_differences + note_differences + sensitive == 0 ? 0 : 1;
#endif
}
