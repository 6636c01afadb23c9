// The note of a reading as the output writes it, under the tuning options, and the string it
// belongs to under --instrument.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analyse_options.h"
#include "instruments.h"
#include "string_match.h"
#include "tuned_naming.h"

struct OutputNaming {
  TunedNaming Naming;
  bool Asked = false;  // a tuning option was given: JSON adds "TargetFrequency"
  std::vector<InstrumentString> Strings;  // --instrument's strings with their targets; or none
  std::optional<std::size_t> Held;        // --string

  // The string a steady frequency belongs to; nothing without --instrument.
  std::optional<StringReading> StringOf(float frequency) const;
};

// No tuning option: the plain naming, output as it always was.
const OutputNaming& PlainOutputNaming();

// The naming the options ask for.
OutputNaming OutputNamingFor(const AnalyseOptions& options);

// The name with its octave when --octave asks for it: "A#4", "Bb4"; a scale degree as "3:4".
std::string NoteWithOctave(const TunedReading& reading, const TuningSettings& settings);

// "E2 -3.4": the string's name and its cents, as the table and the summary write them.
std::string StringWithCents(const OutputNaming& naming, const StringReading& reading);
