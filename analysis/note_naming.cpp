#include "note_naming.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

static_assert(std::numeric_limits<long double>::digits == 64,
              "note naming needs a 64-bit significand (x87 extended long double)");

const char NoteNames[kNoteCount][3] = {"A", "A#", "B", "C", "C#", "D",
                                       "D#", "E", "F", "F#", "G", "G#"};

namespace {

constexpr long double kInverseOf110 = 1.0L / 110.0L;  // held to a 64-bit significand
constexpr long double kLn2 = std::numbers::ln2_v<long double>;
constexpr int kSemitonesOfA110 = 48;

// " %i%%", then a plus in place of the blank for positive cents.
std::string CentsText(std::int32_t cents) {
  char text[16] = {' '};
  char* end = std::to_chars(text + 1, text + sizeof text - 1, cents).ptr;
  *end++ = '%';
  if (cents > 0) text[0] = '+';
  return std::string(text, end);
}

}  // namespace

std::int32_t SemitoneHundredths(float frequency) {
  // Ratio: extended product, then rounded to double.
  const double ratio = static_cast<double>(static_cast<long double>(frequency) * kInverseOf110);
  // The log is rounded to double while ln 2 keeps 64 bits: exact octaves above 110 Hz land one
  // hundredth short of the whole semitone.
  const double log_ratio = static_cast<double>(std::log(static_cast<long double>(ratio)));
  const long double octaves = static_cast<long double>(log_ratio) / kLn2;
  const long double semitone = octaves * 12.0L + kSemitonesOfA110;
  const long double hundredths = semitone * 100.0L;
  return static_cast<std::int32_t>(hundredths);  // truncates: positive above 6.875 Hz
}

NoteReading NameNote(float frequency) {
  const std::int32_t h = SemitoneHundredths(frequency) + 50;  // +50: nearest note, not the one below
  NoteReading reading;
  reading.NoteName = NoteNames[(h / 100) % kNoteCount];
  reading.Cents = h % 100 - 50;
  reading.CentsText = CentsText(reading.Cents);
  return reading;
}
