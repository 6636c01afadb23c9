#include "pitch_history.h"

#include <iterator>
#include <utility>
#include <vector>

#include "sample_block.h"

namespace {

constexpr double kBlockSeconds = static_cast<double>(kBlockLength) / kSampleRate;

}  // namespace

void PitchHistory::Add(double time, const PitchReading& reading) {
  const TimedReading timed{time, reading};
  if (!readings_.empty() && !Consecutive(readings_.back(), timed)) EndNote();
  readings_.push_back(timed);
  while (readings_.front().Time < time - kSpanSeconds) readings_.pop_front();
  FollowNote(reading);
}

// The held note is cut as SegmentNotes cuts a recording: it goes on while the readings name it
// and no more than a blip of blocks goes unread.
void PitchHistory::FollowNote(const PitchReading& reading) {
  if (!reading.Read) {
    if (note_readings_.empty()) return;
    note_readings_.push_back(reading);
    if (++unread_run_ > kMaxBridgedBlocks) EndNote();
    return;
  }
  if (!note_readings_.empty() && (reading.Name != note_readings_.front().Name ||
                                  reading.Octave != note_readings_.front().Octave)) {
    EndNote();
  }
  unread_run_ = 0;
  note_readings_.push_back(reading);
}

void PitchHistory::EndNote() {
  if (note_readings_.empty()) return;
  for (HeldNote& note : SegmentNotes(note_readings_)) {
    ended_.push_front(std::move(note));
    ++ended_count_;
  }
  while (ended_.size() > kKeptNotes) ended_.pop_back();
  note_readings_.clear();
  unread_run_ = 0;
}

bool PitchHistory::Consecutive(const TimedReading& earlier, const TimedReading& later) {
  // Blocks come one a block time apart, give or take the window's own delays.
  return later.Time - earlier.Time < 1.5 * kBlockSeconds;
}

std::optional<CurrentNote> PitchHistory::Current() const {
  std::vector<double> cents;
  CurrentNote current;
  std::int64_t unread_run = 0;
  const double since = Latest() - kCurrentSeconds;
  for (auto it = readings_.rbegin(); it != readings_.rend() && it->Time > since; ++it) {
    if (it != readings_.rbegin() && !Consecutive(*it, *std::prev(it))) {
      // The recording stopped in between: what came before was another stretch of sound.
      unread_run += static_cast<std::int64_t>((std::prev(it)->Time - it->Time) / kBlockSeconds);
    }
    if (!it->Reading.Read) {
      ++unread_run;
    } else if (cents.empty() ||
               (it->Reading.Name == current.Name && it->Reading.Octave == current.Octave)) {
      current.Name = it->Reading.Name;
      current.Octave = it->Reading.Octave;
      current.Note = it->Reading.Note;
      cents.push_back(it->Reading.Cents);
      unread_run = 0;
    } else {
      break;  // the note before this one
    }
    if (unread_run > kMaxBridgedBlocks) break;
  }
  // A note counts once it has been read a few times, as for --notes; it is over once as many
  // blocks have gone unread as end a held note (the loop then found no reading).
  if (static_cast<std::int64_t>(cents.size()) < kMinNoteReadings) return std::nullopt;
  current.Readings = static_cast<int>(cents.size());
  current.MedianCents = NearestRankPercentile(cents, 50);
  current.LowCents = NearestRankPercentile(cents, 10);
  current.HighCents = NearestRankPercentile(cents, 90);
  return current;
}
