/*
 * Sums squared sample differences into frames and reports the start of each frame whose level
 * jumps. Partial frames, last samples and recent levels carry over between pushes, so pieces must
 * come in order, but their sizes don't change the result.
 */
#include "strum_onsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Takes a mean of squares, hence 10 and not 20: 0.01 gives -20 dB.
double Db(double mean) {
  return mean > 0 ? 10 * std::log10(mean) : -std::numeric_limits<double>::infinity();
}

}  // namespace

std::vector<std::size_t> StrumOnsets::Push(std::span<const std::int16_t> samples) {
  std::vector<std::size_t> onsets;
  const double gap = parameters_.MinGapSeconds * 44100;
  for (std::int16_t sample : samples) {
    // Differences only once the samples they take are in: nothing comes of the sound's start.
    if (seen_ >= 1) {
      const double first = (sample - previous_[0]) / 32768.0;
      brightness_ += first * first;
    }
    if (seen_ >= 3) {
      const double third =
          (sample - 3.0 * previous_[0] + 3.0 * previous_[1] - previous_[2]) / 32768.0;
      high_ += third * third;
    }
    previous_[2] = previous_[1];
    previous_[1] = previous_[0];
    previous_[0] = sample;
    seen_ = std::min<std::size_t>(seen_ + 1, 3);
    if (++filled_ < parameters_.Frame) continue;
    const auto frame = static_cast<double>(parameters_.Frame);
    const double brightness = Db(brightness_ / frame);
    const double level = Db(high_ / frame);
    // Can lie in an earlier piece, when the frame began there.
    const std::size_t start = frames_ * parameters_.Frame;
    // Before the recording: silence.
    const double quietest = recent_.size() < parameters_.Lookback
                                ? -std::numeric_limits<double>::infinity()
                                : *std::min_element(recent_.begin(), recent_.end());
    const bool apart = !haveOnset_ || static_cast<double>(start - lastOnset_) >= gap;
    // Over digital silence the rise is infinite and passes; with both levels at minus infinity it
    // is NaN and fails.
    if (brightness >= parameters_.FloorDbfs && level - quietest >= parameters_.RiseDb && apart) {
      onsets.push_back(start);
      haveOnset_ = true;
      lastOnset_ = start;
    }
    // Added after the test, so a frame is never measured against itself.
    recent_.push_back(level);
    if (recent_.size() > parameters_.Lookback) recent_.erase(recent_.begin());
    brightness_ = 0;
    high_ = 0;
    filled_ = 0;
    ++frames_;
  }
  return onsets;
}

std::vector<std::size_t> FindStrums(std::span<const std::int16_t> samples,
                                    const OnsetParameters& parameters) {
  StrumOnsets onsets(parameters);
  // A last frame left unfilled is not judged.
  return onsets.Push(samples);
}
