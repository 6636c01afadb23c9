// The layer's own calls for choosing what to record from: the sources the audio server offers, and
// the one that opens with WAVE_MAPPER.
#pragma once

#include <string>
#include <vector>

#include "wave_types.h"

// One recording source as the audio server describes it.
struct WaveInSource {
  std::string Name;         // the server's name for it, which selects it
  std::string Description;  // the words a user knows it by
  DWORD Rate = 0;           // its native sampling rate
  bool Default = false;     // the server's default source
};

// The recording sources the audio server offers now, in its order. On failure the list is left
// alone and the code's text says why.
MMRESULT waveInListSources(std::vector<WaveInSource>* sources);
// The source that opens with WAVE_MAPPER from now on, by its name; empty for the server's default.
// A source that has gone is not replaced by another: the open fails.
void waveInSelectSource(const std::string& name);
std::string waveInSelectedSource();
