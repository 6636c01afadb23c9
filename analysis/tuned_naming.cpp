#include "tuned_naming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "temperaments.h"

namespace {

constexpr ExtendedFloat kLn2{0xB17217F7D1CF79ACu, -64, false};
constexpr ExtendedFloat kCentsPerOctave = ExtendedFromInteger(1200);
constexpr ExtendedFloat kOne = ExtendedFromInteger(1);

constexpr int kA = 9;  // A's C-index
constexpr std::array<std::string_view, 12> kSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<std::string_view, 12> kFlatNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};

std::int32_t FloorDivide(std::int32_t a, std::int32_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

ExtendedFloat TimesPowerOfTwo(ExtendedFloat value, std::int32_t k) {
  if (value.Significand != 0) value.Exponent += k;
  return value;
}

// The value's binary exponent: floor(log2 value), for a positive value.
std::int32_t Log2Floor(const ExtendedFloat& value) { return value.Exponent + 63; }

}  // namespace

TunedNaming::TunedNaming(const TuningSettings& settings) : settings_(settings) {
  plain_ = settings.Temper == Temperament::Equal &&
           settings.ReferenceTenths == kReferenceTenthsDefault;
  const ExtendedFloat a110 = ExtendedFromInteger(110);
  for (int s = 0; s < 12; ++s) {
    plain_targets_[s] = ExtendedToDouble(
        ExtendedMultiply(a110, ExtendedExp2(ExtendedDivide(ExtendedFromInteger(s),
                                                           ExtendedFromInteger(12)))));
  }
  if (plain_) return;

  const ScaleRatios scale = TemperamentRatios(settings);
  const std::size_t count = scale.Ratios.size();
  octave_period_ = scale.OctavePeriod;
  letters_ = count == 12 && octave_period_;
  period_ = scale.Period;
  inverse_period_ = ExtendedDivide(kOne, period_);
  const ExtendedFloat reference =
      ExtendedDivide(ExtendedFromInteger(settings.ReferenceTenths), ExtendedFromInteger(10));
  const int tonic = settings.Tonic;

  if (letters_) {
    // A4 keeps the reference; the tonic lies below it in octave 4 unless it is A# or B.
    const auto a_degree = static_cast<std::size_t>((kA - tonic + 12) % 12);
    ExtendedFloat tonic0 = ExtendedDivide(reference, scale.Ratios[a_degree]);
    tonic0 = TimesPowerOfTwo(tonic0, (tonic > kA ? 1 : 0) - 4);
    for (int note = 0; note < 12; ++note) {
      const auto degree = static_cast<std::size_t>((note - tonic + 12) % 12);
      const ExtendedFloat target =
          TimesPowerOfTwo(ExtendedMultiply(tonic0, scale.Ratios[degree]), note < tonic ? -1 : 0);
      notes_.push_back({target, ExtendedDivide(kOne, target), {}, note});
    }
  } else {
    // The tonic at its equal-tempered frequency, which starts period 4.
    ExtendedFloat tonic0 = ExtendedMultiply(
        reference, ExtendedExp2(ExtendedDivide(ExtendedFromInteger(tonic - kA),
                                               ExtendedFromInteger(12))));
    for (int k = 0; k < 4; ++k) tonic0 = ExtendedMultiply(tonic0, inverse_period_);
    if (octave_period_) {
      tonic0 = ExtendedMultiply(reference, ExtendedExp2(ExtendedDivide(
                                               ExtendedFromInteger(tonic - kA),
                                               ExtendedFromInteger(12))));
      tonic0 = TimesPowerOfTwo(tonic0, -4);
    }
    for (std::size_t degree = 0; degree < count; ++degree) {
      const ExtendedFloat target = ExtendedMultiply(tonic0, scale.Ratios[degree]);
      notes_.push_back({target, ExtendedDivide(kOne, target), {}, static_cast<int>(degree)});
    }
  }
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const ExtendedFloat next = i + 1 < notes_.size()
                                   ? notes_[i + 1].Target
                                   : ExtendedMultiply(notes_[0].Target, period_);
    notes_[i].UpperSquare = ExtendedMultiply(notes_[i].Target, next);
  }
}

TunedReading TunedNaming::Name(float frequency) const {
  return plain_ ? NamePlain(frequency) : NameTempered(frequency);
}

void TunedNaming::NameLetter(TunedReading& reading, int note, std::int32_t octave) const {
  // The written note of a transposing instrument lies the transposition above the sounding one.
  const int written = note + static_cast<int>(settings_.Transpose);
  reading.Octave = octave + written / 12;
  const auto index = static_cast<std::size_t>(written % 12);
  reading.Note.NoteName =
      settings_.Names == Accidentals::Flats ? kFlatNames[index] : kSharpNames[index];
}

