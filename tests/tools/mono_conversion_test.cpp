/*
 * Checks the steps that turn decoded float sound into mono 16-bit samples at 44100 Hz: rounding
 * and clipping, averaging of channels, and resampling. The first two are compared with tables of
 * expected values. The resampler is fed through a helper that offers the input piece by piece and
 * drains it at the end, so its output must not depend on how the input was cut.
 */
#include "mono_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

TEST(FloatToSample, RoundsHalvesAwayFromZeroAndClips) {
  struct Case {
    float in;
    std::int16_t out;
  };
  const float step = 1.0f / 32768;
  const Case cases[] = {
      {0.0f, 0},
      {step, 1},
      {-step, -1},
      {0.5f * step, 1},
      {-0.5f * step, -1},
      {0.49f * step, 0},
      {1.5f * step, 2},
      {-1.0f, -32768},
      {1.0f, 32767},
      {2.0f, 32767},
      {-2.0f, -32768},
      {32766.6f * step, 32767},
      {std::numeric_limits<float>::infinity(), 32767},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToSample(c.in), c.out) << c.in * 32768;
}

// Equality can be exact: dividing by 32768 only changes a float's exponent, and 16 bits fit its
// mantissa.
TEST(FloatToSample, GivesBackEvery16BitValueLibsndfileReadAsFloat) {
  for (int value = -32768; value <= 32767; ++value) {
    ASSERT_EQ(FloatToSample(static_cast<float>(value) / 32768.0f), value);
  }
}

TEST(MixToMono, AveragesTheChannels) {
  struct Case {
    std::vector<float> interleaved;
    int channels;
    std::vector<float> mono;
  };
  const Case cases[] = {
      {{0.25f, -0.5f}, 1, {0.25f, -0.5f}},
      {{0.5f, -0.5f, 0.25f, 0.75f}, 2, {0.0f, 0.5f}},
      {{0.3f, 0.0f, 0.0f}, 3, {0.1f}},
  };
  for (const Case& c : cases) {
    // The filler is no expected average, so an element MixToMono leaves unwritten fails the
    // comparison.
    std::vector<float> mono(c.mono.size(), -9.0f);
    MixToMono(c.interleaved, c.channels, mono);
    for (std::size_t i = 0; i < mono.size(); ++i) EXPECT_FLOAT_EQ(mono[i], c.mono[i]);
  }
}

// Feeds `in` in pieces of `piece` frames, the way a file is read, and collects all output.
std::vector<float> ResampleInPieces(MonoResampler& resampler, const std::vector<float>& in,
                                    std::size_t piece) {
  std::vector<float> out;
  // Smaller than one piece can yield: 4096 frames at 48000 Hz make about 3763, so output has to be
  // taken over several calls.
  std::vector<float> buffer(1000);
  std::size_t at = 0;
  for (;;) {
    // Taken before the call, so it is true only once all input has been used; the calls from then
    // on pass an empty span.
    const bool end = at == in.size();
    const std::size_t count = std::min(piece, in.size() - at);
    const auto step = resampler.Process(std::span(in).subspan(at, count), buffer, end);
    EXPECT_TRUE(resampler.Error().empty()) << resampler.Error();
    // Advances by what was used, not what was offered, so leftover frames are offered again.
    at += static_cast<std::size_t>(step.Used);
    out.insert(out.end(), buffer.begin(), buffer.begin() + step.Produced);
    // No output ends the loop only after the end was announced; earlier it may just mean more
    // input is needed.
    if (end && step.Produced == 0) return out;
  }
}

TEST(MonoResampler, StreamsToTheRightLengthAndKeepsTheTone) {
  struct Case {
    int rate;
    std::size_t piece;
  };
  const Case cases[] = {{48000, 4096}, {22050, 333}, {96000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Half a second of 440 Hz.
    std::vector<float> tone(static_cast<std::size_t>(c.rate / 2));
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 440.0f * static_cast<float>(i) /
                                static_cast<float>(c.rate));
    }
    MonoResampler resampler(c.rate);
    ASSERT_EQ(resampler.Error(), "");
    const std::vector<float> out = ResampleInPieces(resampler, tone, c.piece);
    // Half a second is 22050 frames at 44100 Hz whatever the input rate, such as 24000 frames from
    // 48000 Hz.
    EXPECT_NEAR(static_cast<double>(out.size()), 22050.0, 2.0);
    // Away from the edges the output is the same tone at the new rate.
    for (std::size_t i = 1000; i + 1000 < out.size(); i += 97) {
      EXPECT_NEAR(out[i],
                  0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 44100.0),
                  1e-3)
          << i;
    }
  }
}

TEST(MonoResampler, RefusesRatesBeyondItsRange) {
  for (const int rate : {0, -44100, 100, 44100 * 257}) {
    const MonoResampler resampler(rate);
    EXPECT_NE(resampler.Error().find("cannot resample from " + std::to_string(rate) + " Hz"),
              std::string::npos)
        << rate;
  }
}

}  // namespace
