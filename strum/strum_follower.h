// Strums followed through a sound as it arrives (a recording read in pieces, or the live input):
// each strum found by its onset is read once a strum's worth of its sound is in, or when the next
// strum starts, or when the sound ends. A strum in which no string is heard (a knock, a cough) is
// passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "strum_estimate.h"
#include "strum_onsets.h"

// A strum is read over this much of its sound at most (the estimate looks at a second after the
// attack).
inline constexpr double kStrumSeconds = 1.2;

struct StrumReading {
  double Time = 0;  // seconds from the start of the sound
  std::vector<StrumStringReading> Strings;
};

class StrumFollower {
 public:
  explicit StrumFollower(std::vector<StrumString> strings) : estimator_(std::move(strings)) {}

  std::vector<StrumReading> Push(std::span<const std::int16_t> samples);
  // The strum still sounding, read from what came of it.
  std::vector<StrumReading> Finish();

 private:
  void ReadPending(std::size_t end, std::vector<StrumReading>& out);

  StrumEstimator estimator_;
  StrumOnsets onsets_;
  std::vector<std::int16_t> sound_;  // from sample start_ of the whole sound on
  std::size_t start_ = 0;
  std::optional<std::size_t> pending_;  // a strum's start, not read yet
};
