// Held notes in a run of block readings, for following intonation over time. A note starts at a
// steady reading and goes on while the readings name the same note (octave included); it ends
// when another note is read or when more than a short run of blocks goes unread. Notes held for
// fewer than three readings are passing sounds, not notes, and are left out. Each note keeps the
// median of its cents and the spread of the middle 80 % of them (10th to 90th percentile), both
// by nearest rank, so that every figure is a cents value some block gave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Unread blocks a held note bridges: a blip of one or two unsteady blocks (a bow change, a
// breath of noise) does not cut it in two; three in a row (about 0.28 s) end it.
inline constexpr std::int64_t kMaxBridgedBlocks = 2;
inline constexpr std::int64_t kMinNoteReadings = 3;

// One block as the segmentation sees it; all but Read only when Read.
struct PitchReading {
  bool Read = false;      // the block gave a steady reading
  bool Assisted = false;  // ... found by a step after the exact method
  float Frequency = 0;    // Hz
  std::string Name;       // the note it names, "A#"
  std::int32_t Octave = 0;  // ... in scientific pitch notation: C4 is middle C
  std::int32_t Note = 0;  // the equal-tempered note nearest it as a MIDI number (A4 is 69)
  double Cents = 0;       // from the named note, -50 up to (not including) +50
};

class TunedNaming;

// The reading of a steady frequency (16 Hz or more): the note NameNote names, and the cents from
// it with their fraction.
PitchReading ReadPitch(float frequency, bool assisted = false);
// The same under tuning settings: the note and octave the naming gives, the cents from its
// target. With the default settings, the plain reading above.
PitchReading ReadPitch(float frequency, const TunedNaming& naming, bool assisted = false);

// Note name and octave in scientific pitch notation (C4 is middle C, A4 is 440 Hz).
std::string NoteNameOf(std::int32_t note);
std::int32_t OctaveOf(std::int32_t note);
// "C4", "A#3"; a scale degree with the period after a colon, "3:4".
std::string NoteLabel(std::int32_t note);
std::string NoteLabel(const std::string& name, std::int32_t octave);

struct HeldNote {
  std::int64_t FirstBlock = 0;   // the block of its first reading
  std::int64_t Blocks = 0;       // from its first reading to its last, unread blocks included
  std::int64_t ReadBlocks = 0;   // of those, the blocks with a reading
  std::string Name;              // as the readings name it
  std::int32_t Octave = 0;
  std::int32_t Note = 0;         // MIDI number of its first reading
  double MedianCents = 0;
  double LowCents = 0;   // 10th percentile
  double HighCents = 0;  // 90th percentile

  std::string Label() const { return NoteLabel(Name, Octave); }
  double ReadShare() const {
    return static_cast<double>(ReadBlocks) / static_cast<double>(Blocks);
  }
};

std::vector<HeldNote> SegmentNotes(const std::vector<PitchReading>& readings);

// The nearest-rank percentile of `values` (reordered); 0 for no values. For 50 and an even count
// this is the lower of the two middle values.
double NearestRankPercentile(std::vector<double>& values, int percent);
