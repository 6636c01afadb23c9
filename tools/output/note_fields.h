// The note of a reading as the output writes it, under the tuning options.
#pragma once

#include <string>

#include "tuned_naming.h"

struct OutputNaming {
  TunedNaming Naming;
  bool Asked = false;  // a tuning option was given: JSON adds "TargetFrequency"
};

// No tuning option: the plain naming, output as it always was.
const OutputNaming& PlainOutputNaming();

// The name with its octave when --octave asks for it: "A#4", "Bb4"; a scale degree as "3:4".
std::string NoteWithOctave(const TunedReading& reading, const TuningSettings& settings);
