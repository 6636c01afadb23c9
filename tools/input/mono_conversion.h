// The steps that turn any sound libsndfile reads into the tuner's format: the channels are
// averaged to mono, the rate is changed to 44,100 Hz with libsamplerate's best sinc converter,
// and the result is rounded and clipped to 16-bit.
#pragma once

#include <samplerate.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// libsndfile reads 16-bit sound as sample / 32768, so the same scale takes 16-bit sound back
// to its exact values; rounding is to nearest, halves away from zero.
std::int16_t FloatToSample(float value);

// Float files may hold NaN or infinite samples, which the resampler would smear over every
// sample near them: they are set to 0. Answers how many there were.
std::size_t ZeroNonFinite(std::span<float> samples);

// `frames` interleaved frames of `channels` samples each, averaged into `mono[0..frames)`.
void MixToMono(std::span<const float> interleaved, int channels, std::span<float> mono);

// Streaming rate change of one channel to 44,100 Hz.
class MonoResampler {
 public:
  // Empty `error` when the converter is ready.
  explicit MonoResampler(int source_rate);
  ~MonoResampler();
  MonoResampler(const MonoResampler&) = delete;
  MonoResampler& operator=(const MonoResampler&) = delete;

  const std::string& Error() const { return error_; }

  struct Step {
    long Used = 0;      // input frames consumed
    long Produced = 0;  // output frames written
  };
  // Converts from `in` into `out`. After the input has ended, keep calling with
  // `end_of_input` until it produces nothing: the converter still holds its tail.
  Step Process(std::span<const float> in, std::span<float> out, bool end_of_input);

 private:
  SRC_STATE* state_ = nullptr;
  double ratio_ = 1.0;
  std::string error_;
};
