// Where strums start in a recording: a sudden rise of the sound's brightness (the energy of its
// first difference, in frames of 10 ms) above the quietest of the frames just before, the way a
// pick's attack stands out even over strings that still ring from the strum before.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct OnsetParameters {
  std::size_t Frame = 441;       // samples (10 ms)
  std::size_t Lookback = 10;     // frames the rise is measured from
  double RiseDb = 6;             // a strum's frame over the quietest of those before it
  double FloorDbfs = -55;        // a strum's frame at least this loud (full scale 0)
  double MinGapSeconds = 0.5;    // two strums at least this far apart
};

// Sample indexes of the strums' starts, in order. The sound before the recording counts as
// silence, so a recording that starts with a strum has one at 0.
std::vector<std::size_t> FindStrums(std::span<const std::int16_t> samples,
                                    const OnsetParameters& parameters = {});

// The same for a sound that arrives in pieces: Push each piece; it answers with the strums that
// began in it, as sample indexes from the start of the sound.
class StrumOnsets {
 public:
  explicit StrumOnsets(OnsetParameters parameters = {}) : parameters_(parameters) {}
  std::vector<std::size_t> Push(std::span<const std::int16_t> samples);

 private:
  OnsetParameters parameters_;
  std::vector<double> recent_;   // the last frames' levels, dB
  double sum_ = 0;               // of the frame being filled
  std::size_t filled_ = 0;
  std::size_t frames_ = 0;
  std::int16_t previous_ = 0;
  bool havePrevious_ = false;
  bool haveOnset_ = false;
  std::size_t lastOnset_ = 0;
};
