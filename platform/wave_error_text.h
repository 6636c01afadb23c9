// Texts for the wave result codes. A backend that fails records why (for example the audio
// server's own message), so the text given for that code names the cause.
#pragma once

#include <string>

#include "wave_types.h"

// The last failure's full text, given for code until another failure or a successful open.
void SetLastWaveFailure(MMRESULT code, std::string text);
void ClearLastWaveFailure();
