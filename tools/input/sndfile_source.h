// Sound files libsndfile reads (WAV, FLAC, AIFF, Ogg and more). 44,100 Hz mono 16-bit PCM is
// read as 16-bit samples and passes through bit for bit; anything else is read as floats and
// converted (mono_conversion.h).
#pragma once

#include <sndfile.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "declared_length.h"
#include "mono_conversion.h"
#include "sample_source.h"

class WatchedPipe;

class SndfileSource : public SampleSource {
 public:
  struct Opened {
    std::unique_ptr<SndfileSource> Source;  // null when `Error` says why
    std::string Error;
  };
  // What was learnt of a whole file before opening it (declared_length.h).
  struct FileCheck {
    bool Whole = false;      // the input is a whole file read from its start; else a pipe
    HeaderFacts Header;      // what its header says
    std::string Truncation;  // empty, or why the file is cut short
  };
  // `fd` is closed at the end (even when opening fails) when `owns_fd`.
  static Opened Open(int fd, bool owns_fd, bool live, const FileCheck& check);
  ~SndfileSource() override;

  std::size_t Read(std::span<std::int16_t> out) override;
  std::string Error() const override;
  std::string Warning() const override;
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
  // A pipe whose bytes libsndfile has all taken, and which has given all the frames they hold.
  bool PastTheCut();
  // Of `got` frames just read, those the input's bytes hold.
  sf_count_t Held(sf_count_t got);
  // How much sound was read before a cut or an error, for its line: "after 4096 frames, 0.093 s
  // of sound".
  std::string HowFar() const;

  static constexpr int kChunkFrames = 4096;

  SNDFILE* file_;
  int owned_fd_;  // -1 when the caller keeps the descriptor
  SF_INFO info_;
  bool live_;
  bool pass_through_;
  std::string conversion_;
  std::string truncation_;
  std::string format_;                  // "WAV", "Ogg", ... for the error lines
  std::unique_ptr<WatchedPipe> watch_;  // a pipe's
  std::optional<sf_count_t> drained_at_;  // frames read when the pipe had given its last byte
  std::string cut_;                       // the watch's word on the pipe then
  std::optional<sf_count_t> held_;  // the frames the pipe's bytes give by name, once drained
  bool made_up_ = false;  // the decoder went on far past the pipe's last byte
  bool header_short_ = false;             // libsndfile's header read of a pipe came up short
  sf_count_t frames_read_ = 0;
  std::size_t non_finite_ = 0;  // NaN and infinite samples read as 0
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
