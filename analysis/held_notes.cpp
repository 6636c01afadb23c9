#include "held_notes.h"

#include <algorithm>
#include <cmath>

#include "note_naming.h"
#include "tuned_naming.h"

namespace {

// NameNote counts semitones from the A four octaves below 110 Hz (A at 6.875 Hz is 0); MIDI
// numbers count from the C below it.
constexpr std::int32_t kMidiOfSemitoneZero = -3;
constexpr double kCentsPerOctave = 1200;
constexpr double kNamingReference = 110.0;  // Hz of semitone 48
constexpr std::int32_t kReferenceSemitone = 48;
constexpr std::int32_t kMidiA4 = 69;
constexpr double kA4 = 440.0;

// Rounds down, also below zero.
std::int32_t FloorDiv(std::int32_t value, std::int32_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// A note from its first reading on: the cents of its readings, and where its last reading was.
struct OpenNote {
  std::int64_t FirstBlock = 0;
  std::int64_t LastReadBlock = 0;
  const PitchReading* First = nullptr;
  std::vector<double> Cents;
};

bool SameNote(const PitchReading& a, const PitchReading& b) {
  return a.Octave == b.Octave && a.Name == b.Name;
}

void CloseNote(OpenNote& open, std::vector<HeldNote>& notes) {
  if (static_cast<std::int64_t>(open.Cents.size()) >= kMinNoteReadings) {
    HeldNote note;
    note.FirstBlock = open.FirstBlock;
    note.Blocks = open.LastReadBlock - open.FirstBlock + 1;
    note.ReadBlocks = static_cast<std::int64_t>(open.Cents.size());
    note.Name = open.First->Name;
    note.Octave = open.First->Octave;
    note.Note = open.First->Note;
    note.MedianCents = NearestRankPercentile(open.Cents, 50);
    note.LowCents = NearestRankPercentile(open.Cents, 10);
    note.HighCents = NearestRankPercentile(open.Cents, 90);
    notes.push_back(note);
  }
  open.Cents.clear();
}

}  // namespace

PitchReading ReadPitch(float frequency, bool assisted) {
  // The note as the tuner names it (its rounding decides the boundaries); the fraction of the
  // cents from the plain logarithm, kept inside the range that note covers.
  const std::int32_t semitone = (SemitoneHundredths(frequency) + 50) / 100;
  const double exact = kCentsPerOctave * std::log2(static_cast<double>(frequency) / kNamingReference) +
                       100.0 * (kReferenceSemitone - semitone);
  PitchReading reading;
  reading.Read = true;
  reading.Assisted = assisted;
  reading.Frequency = frequency;
  reading.Note = semitone + kMidiOfSemitoneZero;
  reading.Name = NoteNameOf(reading.Note);
  reading.Octave = OctaveOf(reading.Note);
  reading.Cents = std::clamp(exact, -50.0, std::nextafter(50.0, 0.0));
  return reading;
}

PitchReading ReadPitch(float frequency, const TunedNaming& naming, bool assisted) {
  if (naming.Settings().IsDefault()) return ReadPitch(frequency, assisted);
  const TunedReading tuned = naming.Name(frequency);
  PitchReading reading;
  reading.Read = true;
  reading.Assisted = assisted;
  reading.Frequency = frequency;
  reading.Name = tuned.Note.NoteName;
  reading.Octave = tuned.Octave;
  reading.Note = static_cast<std::int32_t>(
      std::lround(kMidiA4 + 12 * std::log2(tuned.TargetFrequency / kA4)));
  reading.Cents = kCentsPerOctave * std::log2(static_cast<double>(frequency) / tuned.TargetFrequency);
  return reading;
}

std::string NoteNameOf(std::int32_t note) {
  const std::int32_t index = note - kMidiOfSemitoneZero;
  return NoteNames[index - FloorDiv(index, kNoteCount) * kNoteCount];
}

std::int32_t OctaveOf(std::int32_t note) { return FloorDiv(note, kNoteCount) - 1; }

std::string NoteLabel(std::int32_t note) { return NoteLabel(NoteNameOf(note), OctaveOf(note)); }

std::string NoteLabel(const std::string& name, std::int32_t octave) {
  const bool degree = !name.empty() && name.front() >= '0' && name.front() <= '9';
  return name + (degree ? ":" : "") + std::to_string(octave);
}

std::vector<HeldNote> SegmentNotes(const std::vector<PitchReading>& readings) {
  std::vector<HeldNote> notes;
  OpenNote open;
  bool is_open = false;
  std::int64_t unread_run = 0;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const PitchReading& reading = readings[i];
    const auto block = static_cast<std::int64_t>(i);
    if (!reading.Read) {
      if (is_open && ++unread_run > kMaxBridgedBlocks) {
        CloseNote(open, notes);
        is_open = false;
      }
      continue;
    }
    if (is_open && !SameNote(reading, *open.First)) {
      CloseNote(open, notes);
      is_open = false;
    }
    if (!is_open) {
      open.FirstBlock = block;
      open.First = &reading;
      is_open = true;
    }
    open.LastReadBlock = block;
    open.Cents.push_back(reading.Cents);
    unread_run = 0;
  }
  if (is_open) CloseNote(open, notes);
  return notes;
}

double NearestRankPercentile(std::vector<double>& values, int percent) {
  if (values.empty()) return 0;
  // The smallest rank that has `percent` per cent of the values at or below it, from 1.
  const std::size_t count = values.size();
  std::size_t rank = (count * static_cast<std::size_t>(percent) + 99) / 100;
  rank = std::clamp<std::size_t>(rank, 1, count);
  auto nth = values.begin() + static_cast<std::ptrdiff_t>(rank - 1);
  std::nth_element(values.begin(), nth, values.end());
  return *nth;
}
