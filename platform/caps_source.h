// Where the capability and volume calls get their answers: the audio server, or a script in tests.
#pragma once

#include <memory>
#include <vector>

#include "wave_sources.h"

class CapsSource {
 public:
  virtual ~CapsSource() = default;
  // Each fills its record only on MMSYSERR_NOERROR and answers within a bounded time.
  virtual MMRESULT OutCaps(WAVEOUTCAPSA* caps) = 0;
  virtual MMRESULT InCaps(WAVEINCAPSA* caps) = 0;
  virtual MMRESULT OutVolume(DWORD* volume) = 0;
  // The recording sources there are; a source without any answers "not supported".
  virtual MMRESULT Sources(std::vector<WaveInSource>* /*sources*/) {
    return MMSYSERR_NOTSUPPORTED;
  }
};

// The source the calls use: the audio server's, made on first use so that a program that never
// asks opens nothing. The test build links a definition of its own in place of this one.
CapsSource& CapsSourceInUse();
