/*
 * Turns a stream of samples into readings of single strums. Push buffers each piece, asks the
 * onset detector where strums begin and holds one start pending until ReadPending passes its slice
 * to the estimator. Positions count from the start of the whole sound, so start_ is subtracted to
 * index the buffer.
 */
#include "strum_follower.h"

#include <algorithm>

namespace {

const auto kStrumSamples = static_cast<std::size_t>(kStrumSeconds * kStrumSampleRate);

}  // namespace

void StrumFollower::ReadPending(std::size_t end, std::vector<StrumReading>& out) {
  const std::size_t begin = *pending_;
  // Cleared before the early return, so a strum that yields nothing is not tried again.
  pending_.reset();
  const std::size_t stop = std::min(end, start_ + sound_.size());
  if (stop <= begin || begin < start_) return;
  auto readings = estimator_.Estimate(std::span(sound_).subspan(begin - start_, stop - begin));
  const bool heard = std::any_of(readings.begin(), readings.end(),
                                 [](const StrumStringReading& r) { return r.Cents.has_value(); });
  if (heard) out.push_back({static_cast<double>(begin) / kStrumSampleRate, std::move(readings)});
}

std::vector<StrumReading> StrumFollower::Push(std::span<const std::int16_t> samples) {
  std::vector<StrumReading> out;
  const std::vector<std::size_t> onsets = onsets_.Push(samples);
  sound_.insert(sound_.end(), samples.begin(), samples.end());
  for (std::size_t onset : onsets) {
    // The earlier strum ends here and must be read before pending_ is overwritten.
    if (pending_) ReadPending(onset, out);
    pending_ = onset;
  }
  const std::size_t end = start_ + sound_.size();
  if (pending_ && end >= *pending_ + kStrumSamples) ReadPending(*pending_ + kStrumSamples, out);
  // Keep what a strum still to be read needs, and a frame before the next onset can be found.
  const std::size_t keep_from = pending_ ? *pending_ : end - std::min<std::size_t>(end, 4410);
  if (keep_from > start_) {
    sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(keep_from - start_));
    // Moves with the erase, so that sound_[0] stays sample start_.
    start_ = keep_from;
  }
  return out;
}

std::vector<StrumReading> StrumFollower::Finish() {
  std::vector<StrumReading> out;
  if (pending_) ReadPending(start_ + sound_.size(), out);
  return out;
}
