/*
 * Turns a wave result code into text. A failing call records its code and cause with
 * SetLastWaveFailure, and waveInGetErrorTextA prefers those words to the fixed table when asked
 * about that same code on the same thread. Clearing records success with empty text, which sends
 * later queries back to the table.
 */
#include "wave_error_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fault_words.h"
#include "wave_audio.h"

namespace {

struct CodeText {
  MMRESULT code;
  const char* text;
};

constexpr CodeText kCodeTexts[] = {
    {MMSYSERR_NOERROR, "No error"},
    {MMSYSERR_ERROR, fault_words::kServerError},
    {MMSYSERR_BADDEVICEID, "No recording device has that identifier"},
    {MMSYSERR_NOTENABLED, fault_words::kAccessRefused},
    {MMSYSERR_ALLOCATED, fault_words::kDeviceBusy},
    {MMSYSERR_INVALHANDLE, "The device handle is not open"},
    {MMSYSERR_NODRIVER, "No audio driver is installed"},
    {MMSYSERR_NOMEM, "Out of memory"},
    {MMSYSERR_NOTSUPPORTED, "The call is not supported"},
    {MMSYSERR_BADERRNUM, "Unknown error code"},
    {MMSYSERR_INVALFLAG, "The flags are not valid"},
    {MMSYSERR_INVALPARAM, "A parameter is not valid"},
    {MMSYSERR_NODEVICE, "No audio server or recording device is available"},
    {WAVERR_BADFORMAT, fault_words::kFormatRefused},
    {WAVERR_STILLPLAYING, "The device still holds buffers"},
    {WAVERR_UNPREPARED, "The buffer header is not prepared"},
};

struct LastFailure {
  MMRESULT code = MMSYSERR_NOERROR;
  std::string text;
};
thread_local LastFailure last_failure;

const char* FixedText(MMRESULT code) {
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

}  // namespace

void SetLastWaveFailure(MMRESULT code, std::string text) {
  last_failure.code = code;
  last_failure.text = std::move(text);
}

void ClearLastWaveFailure() { SetLastWaveFailure(MMSYSERR_NOERROR, {}); }

MMRESULT waveInGetErrorTextA(MMRESULT mmrError, char* pszText, UINT cchText) {
  if (pszText == nullptr || cchText == 0) return MMSYSERR_INVALPARAM;
  std::string text;
  MMRESULT result = MMSYSERR_NOERROR;
  // An empty record, or one for another code, falls through to the table: after a recorded
  // MMSYSERR_NODEVICE, MMSYSERR_NOMEM still reads "Out of memory".
  if (mmrError != MMSYSERR_NOERROR && mmrError == last_failure.code) text = last_failure.text;
  if (text.empty()) {
    if (const char* fixed = FixedText(mmrError)) {
      text = fixed;
    } else {
      // The buffer is filled even so: 99, with nothing recorded for it, gives "Unknown error code
      // 99" along with MMSYSERR_BADERRNUM.
      text = "Unknown error code " + std::to_string(mmrError);
      result = MMSYSERR_BADERRNUM;
    }
  }
  // One byte is kept for the terminator; cchText is at least 1 here, so the subtraction cannot
  // wrap. With cchText 4 and the four bytes of "abé", length drops from 3 to 2 and "ab" is
  // written.
  std::size_t length = std::min<std::size_t>(text.size(), cchText - 1);
  // Never cut a UTF-8 character in two (a server's message may be translated).
  while (length < text.size() && length > 0 && (text[length] & 0xC0) == 0x80) --length;
  std::memcpy(pszText, text.data(), length);
  pszText[length] = '\0';
  return result;
}
