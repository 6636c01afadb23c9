// The wave-audio calls the program makes. Each checks its arguments and answers with a result code,
// never a crash. Recording devices fill queued buffers in order on a thread of their own and post
// MM_WIM_DATA (see wave_message.h) to the window given at open.
#pragma once

#include "wave_types.h"

MMRESULT waveInOpen(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveInAddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveInStart(HWAVEIN hwi);
MMRESULT waveInReset(HWAVEIN hwi);  // stops and hands every queued buffer back, marked done
MMRESULT waveInClose(HWAVEIN hwi);  // WAVERR_STILLPLAYING while buffers are still queued
// The layer's own: waits until the device has handed the header back, at most milliseconds, so a
// caller that must have it back need not ask again and again. WAVERR_STILLPLAYING if it has not.
MMRESULT waveInWaitForBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh, DWORD milliseconds);
MMRESULT waveInGetErrorTextA(MMRESULT mmrError, char* pszText, UINT cchText);

MMRESULT waveInGetDevCapsA(UINT uDeviceID, WAVEINCAPSA* pwic, UINT cbwic);
MMRESULT waveOutGetDevCapsA(UINT uDeviceID, WAVEOUTCAPSA* pwoc, UINT cbwoc);
MMRESULT waveOutGetVolume(UINT uDeviceID, DWORD* pdwVolume);  // left low word, right high word
