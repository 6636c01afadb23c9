// The sound device capabilities report: what the default output and input devices claim.
#pragma once

#include <string>

#include "wave_types.h"

inline constexpr int kReportBufferSize = 1024;

// What the three queries answered. A query that failed leaves its record unset: it is never read.
struct DeviceQueries {
  MMRESULT out_result = MMSYSERR_NODEVICE;
  WAVEOUTCAPSA out_caps{};
  MMRESULT volume_result = MMSYSERR_NODEVICE;
  DWORD volume = 0;
  MMRESULT in_result = MMSYSERR_NODEVICE;
  WAVEINCAPSA in_caps{};
};

// Builds the report text from the answers; pure.
std::string BuildDeviceReport(const DeviceQueries& queries);

// Asks the default devices through the wave-audio layer.
DeviceQueries QueryDefaultDevices();

// The DevCaps button: queries, builds and shows the report in a plain modal box.
void ShowDeviceReport();
