// Nearest note of the equal-tempered scale (anchored at A = 110 Hz, sharps only, no octave) and the
// deviation from it in cents. Each step keeps the precision it was designed with: the last cent at
// exact octaves depends on it.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kNoteCount = 12;
extern const char NoteNames[kNoteCount][3];

struct NoteReading {
  std::string NoteName;   // one of NoteNames
  std::int32_t Cents = 0; // -50..+49
  std::string CentsText;  // " 0%", "+12%", " -7%"
};

// frequency: at least 16 Hz (callers pass only stable readings).
NoteReading NameNote(float frequency);

// NameNote's last steps, from SemitoneHundredths.
NoteReading NoteFromHundredths(std::int32_t hundredths);

// The cents as the readout shows them: " 0%", "+12%", " -7%".
std::string FormatCents(std::int32_t cents);

// The semitone number scaled by 100 and truncated (A = 110 Hz is 4800), before the half-note offset.
std::int32_t SemitoneHundredths(float frequency);

// Its steps, exposed for tests and tools: the ratio to 110 Hz, its natural log, and the
// hundredths that log gives.
double FrequencyRatio(float frequency);
double RatioLog(double ratio);
std::int32_t SemitoneHundredthsFromLog(double log_ratio);
