// What the test build links in place of the programs' own choices: the waveIn calls and the
// capability calls go to whatever a test installs, else to the audio server as in the programs.
#pragma once

#include <memory>

#include "caps_source.h"
#include "wave_backend.h"

// Makes the waveIn calls go to driver (nullptr: the layer's own over the audio server); returns
// the one in use before.
std::shared_ptr<WaveInDriver> InstallWaveInDriver(std::shared_ptr<WaveInDriver> driver);

// Replaces the source the capability calls use (nullptr restores the audio server's); returns the
// previous one.
std::unique_ptr<CapsSource> SetCapsSource(std::unique_ptr<CapsSource> source);
