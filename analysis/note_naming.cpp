#include "note_naming.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "extended_float.h"

const char NoteNames[kNoteCount][3] = {"A", "A#", "B", "C", "C#", "D",
                                       "D#", "E", "F", "F#", "G", "G#"};

namespace {

// 1/110, the nearest value with a 64-bit significand.
constexpr ExtendedFloat kInverseOf110{0x94F2094F2094F209u, -70, false};
// ln 2 * 2^112, truncated: 0xb17217f7d1cf'79abc9e3b39803f2 (the next bits are f6af40f3...).
constexpr std::uint64_t kLn2WideHigh = 0xB17217F7D1CFu;
constexpr std::uint64_t kLn2WideLow = 0x79ABC9E3B39803F2u;

constexpr ExtendedFloat kTwelve = ExtendedFromInteger(12);
constexpr ExtendedFloat kSemitonesOfA110 = ExtendedFromInteger(48);
constexpr ExtendedFloat kHundred = ExtendedFromInteger(100);

// k * ln 2 rounded once to double, from the 112-bit ln 2 (|k| < 1024 for any double, so the
// product fits 128 bits).
double OctavesLog(std::int32_t k) {
  if (k == 0) return 0.0;
  const auto n = static_cast<std::uint64_t>(k < 0 ? -k : k);
  // n * (high * 2^64 + low), n < 2^10: the low product's upper word carries into the high one.
  const std::uint64_t low_hi =
      ((kLn2WideLow >> 32) * n + (((kLn2WideLow & 0xFFFFFFFFu) * n) >> 32)) >> 32;
  std::uint64_t hi = kLn2WideHigh * n + low_hi;
  const std::uint64_t lo = kLn2WideLow * n;
  const int shift = std::countl_zero(hi);
  hi = (hi << shift) | (shift == 0 ? 0 : lo >> (64 - shift));
  // The bits below the 64 kept here are never all zero (ln 2 is irrational): the set last bit
  // stands for them, so rounding to double sees no false tie and rounds once.
  return ExtendedToDouble({hi | 1, 64 - shift - 112, k < 0});
}

}  // namespace

// " %i%%", then a plus in place of the blank for positive cents.
std::string FormatCents(std::int32_t cents) {
  char text[16] = {' '};
  char* end = std::to_chars(text + 1, text + sizeof text - 1, cents).ptr;
  *end++ = '%';
  if (cents > 0) text[0] = '+';
  return std::string(text, end);
}

double FrequencyRatio(float frequency) {
  // The product is rounded to a 64-bit significand, then to double.
  return ExtendedToDouble(
      ExtendedMultiply(ExtendedFromDouble(static_cast<double>(frequency)), kInverseOf110));
}

double RatioLog(double ratio) {
  // Away from exact octaves both doubles around ln r give the same hundredths at every float
  // from 16 Hz to 22050 Hz (bench/analysis_sweep.sh), so a libm log within one ulp cannot change
  // a reading; at exact octaves the last bit decides the cent: k ln 2, rounded once from 112 bits.
  const auto bits = std::bit_cast<std::uint64_t>(ratio);
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  if ((bits & ((std::uint64_t{1} << 52) - 1)) == 0 && biased != 0 && biased != 0x7FF &&
      (bits >> 63) == 0) {
    return OctavesLog(biased - 1023);
  }
  return std::log(ratio);
}

std::int32_t SemitoneHundredthsFromLog(double log_ratio) {
  // L keeps double precision while ln 2 keeps 64 bits: exact octaves above 110 Hz land one
  // hundredth short of the whole semitone. Quotient, product and sum each round to 64 bits.
  const ExtendedFloat octaves = ExtendedDivide(ExtendedFromDouble(log_ratio), kExtendedLn2);
  const ExtendedFloat semitone = ExtendedAdd(ExtendedMultiply(octaves, kTwelve), kSemitonesOfA110);
  const ExtendedFloat hundredths = ExtendedMultiply(semitone, kHundred);
  return static_cast<std::int32_t>(ExtendedTruncate(hundredths));  // positive above 6.875 Hz
}

std::int32_t SemitoneHundredths(float frequency) {
  return SemitoneHundredthsFromLog(RatioLog(FrequencyRatio(frequency)));
}

NoteReading NameNote(float frequency) { return NoteFromHundredths(SemitoneHundredths(frequency)); }

NoteReading NoteFromHundredths(std::int32_t hundredths) {
  const std::int32_t h = hundredths + 50;  // +50: nearest note, not the one below
  NoteReading reading;
  reading.NoteName = NoteNames[(h / 100) % kNoteCount];
  reading.Cents = h % 100 - 50;
  reading.CentsText = FormatCents(reading.Cents);
  return reading;
}
