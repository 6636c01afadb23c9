// The report is appended piece by piece into a fixed buffer, in the order the user reads it: the
// output device, its formats, features, volume and position accuracy, then the input device and
// its formats. A query that failed gets one plain line instead of the pieces its record would give.
#include "device_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "message_box.h"
#include "wave_audio.h"

namespace {

constexpr char kCaption[] = "Soundcard Device Capabilities";
constexpr int kVolumeTextSize = 20;

// One rate group of dwFormats: its header and its four bits in column order (8-bit mono, 16-bit
// mono, 8-bit stereo, 16-bit stereo; note the bits themselves go mono/stereo before 8/16 bit).
struct RateGroup {
  const char* header;
  DWORD bits[4];
};
constexpr RateGroup kRateGroups[] = {
    {" 11.025kHz :", {WAVE_FORMAT_1M08, WAVE_FORMAT_1M16, WAVE_FORMAT_1S08, WAVE_FORMAT_1S16}},
    {" 22.050kHz :", {WAVE_FORMAT_2M08, WAVE_FORMAT_2M16, WAVE_FORMAT_2S08, WAVE_FORMAT_2S16}},
    {" 44.100kHz :", {WAVE_FORMAT_4M08, WAVE_FORMAT_4M16, WAVE_FORMAT_4S08, WAVE_FORMAT_4S16}},
};
constexpr const char* kColumnTexts[] = {" 8bit mono", " 16bit mono", " 8bit stereo",
                                        " 16bit stereo"};

// A text of at most kReportBufferSize - 1 characters; appends past the end are cut, never overrun.
class ReportText {
 public:
  void Append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    const std::size_t room = sizeof(buffer_) - length_;
    if (room <= 1) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer_ + length_, room, format, args);
    va_end(args);
    if (written > 0) length_ += std::min<std::size_t>(static_cast<std::size_t>(written), room - 1);
  }
  std::string Text() const { return std::string(buffer_, length_); }

 private:
  char buffer_[kReportBufferSize] = {};
  std::size_t length_ = 0;
};

// The product name field may lack its terminator; never read past the 31 characters it can hold.
int NameLength(const char (&name)[MAXPNAMELEN]) {
  return static_cast<int>(strnlen(name, MAXPNAMELEN - 1));
}

void AppendNoAnswer(ReportText& text, MMRESULT result) {
  char reason[MAXERRORLENGTH];
  if (waveInGetErrorTextA(result, reason, sizeof(reason)) != MMSYSERR_NOERROR) {
    std::snprintf(reason, sizeof(reason), "error %u", result);
  }
  text.Append("(no device answered: %s)", reason);
}

void AppendFormatGroups(ReportText& text, DWORD formats) {
  for (const RateGroup& group : kRateGroups) {
    if ((formats & (group.bits[0] | group.bits[1] | group.bits[2] | group.bits[3])) == 0) continue;
    text.Append("%s", group.header);
    for (int column = 0; column < 4; ++column) {
      if (formats & group.bits[column]) text.Append("%s", kColumnTexts[column]);
    }
    text.Append("\n");
  }
}

void AppendFeatures(ReportText& text, DWORD support) {
  if (support & WAVECAPS_VOLUME) text.Append(" Supports volume control");
  if (support & WAVECAPS_LRVOLUME) text.Append(" (L/R independent)");
  text.Append("\n");
}

// Asked only when the device claims volume control; a failed query shows no numbers.
void AppendVolume(ReportText& text, DWORD support, MMRESULT result, DWORD volume) {
  if (!(support & WAVECAPS_VOLUME)) return;
  text.Append(" Present volume: ");
  if (result != MMSYSERR_NOERROR) {
    AppendNoAnswer(text, result);
  } else {
    char volume_text[kVolumeTextSize];
    if (support & WAVECAPS_LRVOLUME) {
      std::snprintf(volume_text, sizeof(volume_text), "L:%#x R:%#x", volume & 0xffffu,
                    volume >> 16);
    } else {
      std::snprintf(volume_text, sizeof(volume_text), "%#x", volume & 0xffffu);
    }
    text.Append("%s", volume_text);
  }
  text.Append("\n");
}

void AppendPositionAccuracy(ReportText& text, DWORD support) {
  if (support & WAVECAPS_SAMPLEACCURATE) {
    text.Append(" Claims sample-accurate position information\n");
  } else {
    text.Append(" /!\\ Does NOT claim sample-accurate position information\n");
  }
}

// The driver's line: its name, or why it gave no answer. Says whether it answered.
bool AppendDriverName(ReportText& text, const char* heading, MMRESULT result,
                      const char (&name)[MAXPNAMELEN]) {
  text.Append("%s", heading);
  if (result != MMSYSERR_NOERROR) {
    AppendNoAnswer(text, result);
    text.Append("\n");
    return false;
  }
  text.Append("%.*s\n", NameLength(name), name);
  return true;
}

void AppendOutput(ReportText& text, const DeviceQueries& q) {
  if (!AppendDriverName(text, "WaveOut driver: ", q.out_result, q.out_caps.szPname)) return;
  AppendFormatGroups(text, q.out_caps.dwFormats);
  AppendFeatures(text, q.out_caps.dwSupport);
  AppendVolume(text, q.out_caps.dwSupport, q.volume_result, q.volume);
  AppendPositionAccuracy(text, q.out_caps.dwSupport);
}

void AppendInput(ReportText& text, const DeviceQueries& q) {
  if (!AppendDriverName(text, "\nWaveIn driver: ", q.in_result, q.in_caps.szPname)) return;
  AppendFormatGroups(text, q.in_caps.dwFormats);
}

}  // namespace

std::string BuildDeviceReport(const DeviceQueries& queries) {
  ReportText text;
  AppendOutput(text, queries);
  AppendInput(text, queries);
  return text.Text();
}

DeviceQueries QueryDefaultDevices() {
  DeviceQueries q;
  q.out_result = waveOutGetDevCapsA(WAVE_MAPPER, &q.out_caps, sizeof(q.out_caps));
  if (q.out_result == MMSYSERR_NOERROR && (q.out_caps.dwSupport & WAVECAPS_VOLUME)) {
    q.volume_result = waveOutGetVolume(WAVE_MAPPER, &q.volume);
  }
  q.in_result = waveInGetDevCapsA(WAVE_MAPPER, &q.in_caps, sizeof(q.in_caps));
  return q;
}

void ShowDeviceReport() {
  const std::string text = BuildDeviceReport(QueryDefaultDevices());
  ApplicationMessageBox(text.c_str(), kCaption, MB_OK);
}
