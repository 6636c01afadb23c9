#include "string_match.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "extended_float.h"
#include "temperaments.h"

namespace {

constexpr double kCentsPerOctave = 1200;
constexpr double kCentsPerSemitone = 100;

double CentsFrom(float frequency, double target) {
  return kCentsPerOctave * std::log2(static_cast<double>(frequency) / target);
}

// Whether f lies at or above the middle in cents between targets low and high: f^2 >= low high,
// the float's square exact and the product rounded once, so the middle itself goes up.
bool AtOrAboveMiddle(float frequency, double low, double high) {
  const ExtendedFloat f = ExtendedFromDouble(static_cast<double>(frequency));
  const ExtendedFloat square = ExtendedMultiply(f, f);
  const ExtendedFloat product = ExtendedMultiply(ExtendedFromDouble(low), ExtendedFromDouble(high));
  return !ExtendedLess(square, product);
}

}  // namespace

StringReading NearestString(const std::vector<InstrumentString>& strings, float frequency) {
  // The strings need not rise (a banjo's drone string is its highest): each candidate is weighed
  // against the best so far, the lower target of the two taking the middle's lower side.
  std::size_t best = 0;
  for (std::size_t i = 1; i < strings.size(); ++i) {
    const double candidate = strings[i].TargetHz, current = strings[best].TargetHz;
    if (candidate == current) continue;
    const bool candidate_higher = candidate > current;
    const bool above = AtOrAboveMiddle(frequency, candidate_higher ? current : candidate,
                                       candidate_higher ? candidate : current);
    if (above == candidate_higher) best = i;
  }
  return {best, CentsFrom(frequency, strings[best].TargetHz), false};
}

StringReading HeldString(const std::vector<InstrumentString>& strings, std::size_t held,
                         float frequency) {
  return {held, CentsFrom(frequency, strings[held].TargetHz), true};
}

StringReading MatchString(const std::vector<InstrumentString>& strings,
                          std::optional<std::size_t> held, float frequency) {
  return held ? HeldString(strings, *held, frequency) : NearestString(strings, frequency);
}

std::string FarOutGuide(const std::string& name, double cents) {
  const long semitones = std::max(1L, std::lround(std::fabs(cents) / kCentsPerSemitone));
  const bool flat = cents < 0;
  return name + ": " + std::to_string(semitones) + (semitones == 1 ? " semitone " : " semitones ") +
         (flat ? "flat, tune up" : "sharp, tune down");
}

std::string StringCentsText(double cents) {
  // Rounded to tenths first, so that -0.04 reads "0.0", not "-0.0"; to_chars keeps the decimal
  // point whatever locale the window runs in.
  const double tenths = std::round(cents * 10);
  if (tenths == 0) return "0.0";
  char text[32] = {tenths > 0 ? '+' : '-'};
  const std::to_chars_result end = std::to_chars(text + 1, text + sizeof text,
                                                 std::fabs(tenths) / 10,
                                                 std::chars_format::fixed, 1);
  return std::string(text, end.ptr);
}
