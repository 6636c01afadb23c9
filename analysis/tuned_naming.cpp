#include "tuned_naming.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "temperaments.h"

namespace {

// 1200 / ln 2, the nearest value with a 64-bit significand.
constexpr ExtendedFloat kCentsPerLn{0xD8677D5477EC0E1Cu, -53, false};
constexpr std::size_t kMostPeriods = 4096;
constexpr ExtendedFloat kOne = ExtendedFromInteger(1);

constexpr int kA = 9;  // A's C-index
std::int32_t FloorDivide(std::int32_t a, std::int32_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

ExtendedFloat TimesPowerOfTwo(ExtendedFloat value, std::int32_t k) {
  if (value.Significand != 0) value.Exponent += k;
  return value;
}

// 2^k for a double's normal exponents, exact.
double PowerOfTwo(std::int32_t k) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52);
}

// The value's binary exponent: floor(log2 value), for a positive value.
std::int32_t Log2Floor(const ExtendedFloat& value) { return value.Exponent + 63; }

}  // namespace

TunedNaming::TunedNaming(const TuningSettings& settings) : settings_(settings) {
  plain_ = settings.Temper == Temperament::Equal &&
           settings.ReferenceTenths == kReferenceTenthsDefault;
  plain_names_ = settings.Names == Accidentals::Sharps &&
                 settings.Transpose == Transposition::Concert;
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
      notes_.push_back({target, ExtendedDivide(kOne, target), {}, ExtendedToDouble(target), note});
    }
  } else {
    // The tonic at its equal-tempered frequency, which starts period 4; brought down to period 0.
    ExtendedFloat tonic0 = ExtendedMultiply(
        reference, ExtendedExp2(ExtendedDivide(ExtendedFromInteger(tonic - kA),
                                               ExtendedFromInteger(12))));
    if (octave_period_) {
      tonic0 = TimesPowerOfTwo(tonic0, -4);
    } else {
      for (int k = 0; k < 4; ++k) tonic0 = ExtendedMultiply(tonic0, inverse_period_);
    }
    for (std::size_t degree = 0; degree < count; ++degree) {
      const ExtendedFloat target = ExtendedMultiply(tonic0, scale.Ratios[degree]);
      notes_.push_back({target, ExtendedDivide(kOne, target), {}, ExtendedToDouble(target),
                        static_cast<int>(degree)});
    }
  }
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const ExtendedFloat next = i + 1 < notes_.size()
                                   ? notes_[i + 1].Target
                                   : ExtendedMultiply(notes_[0].Target, period_);
    notes_[i].UpperSquare = ExtendedMultiply(notes_[i].Target, next);
  }
  if (!octave_period_) {
    // The periods from below 1 Hz to above 32 kHz, at most kMostPeriods of them.
    PeriodPower power{notes_[0].Target, kOne, 1.0};
    const ExtendedFloat low = kOne, high = ExtendedFromInteger(32768);
    while (!ExtendedLess(power.Start, low)) {
      --first_power_;
      power = {ExtendedMultiply(power.Start, inverse_period_),
               ExtendedMultiply(power.Inverse, period_), power.Power / ExtendedToDouble(period_)};
    }
    powers_.push_back(power);
    while (ExtendedLess(powers_.back().Start, high) && powers_.size() < kMostPeriods) {
      const PeriodPower& last = powers_.back();
      powers_.push_back({ExtendedMultiply(last.Start, period_),
                         ExtendedMultiply(last.Inverse, inverse_period_),
                         last.Power * ExtendedToDouble(period_)});
    }
  }
}

TunedReading TunedNaming::Name(float frequency) const {
  return plain_ ? NamePlain(frequency) : NameTempered(frequency);
}

void TunedNaming::NameLetter(TunedReading& reading, int note, std::int32_t octave) const {
  // The written note of a transposing instrument lies the transposition above the sounding one.
  const int written = note + static_cast<int>(settings_.Transpose);
  reading.Octave = octave + written / 12;
  reading.Note.NoteName = NoteKey(written % 12, settings_.Names);
}

TunedReading TunedNaming::NamePlain(float frequency) const {
  const std::int32_t hundredths = SemitoneHundredths(frequency);
  TunedReading reading;
  reading.Note = NoteFromHundredths(hundredths);  // the plain naming's own steps
  // The semitone number counts from A = 110 Hz as 48, and from C0 15 less; it is at least 15
  // from 16 Hz up.
  const std::int32_t semitone = (hundredths + 50) / 100;
  const std::int32_t from_a2 = semitone - 48;
  const std::int32_t octaves_from_a2 = FloorDivide(from_a2, 12);
  reading.TargetFrequency =
      plain_targets_[from_a2 - octaves_from_a2 * 12] * PowerOfTwo(octaves_from_a2);
  const std::int32_t from_c0 = semitone - 15;
  reading.Octave = FloorDivide(from_c0, 12);
  if (!plain_names_) NameLetter(reading, from_c0 - reading.Octave * 12, reading.Octave);
  return reading;
}