TunedReading TunedNaming::NamePlain(float frequency) const {
  const std::int32_t hundredths = SemitoneHundredths(frequency);
  TunedReading reading;
  reading.Note = NoteFromHundredths(hundredths);  // the plain naming's own steps
  // The semitone number counts from A = 110 Hz as 48; from C0 it is 15 less.
  const std::int32_t semitone = (hundredths + 50) / 100;
  const std::int32_t from_a2 = semitone - 48;
  const std::int32_t octaves_from_a2 = FloorDivide(from_a2, 12);
  reading.TargetFrequency =
      std::ldexp(plain_targets_[from_a2 - octaves_from_a2 * 12], octaves_from_a2);
  const bool plain_names = settings_.Names == Accidentals::Sharps &&
                           settings_.Transpose == Transposition::Concert;
  const std::int32_t from_c0 = semitone - 15;
  const std::int32_t octave = FloorDivide(from_c0, 12);
  reading.Octave = octave;
  if (!plain_names) NameLetter(reading, from_c0 - octave * 12, octave);
  return reading;
}

TunedReading TunedNaming::NameTempered(float frequency) const {
  const ExtendedFloat f = ExtendedFromDouble(static_cast<double>(frequency));
  // The period: by the binary exponent for octaves, else from a first guess corrected exactly.
  std::int32_t period = 0;
  ExtendedFloat in_period;  // f brought into period 0
  ExtendedFloat power = kOne;  // period^period
  if (octave_period_) {
    period = Log2Floor(ExtendedMultiply(f, notes_[0].InverseTarget));
    in_period = TimesPowerOfTwo(f, -period);
    if (ExtendedLess(in_period, notes_[0].Target)) {
      --period;
      in_period = TimesPowerOfTwo(f, -period);
    }
    power = TimesPowerOfTwo(kOne, period);
  } else {
    const double guess = std::floor(
        std::log(ExtendedToDouble(ExtendedMultiply(f, notes_[0].InverseTarget))) /
        std::log(ExtendedToDouble(period_)));
    period = static_cast<std::int32_t>(std::clamp(guess, -64.0, 64.0));
    for (std::int32_t k = 0; k < std::abs(period); ++k) {
      power = ExtendedMultiply(power, period < 0 ? inverse_period_ : period_);
    }
    in_period = ExtendedDivide(f, power);
    while (ExtendedLess(in_period, notes_[0].Target)) {
      --period;
      power = ExtendedMultiply(power, inverse_period_);
      in_period = ExtendedDivide(f, power);
    }
    while (!ExtendedLess(in_period, ExtendedMultiply(notes_[0].Target, period_))) {
      ++period;
      power = ExtendedMultiply(power, period_);
      in_period = ExtendedDivide(f, power);
    }
  }
  // The nearest note: the first whose product with the next lies above f squared.
  const ExtendedFloat square = ExtendedMultiply(in_period, in_period);
  const auto above = std::find_if(notes_.begin(), notes_.end(), [&square](const Note& note) {
    return ExtendedLess(square, note.UpperSquare);
  });
  std::size_t index = static_cast<std::size_t>(above - notes_.begin());
  if (index == notes_.size()) {  // nearer the next period's first note
    index = 0;
    ++period;
    power = octave_period_ ? TimesPowerOfTwo(kOne, period) : ExtendedMultiply(power, period_);
  }
  const Note& note = notes_[index];

  // The cents from that target, by the plain naming's steps: the ratio rounded to 64 bits then
  // to double, its log (exact at octaves), the quotient by ln 2 and the product each to 64 bits.
  const ExtendedFloat inverse =
      octave_period_ ? TimesPowerOfTwo(note.InverseTarget, -period)
                     : ExtendedDivide(kOne, ExtendedMultiply(note.Target, power));
  const double log_ratio = RatioLog(ExtendedToDouble(ExtendedMultiply(f, inverse)));
  const ExtendedFloat cents =
      ExtendedMultiply(ExtendedDivide(ExtendedFromDouble(log_ratio), kLn2), kCentsPerOctave);

  TunedReading reading;
  reading.Note.Cents = static_cast<std::int32_t>(ExtendedFloor(cents));
  reading.Note.CentsText = FormatCents(reading.Note.Cents);
  reading.TargetFrequency = ExtendedToDouble(ExtendedMultiply(note.Target, power));
  if (letters_) {
    NameLetter(reading, note.Name, period);
  } else {
    reading.Degree = true;
    reading.Note.NoteName = std::to_string(note.Name + 1);
    reading.Octave = period;
  }
  return reading;
}
