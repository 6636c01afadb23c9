// Strums followed for a view that shows them as they ring: a strum is read early, from the first
// half second of its sound, again as more of it comes in, and then over its latest stretch of
// sound every little while for as long as its strings are heard, each reading refining the one
// before; the next strum starts it all again. StrumFollower reads each strum once, late.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "strum_estimate.h"
#include "strum_follower.h"
#include "strum_onsets.h"

struct RefineParameters {
  double FirstSeconds = 0.5;  // of a strum's sound before its first reading
  double EverySeconds = 0.3;  // between its readings after that
  double LastSeconds = 4.0;   // a strum is read no later than this after its start
};

struct StrumUpdate {
  double Time = 0;     // the strum's start, seconds from the start of the sound
  int Reading = 0;     // 0 for a strum's first reading, then 1, 2, ...
  bool Whole = false;  // read over a whole strum's worth of sound (kStrumSeconds)
  std::vector<StrumStringReading> Strings;
};

class StrumRefiner {
 public:
  explicit StrumRefiner(std::vector<StrumString> strings, RefineParameters parameters = {});

  // The readings the samples brought due: at most one a call (a reading that fell due while an
  // earlier one was being made is passed over for the latest).
  std::vector<StrumUpdate> Push(std::span<const std::int16_t> samples);

 private:
  // The strum's reading due by sample `end` of the sound, if any.
  void ReadDue(std::size_t end, std::vector<StrumUpdate>& out);
  void Begin(std::size_t onset);
  std::vector<StrumStringReading> Combine(std::vector<StrumStringReading> readings, bool whole);

  StrumEstimator estimator_;
  RefineParameters parameters_;
  StrumOnsets onsets_;
  std::vector<std::int16_t> sound_;  // from sample start_ of the whole sound on
  std::size_t start_ = 0;
  std::optional<std::size_t> strum_;  // the strum being followed: its start
  int due_ = 0;                       // the index of its next reading due (the first is 0)
  int emitted_ = 0;                   // its readings told so far
  // Each string's whole readings of the strum so far, summed to be averaged.
  std::vector<double> cents_sum_, weight_sum_, confidence_sum_;
  std::vector<int> heard_;
};