TunedNaming::PeriodPower TunedNaming::PowerOf(std::int32_t k) const {
  const auto last = first_power_ + static_cast<std::int32_t>(powers_.size()) - 1;
  const std::int32_t from = std::clamp(k, first_power_, last);
  PeriodPower power = powers_[static_cast<std::size_t>(from - first_power_)];
  for (std::int32_t step = from; step != k; step += k > from ? 1 : -1) {  // beyond the table
    const bool up = k > from;
    power.Start = ExtendedMultiply(power.Start, up ? period_ : inverse_period_);
    power.Inverse = ExtendedMultiply(power.Inverse, up ? inverse_period_ : period_);
    power.Power *= ExtendedToDouble(up ? period_ : inverse_period_);
  }
  return power;
}

std::int32_t TunedNaming::PeriodOf(const ExtendedFloat& frequency) const {
  // The last period that starts at or below the frequency.
  const auto above = std::upper_bound(
      powers_.begin(), powers_.end(), frequency,
      [](const ExtendedFloat& f, const PeriodPower& power) { return ExtendedLess(f, power.Start); });
  std::int32_t k = first_power_ + static_cast<std::int32_t>(above - powers_.begin()) - 1;
  if (above == powers_.begin() || above == powers_.end()) {
    while (ExtendedLess(frequency, PowerOf(k).Start)) --k;
    while (!ExtendedLess(frequency, PowerOf(k + 1).Start)) ++k;
  }
  return k;
}

TunedReading TunedNaming::NameTempered(float frequency) const {
  const ExtendedFloat f = ExtendedFromDouble(static_cast<double>(frequency));
  // The period, f brought into it, and the way back: by the binary exponent for octaves.
  std::int32_t period = 0;
  ExtendedFloat inverse_power;
  if (octave_period_) {
    period = Log2Floor(f) - Log2Floor(notes_[0].Target);
    if (f.Significand < notes_[0].Target.Significand) --period;
    inverse_power = TimesPowerOfTwo(kOne, -period);
  } else {
    period = PeriodOf(f);
    inverse_power = PowerOf(period).Inverse;
  }
  const ExtendedFloat in_period = octave_period_ ? TimesPowerOfTwo(f, -period)
                                                 : ExtendedMultiply(f, inverse_power);
  // The nearest note: the first whose product with the next lies above f squared.
  const ExtendedFloat square = ExtendedMultiply(in_period, in_period);
  const auto above = std::find_if(notes_.begin(), notes_.end(), [&square](const Note& note) {
    return ExtendedLess(square, note.UpperSquare);
  });
  std::size_t index = static_cast<std::size_t>(above - notes_.begin());
  if (index == notes_.size()) {  // nearer the next period's first note
    index = 0;
    ++period;
    inverse_power = octave_period_ ? TimesPowerOfTwo(kOne, -period) : PowerOf(period).Inverse;
  }
  const Note& note = notes_[index];

  // The cents from that target, by the plain naming's steps: the ratio rounded to 64 bits then
  // to double, its log (exact at octaves), then times 1200 / ln 2 rounded to 64 bits.
  const ExtendedFloat inverse = octave_period_ ? TimesPowerOfTwo(note.InverseTarget, -period)
                                               : ExtendedMultiply(note.InverseTarget, inverse_power);
  const double log_ratio = RatioLog(ExtendedToDouble(ExtendedMultiply(f, inverse)));
  const ExtendedFloat cents = ExtendedMultiply(ExtendedFromDouble(log_ratio), kCentsPerLn);

  TunedReading reading;
  reading.Note.Cents = static_cast<std::int32_t>(ExtendedFloor(cents));
  reading.Note.CentsText = FormatCents(reading.Note.Cents);
  reading.TargetFrequency = octave_period_ ? std::ldexp(note.TargetHz, period)
                                           : note.TargetHz * PowerOf(period).Power;
  if (letters_) {
    NameLetter(reading, note.Name, period);
  } else {
    reading.Degree = true;
    reading.Note.NoteName = std::to_string(note.Name + 1);
    reading.Octave = period;
  }
  return reading;
}
