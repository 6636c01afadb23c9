// Sound files libsndfile reads (WAV, FLAC, AIFF, Ogg and more). 44,100 Hz mono 16-bit PCM is
// read as 16-bit samples and passes through bit for bit; anything else is read as floats and
// converted (mono_conversion.h).
#pragma once

#include <sndfile.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "mono_conversion.h"
#include "sample_source.h"

class SndfileSource : public SampleSource {
 public:
  struct Opened {
    std::unique_ptr<SndfileSource> Source;  // null when `Error` says why
    std::string Error;
  };
  // `fd` is closed at the end (even when opening fails) when `owns_fd`. `truncation`: empty,
  // or why the header check found the file cut short (declared_length.h).
  static Opened Open(int fd, bool owns_fd, bool live, const std::string& truncation);
  ~SndfileSource() override;

  std::size_t Read(std::span<std::int16_t> out) override;
  std::string Error() const override;
  std::string Conversion() const override { return conversion_; }
  bool Live() const override { return live_; }

 private:
  SndfileSource(SNDFILE* file, int owned_fd, const SF_INFO& info, bool live);
  std::size_t ReadPassThrough(std::span<std::int16_t> out);
  std::size_t ReadConverted(std::span<std::int16_t> out);
  // Next mono chunk into `mono_`; false at the end of the input.
  bool ReadMonoChunk();
  // Refills `converted_`; false when nothing is left.
  bool ConvertMore();
  void NoteEndOfInput();

  static constexpr int kChunkFrames = 4096;

  SNDFILE* file_;
  int owned_fd_;  // -1 when the caller keeps the descriptor
  SF_INFO info_;
  bool live_;
  bool pass_through_;
  std::string conversion_;
  std::string truncation_;
  sf_count_t frames_read_ = 0;
  bool input_ended_ = false;

  std::vector<float> interleaved_;  // one chunk of frames as read
  std::array<float, kChunkFrames> mono_{};
  std::size_t mono_used_ = 0, mono_count_ = 0;
  std::array<float, kChunkFrames> converted_{};
  std::size_t converted_used_ = 0, converted_count_ = 0;
  std::unique_ptr<MonoResampler> resampler_;  // only when the rate differs
};

// "48000 Hz stereo 24-bit", for the conversion line.
std::string DescribeFormat(const SF_INFO& info);
