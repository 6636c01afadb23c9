// Where a block starts in the recording, in seconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "sample_block.h"

// lost_frames: samples a live recording lost before the block, which its time counts.
inline double BlockStartSeconds(std::int64_t block, std::int64_t lost_frames = 0) {
  return (static_cast<double>(block) * kBlockLength + static_cast<double>(lost_frames)) /
         kSampleRate;
}

// A block's place: its number among the blocks read, and the sound lost before it.
struct BlockPlace {
  BlockPlace(std::int64_t number) : Number(number) {}  // NOLINT: a number is a place with no loss
  std::int64_t Number;
  std::int64_t LostFrames = 0;  // lost before it since the start
  std::int64_t GapFrames = 0;   // of them, lost just before it
  double Seconds() const { return BlockStartSeconds(Number, LostFrames); }
  // The blocks lost just before it, a part of one counted as one.
  std::int64_t Dropped() const { return (GapFrames + kBlockLength - 1) / kBlockLength; }
};

// "lost 1.7 s": a loss of sound as the user is told of it.
inline std::string LostText(std::int64_t frames) {
  const double seconds = static_cast<double>(frames) / kSampleRate;
  char text[48];
  std::snprintf(text, sizeof text, seconds >= 0.05 ? "lost %.1f s" : "lost %.3f s", seconds);
  return text;
}
