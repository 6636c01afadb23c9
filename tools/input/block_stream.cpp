/*
 * Fills one block a call; a short read ends the stream for good.
 */
#include "block_stream.h"

bool BlockStream::Next(SampleBlock& block) {
  if (ended_) return false;
  const std::size_t got = source_.Read(block);
  if (got < block.size()) {
    ended_ = true;
    left_over_ = got;
    return false;
  }
  ++blocks_;
  return true;
}
