#include "tuned_naming.h"

TunedNaming::TunedNaming(const TuningSettings& settings) : settings_(settings) {}

TunedReading TunedNaming::Name(float frequency) const {
  TunedReading reading;
  reading.Note = NameNote(frequency);
  return reading;
}
