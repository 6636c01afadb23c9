// Texts for the wave result codes. A backend that fails records why (for example the audio
// server's own message), so the text given for that code names the cause. Each thread has its own
// record, as with errno: a failure on the audio server's thread never words one on the window's.
#pragma once

#include <string>

#include "wave_types.h"

// This thread's last failure's full text, given for code until another failure or the next open.
void SetLastWaveFailure(MMRESULT code, std::string text);
void ClearLastWaveFailure();
