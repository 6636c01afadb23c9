// Signals and the sound files that hold them, written with libsndfile so that every test shows
// what goes in.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sample_block.h"

namespace testsound {

// The format most tests write: WAV, 16-bit PCM.
inline constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// amplitude * sin(2 pi hz i / rate), rounded to the nearest integer.
std::vector<std::int16_t> Tone(double hz, double amplitude, std::size_t count,
                               int rate = kSampleRate);

// A reproducible noise, uniform over the whole 16-bit range.
std::vector<std::int16_t> Noise(std::size_t count, std::uint32_t seed = 1);

std::vector<std::int16_t> Joined(const std::vector<std::vector<std::int16_t>>& parts);

// The samples of block `index` of `samples`.
SampleBlock BlockOf(const std::vector<std::int16_t>& samples, std::size_t index);

// Interleaved frames; `format` as for sf_open, for example SF_FORMAT_WAV | SF_FORMAT_PCM_16.
// Samples are written as 16-bit values; a wider format holds them scaled up exactly.
void WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<std::int16_t>& interleaved);

// Floats as they stand, NaN and infinities too; `format` a float or double encoding.
void WriteFloatSound(const std::string& path, int format, int rate, int channels,
                     const std::vector<float>& interleaved);

// Little-endian bytes, as `--raw` reads them.
std::string RawBytes(const std::vector<std::int16_t>& samples);

void WriteBytes(const std::string& path, const std::string& bytes);

// v as four little-endian bytes, as a file header holds it.
std::string Le32(std::uint32_t v);

}  // namespace testsound
