// The readings of the last half minute, for the pitch history window: one a block, stamped with
// the time it came, and the note being held now with the median and spread of its last two
// seconds of readings. Plain C++; the window draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "held_notes.h"

struct TimedReading {
  double Time = 0;  // seconds, on the history's own clock
  PitchReading Reading;
};

struct CurrentNote {
  std::string Name;
  std::int32_t Octave = 0;
  std::int32_t Note = 0;  // MIDI number, for its colour
  double MedianCents = 0;
  double LowCents = 0;   // 10th percentile
  double HighCents = 0;  // 90th percentile
  int Readings = 0;
};

class PitchHistory {
 public:
  static constexpr double kSpanSeconds = 30;
  static constexpr double kCurrentSeconds = 2;

  // Readings come in time order; those older than the span before the latest are let go.
  void Add(double time, const PitchReading& reading);

  const std::deque<TimedReading>& Readings() const { return readings_; }
  // The time of the latest reading: the right edge of the view. 0 before any.
  double Latest() const { return readings_.empty() ? 0 : readings_.back().Time; }

  // The note of the latest held note, as --notes would cut it, and its readings of the last two
  // seconds; none when the latest blocks went unread, or there were none.
  std::optional<CurrentNote> Current() const;

  // Whether two readings in a row belong to one stretch of sound: no block went missing between
  // them (the recording did not stop).
  static bool Consecutive(const TimedReading& earlier, const TimedReading& later);

  // The notes held and ended, as --notes cuts them, newest first: the last kKeptNotes, whatever
  // their age. A note is here once it has ended (another note read, a few blocks unread, or the
  // recording stopped); the one held now is not.
  static constexpr std::size_t kKeptNotes = 200;
  const std::deque<HeldNote>& EndedNotes() const { return ended_; }
  // Notes ended so far, also those no longer kept: the newest one's number, counting from 1.
  std::int64_t EndedCount() const { return ended_count_; }

 private:
  void FollowNote(const PitchReading& reading);
  void EndNote();

  std::deque<TimedReading> readings_;
  std::vector<PitchReading> note_readings_;  // of the note held now, unread blocks after it too
  std::int64_t unread_run_ = 0;
  std::deque<HeldNote> ended_;
  std::int64_t ended_count_ = 0;
};
