// Where strums start in a recording: a sudden rise of the sound's high-frequency content (the
// energy of its third difference, in frames of 10 ms) above the quietest of the frames just
// before. A pick's attack is rich in it, and stands out even over strings that still ring from
// the strum before, whose highest partials die away first. The brightness (the energy of the
// first difference) would do as well but for partials that beat: in a ringing strum their beats
// raise it by 6 dB and more within a tenth of a second, and there partials barely reach.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct OnsetParameters {
  std::size_t Frame = 441;     // samples (10 ms)
  std::size_t Lookback = 10;   // frames the rise is measured from
  double RiseDb = 6;           // a strum's frame over the quietest of those before it
  double FloorDbfs = -55;      // a strum's frame at least this bright (full scale 0)
  double MinGapSeconds = 0.5;  // two strums at least this far apart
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
  std::vector<double> recent_;  // the last frames' high-frequency levels, dB
  double brightness_ = 0;       // sums of squares over the frame being filled: first difference,
  double high_ = 0;             // third difference
  std::size_t filled_ = 0;
  std::size_t frames_ = 0;
  std::int16_t previous_[3] = {};  // the last samples, the latest first
  std::size_t seen_ = 0;           // samples so far, up to three
  bool haveOnset_ = false;
  std::size_t lastOnset_ = 0;
};
