// The summary of one input: how many blocks, how many of them stable, and the median frequency
// of the stable ones. It keeps one float a stable block (4 bytes for 92.9 ms of sound) and
// nothing else that grows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "block_analysis.h"

class ReadingSummary {
 public:
  // assisted: the block's steady reading came from a step after the exact method.
  void Add(const BlockAnalysis& analysis, bool assisted = false);

  std::int64_t Blocks() const { return blocks_; }
  std::int64_t StableBlocks() const { return static_cast<std::int64_t>(stable_.size()); }
  std::int64_t AssistedBlocks() const { return assisted_; }
  // Sound a live recording lost, in samples.
  void Lose(std::int64_t frames) { lost_frames_ += frames; }
  std::int64_t LostFrames() const { return lost_frames_; }

  // The median of the stable frequencies; for an even count the lower of the two middle ones,
  // so that the median is always a reading some block gave. Nothing when no block was stable.
  std::optional<float> MedianFrequency() const;

 private:
  std::int64_t blocks_ = 0;
  std::int64_t assisted_ = 0;
  std::int64_t lost_frames_ = 0;
  std::vector<float> stable_;
};
