// Small builders for what the device queries answer, so a test row reads like the devices it
// describes.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "device_report.h"
#include "wave_audio.h"

// Copies up to the whole 32-byte field: a 32-character name ends up without its terminator.
template <std::size_t N>
void SetName(char (&field)[N], const char* name) {
  std::memcpy(field, name, strnlen(name, N));
}

inline WAVEOUTCAPSA OutRecord(const char* name, DWORD formats, DWORD support) {
  WAVEOUTCAPSA caps{};
  SetName(caps.szPname, name);
  caps.dwFormats = formats;
  caps.dwSupport = support;
  return caps;
}

inline WAVEINCAPSA InRecord(const char* name, DWORD formats) {
  WAVEINCAPSA caps{};
  SetName(caps.szPname, name);
  caps.dwFormats = formats;
  return caps;
}

// Answers of the three queries; a step left out stays failed with MMSYSERR_NODEVICE.
struct Answers {
  DeviceQueries q;
  Answers& Out(const WAVEOUTCAPSA& caps) {
    q.out_result = MMSYSERR_NOERROR;
    q.out_caps = caps;
    return *this;
  }
  Answers& Volume(DWORD volume) {
    q.volume_result = MMSYSERR_NOERROR;
    q.volume = volume;
    return *this;
  }
  Answers& In(const WAVEINCAPSA& caps) {
    q.in_result = MMSYSERR_NOERROR;
    q.in_caps = caps;
    return *this;
  }
  // A failed query whose record or word still holds something that must not be shown.
  Answers& OutFails(MMRESULT code, const WAVEOUTCAPSA& stale) {
    q.out_result = code;
    q.out_caps = stale;
    return *this;
  }
  Answers& VolumeFails(MMRESULT code, DWORD stale) {
    q.volume_result = code;
    q.volume = stale;
    return *this;
  }
  Answers& InFails(MMRESULT code, const WAVEINCAPSA& stale) {
    q.in_result = code;
    q.in_caps = stale;
    return *this;
  }
};

// The layer's own words for a result code, as the report quotes them.
inline std::string ErrorText(MMRESULT code) {
  char text[MAXERRORLENGTH] = {};
  if (waveInGetErrorTextA(code, text, sizeof(text)) != MMSYSERR_NOERROR) {
    return "error " + std::to_string(code);
  }
  return text;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line break>");
  return lines;
}
