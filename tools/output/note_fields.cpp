#include "note_fields.h"

const OutputNaming& PlainOutputNaming() {
  static const OutputNaming plain;
  return plain;
}

std::string NoteWithOctave(const TunedReading& reading, const TuningSettings& settings) {
  if (!settings.ShowOctave) return reading.Note.NoteName;
  std::string text = reading.Note.NoteName;
  if (reading.Degree) text += ':';
  text += std::to_string(reading.Octave);
  return text;
}
