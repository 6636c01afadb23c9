/*
 * Builds 16-bit sample sequences and puts them into sound files or raw byte strings. The two sound
 * writers share WriteWith, which opens, writes, closes and checks, and differ in the libsndfile
 * call they pass to it.
 */
#include "sound_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "signals.h"

namespace testsound {

std::vector<std::int16_t> Tone(double hz, double amplitude, std::size_t count, int rate) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = testsig::SineSample(hz, amplitude, static_cast<double>(i), rate);
  }
  return samples;
}

std::vector<std::int16_t> Noise(std::size_t count, std::uint32_t seed) {
  std::vector<std::int16_t> samples(count);
  std::uint32_t state = seed;
  for (auto& sample : samples) {
    // The unsigned state wraps modulo 2^32, so a seed gives the same sequence everywhere. The
    // upper 16 bits are taken because the low bits of such a generator repeat quickly; seed 1
    // gives 15496 first.
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(state >> 16);
  }
  return samples;
}

std::vector<std::int16_t> Joined(const std::vector<std::vector<std::int16_t>>& parts) {
  std::vector<std::int16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

SampleBlock BlockOf(const std::vector<std::int16_t>& samples, std::size_t index) {
  SampleBlock block;
  // The caller must supply at least (index + 1) * kBlockLength samples; nothing is padded.
  std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(index * kBlockLength), kBlockLength,
              block.begin());
  return block;
}

namespace {

// Opens `path` for writing and hands the file to `write`, which answers the samples it wrote.
template <typename Sample, typename Write>
void WriteWith(const std::string& path, int format, int rate, int channels,
               const std::vector<Sample>& interleaved, Write write) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
  const sf_count_t written =
      write(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()));
  // Closing before the count is checked releases the handle even when the short write throws.
  sf_close(file);
  if (written != static_cast<sf_count_t>(interleaved.size())) {
    throw std::runtime_error(path + ": short write");
  }
}

}  // namespace

void WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<std::int16_t>& interleaved) {
  WriteWith(path, format, rate, channels, interleaved, sf_write_short);
}

void WriteFloatSound(const std::string& path, int format, int rate, int channels,
                     const std::vector<float>& interleaved) {
  WriteWith(path, format, rate, channels, interleaved, sf_write_float);
}

std::string RawBytes(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (const std::int16_t sample : samples) {
    // Going through the unsigned type makes the shift bring in zeros: -2 becomes 0xFFFE and is
    // stored as FE FF.
    const auto value = static_cast<std::uint16_t>(sample);
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string Le32(std::uint32_t v) {
  // Each cast keeps the low eight bits, so 0x01020304 gives 04 03 02 01. The brace list keeps zero
  // bytes, where a C string would stop at the first.
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

}  // namespace testsound
