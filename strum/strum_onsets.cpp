/*
 * Sums the squared sample-to-sample difference over each frame and compares its level with the
 * recent frames. A partly filled frame, the previous sample and the last onset carry over between
 * calls, so how the sound is cut into pieces does not change the onsets.
 */
#include "strum_onsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<std::size_t> StrumOnsets::Push(std::span<const std::int16_t> samples) {
  std::vector<std::size_t> onsets;
  const double gap = parameters_.MinGapSeconds * 44100;
  for (std::int16_t sample : samples) {
    const double difference = havePrevious_ ? (sample - previous_) / 32768.0 : 0.0;
    previous_ = sample;
    havePrevious_ = true;
    sum_ += difference * difference;
    if (++filled_ < parameters_.Frame) continue;
    const double mean = sum_ / static_cast<double>(parameters_.Frame);
    const double level = mean > 0 ? 10 * std::log10(mean) : -std::numeric_limits<double>::infinity();
    const std::size_t start = frames_ * parameters_.Frame;
    // Before the recording: silence.
    const double quietest = recent_.size() < parameters_.Lookback
                                ? -std::numeric_limits<double>::infinity()
                                : *std::min_element(recent_.begin(), recent_.end());
    // With the default 0.5 s the gap is 22050 samples, exactly 50 frames of 441.
    const bool apart = !haveOnset_ || static_cast<double>(start - lastOnset_) >= gap;
    // Until Lookback levels are stored, quietest is minus infinity, so floor and gap alone decide.
    if (level >= parameters_.FloorDbfs && level - quietest >= parameters_.RiseDb && apart) {
      onsets.push_back(start);
      haveOnset_ = true;
      lastOnset_ = start;
    }
    // Stored after the test, so a frame is not compared with itself.
    recent_.push_back(level);
    if (recent_.size() > parameters_.Lookback) recent_.erase(recent_.begin());
    sum_ = 0;
    filled_ = 0;
    ++frames_;
  }
  return onsets;
}

std::vector<std::size_t> FindStrums(std::span<const std::int16_t> samples,
                                    const OnsetParameters& parameters) {
  StrumOnsets onsets(parameters);
  return onsets.Push(samples);
}
