/*
 * Works out how a frequency is named and which string it belongs to, once per set of options.
 */
#include "note_fields.h"

std::optional<StringReading> OutputNaming::StringOf(float frequency) const {
  if (Strings.empty()) return std::nullopt;
  return MatchString(Strings, Held, frequency);
}

const OutputNaming& PlainOutputNaming() {
  // Built on first use and kept until the program ends, so the returned reference can be held.
  static const OutputNaming plain;
  return plain;
}

OutputNaming OutputNamingFor(const AnalyseOptions& options) {
  OutputNaming naming{TunedNaming(options.Tuning), options.TuningGiven, {}, options.HeldString};
  if (options.Strings) naming.Strings = StringTargets(*options.Strings, options.Tuning);
  return naming;
}

std::string NoteWithOctave(const TunedReading& reading, const TuningSettings& settings) {
  if (!settings.ShowOctave) return reading.Note.NoteName;
  std::string text = reading.Note.NoteName;
  // Without the colon, degree 3 in octave 4 would read as 34.
  if (reading.Degree) text += ':';
  text += std::to_string(reading.Octave);
  return text;
}

std::string StringWithCents(const OutputNaming& naming, const StringReading& reading) {
  // Index counts into naming.Strings, so the reading must come from this same naming.
  return naming.Strings[reading.Index].Name + " " + StringCentsText(reading.Cents);
}
