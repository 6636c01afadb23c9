// The capability and volume answers of the audio server (PulseAudio): the default sink stands for
// the wave output device, the default source for the wave input device.
#pragma once

#include <memory>

#include "caps_source.h"

// Each query opens its own short-lived connection and gives up after kPulseBound (1.5 s).
std::unique_ptr<CapsSource> MakePulseCaps();
