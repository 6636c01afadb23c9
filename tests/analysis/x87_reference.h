// The readings as the x87 extended format gave them before the arithmetic moved to integers: a
// long double quotient rounded to float, and long double note naming. Only meaningful where long
// double is the x87 format and the compiler keeps its roundings (no -ffast-math).
#pragma once

#if defined(__x86_64__) && !defined(__FAST_MATH__) && !defined(SONIMET_NO_X87_REFERENCE)
#define SONIMET_HAVE_X87_REFERENCE 1

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

static_assert(std::numeric_limits<long double>::digits == 64);

namespace x87 {

inline float Frequency(std::int32_t periods, std::int32_t span) {
  const std::int32_t cycles = periods * 44100;
  return static_cast<float>(static_cast<long double>(cycles) / static_cast<long double>(span));
}

inline double FrequencyRatio(float frequency) {
  return static_cast<double>(static_cast<long double>(frequency) * (1.0L / 110.0L));
}

inline double RatioLog(double ratio) {
  return static_cast<double>(std::log(static_cast<long double>(ratio)));
}

inline std::int32_t SemitoneHundredths(float frequency) {
  const double log_ratio = RatioLog(FrequencyRatio(frequency));
  const long double octaves =
      static_cast<long double>(log_ratio) / std::numbers::ln2_v<long double>;
  const long double semitone = octaves * 12.0L + 48;
  const long double hundredths = semitone * 100.0L;
  return static_cast<std::int32_t>(hundredths);
}

}  // namespace x87

#endif
