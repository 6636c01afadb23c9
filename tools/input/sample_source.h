// A stream of 44,100 Hz mono 16-bit samples, whatever the input holds: the block stream reads
// from this and never learns which kind of input or conversion lies behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class SampleSource {
 public:
  virtual ~SampleSource() = default;

  // Fills `out` completely unless the input ends (or fails) first; returns the samples written.
  virtual std::size_t Read(std::span<std::int16_t> out) = 0;

  // Asked once Read has come up short: empty when the whole input was read cleanly, otherwise
  // the cause (a read error, or a file cut short), for the error line.
  virtual std::string Error() const = 0;

  // Asked once Read has come up short: empty, or what was read otherwise than it stands (for
  // a warning line), as samples that were not finite numbers.
  virtual std::string Warning() const { return {}; }

  // Empty when the input is passed through as it is; otherwise what was converted,
  // for example "48000 Hz stereo 24-bit converted to 44100 Hz mono 16-bit".
  virtual std::string Conversion() const { return {}; }

  // A pipe or terminal delivers sound as it is recorded: show every block as it comes.
  virtual bool Live() const { return false; }

  // Bytes at the end too few for a whole sample (raw input only).
  virtual std::size_t StrayBytes() const { return 0; }
};
