// The readings of the last half minute, for the pitch history window: one a block, stamped with
// the time it came, and the note being held now with the median and spread of its last two
// seconds of readings. Plain C++; the window draws it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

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

 private:
  std::deque<TimedReading> readings_;
};
