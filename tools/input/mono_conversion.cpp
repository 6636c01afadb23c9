/*
 * Turns decoded float sound into 16-bit mono in separate steps. The free functions keep no state,
 * while the resampler carries its libsamplerate state and its error text from call to call.
 * Non-finite samples have to be zeroed before mixing, since one NaN would spoil the average of its
 * whole frame.
 */
#include "mono_conversion.h"

#include <cmath>

#include "sample_block.h"

std::int16_t FloatToSample(float value) {
  const double scaled = std::round(static_cast<double>(value) * 32768.0);
  // NaN fails both range checks below and would reach the cast, which is undefined for it.
  if (std::isnan(scaled)) return 0;
  // 1.0 scales to 32768, one more than fits, and is clipped; -1.0 gives exactly -32768.
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<std::int16_t>(scaled);
}

std::size_t ZeroNonFinite(std::span<float> samples) {
  std::size_t count = 0;
  for (float& sample : samples) {
    if (!std::isfinite(sample)) {
      sample = 0.0f;
      ++count;
    }
  }
  return count;
}

void MixToMono(std::span<const float> interleaved, int channels, std::span<float> mono) {
  // The size of `mono` sets the frame count, so `interleaved` must hold that many times `channels`
  // samples.
  for (std::size_t frame = 0; frame < mono.size(); ++frame) {
    const float* samples = interleaved.data() + frame * static_cast<std::size_t>(channels);
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += samples[c];
    mono[frame] = sum / static_cast<float>(channels);
  }
}

MonoResampler::MonoResampler(int source_rate) {
  // Output rate over input rate: 48000 Hz gives 0.91875.
  ratio_ = static_cast<double>(kSampleRate) / source_rate;
  if (source_rate <= 0 || !src_is_valid_ratio(ratio_)) {
    error_ = "cannot resample from " + std::to_string(source_rate) + " Hz to " +
             std::to_string(kSampleRate) + " Hz";
    return;
  }
  int code = 0;
  state_ = src_new(SRC_SINC_BEST_QUALITY, 1, &code);
  if (state_ == nullptr) error_ = std::string("resampler: ") + src_strerror(code);
}

MonoResampler::~MonoResampler() {
  if (state_ != nullptr) src_delete(state_);
}

MonoResampler::Step MonoResampler::Process(std::span<const float> in, std::span<float> out,
                                           bool end_of_input) {
  if (state_ == nullptr) return {};
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.end_of_input = end_of_input ? 1 : 0;
  data.src_ratio = ratio_;
  const int code = src_process(state_, &data);
  if (code != 0) {
    error_ = std::string("resampler: ") + src_strerror(code);
    // Zero counts also mean a drained converter, so callers must check Error() to tell the two
    // apart.
    return {};
  }
  return {data.input_frames_used, data.output_frames_gen};
}
