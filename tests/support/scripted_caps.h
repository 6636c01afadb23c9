// Capability and volume answers set by a test. While one exists, waveOutGetDevCapsA,
// waveInGetDevCapsA and waveOutGetVolume answer from it instead of the audio server; its
// destruction puts back whatever answered before. Used on the test's main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "caps_source.h"
#include "wave_types.h"

class ScriptedCaps {
 public:
  ScriptedCaps();   // installs itself
  ~ScriptedCaps();  // restores the previous source
  ScriptedCaps(const ScriptedCaps&) = delete;
  ScriptedCaps& operator=(const ScriptedCaps&) = delete;

  // What a successful call hands out. Default: zeroed records and volume.
  void SetOutCaps(const WAVEOUTCAPSA& caps);
  void SetInCaps(const WAVEINCAPSA& caps);
  void SetVolume(DWORD volume);

  // Makes the call answer code (MMSYSERR_NOERROR again to succeed); a failing call fills nothing.
  void SetOutCapsResult(MMRESULT code);
  void SetInCapsResult(MMRESULT code);
  void SetVolumeResult(MMRESULT code);

  // One entry a call that reached the source, e.g. "OutCaps -> 0", "OutVolume -> 12".
  std::vector<std::string> Calls() const;

 private:
  struct State;
  class Source;
  std::shared_ptr<State> state_;
  std::unique_ptr<CapsSource> previous_;
};
