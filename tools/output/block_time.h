// Where a block starts in the recording, in seconds.
#pragma once

#include <cstdint>

#include "sample_block.h"

inline double BlockStartSeconds(std::int64_t block) {
  return static_cast<double>(block) * kBlockLength / kSampleRate;
}
