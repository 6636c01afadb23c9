// Headerless signed 16-bit little-endian mono at 44,100 Hz, as `parec --format=s16le` and
// `arecord -f S16_LE` write it.
#pragma once

#include <cstdio>

#include "sample_source.h"

class RawSource : public SampleSource {
 public:
  // Reads from `file`, closed at the end when `owns_file`; `live` for a pipe or terminal.
  RawSource(std::FILE* file, bool owns_file, bool live);
  ~RawSource() override;
  RawSource(const RawSource&) = delete;
  RawSource& operator=(const RawSource&) = delete;

  std::size_t Read(std::span<std::int16_t> out) override;
  std::string Error() const override { return error_; }
  bool Live() const override { return live_; }
  std::size_t StrayBytes() const override { return odd_byte_ ? 1 : 0; }

 private:
  std::FILE* file_;
  bool owns_file_;
  bool live_;
  bool odd_byte_ = false;
  std::string error_;
};
