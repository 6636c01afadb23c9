// The one format the program records in, and how the recording is cut into buffers: 44,100
// samples a second, 16-bit, mono, blocks of 4096 samples, two buffers circulating through the
// device. Capture and the wave-audio layer both take it from here. (The analysis keeps its own
// description of a block in sample_block.h, being free of this layer; capture checks at compile
// time that the two agree.)
#pragma once

#include "wave_types.h"

inline constexpr DWORD kRecordingRate = 44100;
inline constexpr WORD kRecordingChannels = 1;
inline constexpr WORD kRecordingBits = 16;
inline constexpr WORD kRecordingFrameBytes = kRecordingChannels * kRecordingBits / 8;
inline constexpr int kBlockFrames = 4096;  // samples a buffer holds, about 92.9 ms
inline constexpr DWORD kBufferBytes = kBlockFrames * kRecordingFrameBytes;
inline constexpr int kBufferCount = 2;

// The format record the device is opened with.
constexpr WAVEFORMATEX RecordingFormat() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kRecordingChannels;
  format.nSamplesPerSec = kRecordingRate;
  format.nAvgBytesPerSec = kRecordingRate * kRecordingFrameBytes;
  format.nBlockAlign = kRecordingFrameBytes;
  format.wBitsPerSample = kRecordingBits;
  format.cbSize = 0;
  return format;
}
static_assert(kBufferBytes == 8192);
