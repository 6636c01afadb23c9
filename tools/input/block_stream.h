// Cuts a sample stream into consecutive blocks of 4096 from the first sample. A trailing part
// shorter than a block is counted, not analysed.
#pragma once

#include <cstdint>

#include "sample_block.h"
#include "sample_source.h"

class BlockStream {
 public:
  explicit BlockStream(SampleSource& source) : source_(source) {}

  // The next whole block; false once the input has ended.
  bool Next(SampleBlock& block);

  std::int64_t Blocks() const { return blocks_; }
  // Samples after the last whole block; known once Next has returned false.
  std::size_t LeftOver() const { return left_over_; }

 private:
  SampleSource& source_;
  std::int64_t blocks_ = 0;
  std::size_t left_over_ = 0;
  bool ended_ = false;
};
