// Where the capability and volume calls get their answers: the audio server, or a script in tests.
#pragma once

#include <memory>

#include "wave_types.h"

class CapsSource {
 public:
  virtual ~CapsSource() = default;
  // Each fills its record only on MMSYSERR_NOERROR and answers within a bounded time.
  virtual MMRESULT OutCaps(WAVEOUTCAPSA* caps) = 0;
  virtual MMRESULT InCaps(WAVEINCAPSA* caps) = 0;
  virtual MMRESULT OutVolume(DWORD* volume) = 0;
};

// Replaces the source the calls use (nullptr restores the audio server's); returns the previous.
std::unique_ptr<CapsSource> SetCapsSource(std::unique_ptr<CapsSource> source);
