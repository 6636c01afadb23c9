// The DevCaps action over scripted device answers: which queries it makes and the box it shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_records.h"
#include "device_report.h"
#include "recording_presenter.h"
#include "scripted_caps.h"

namespace {

using ::testing::ElementsAreArray;

TEST(ShowDeviceReport, ShowsTheReportInAPlainBoxUnderItsCaption) {
  const WAVEOUTCAPSA out = OutRecord("Speakers", 0xfff, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
  const WAVEINCAPSA in = InRecord("Microphone", WAVE_FORMAT_4M16);
  ScriptedCaps caps;
  caps.SetOutCaps(out);
  caps.SetVolume(0x7fffbfff);
  caps.SetInCaps(in);
  RecordedBoxes boxes;

  ShowDeviceReport();

  ASSERT_EQ(boxes.boxes().size(), 1u);
  const ShownBox& box = boxes.boxes()[0];
  EXPECT_EQ(box.caption, "Soundcard Device Capabilities");
  EXPECT_EQ(box.flags, 0u);  // an OK button and no icon
  EXPECT_EQ(box.text, BuildDeviceReport(Answers().Out(out).Volume(0x7fffbfff).In(in).q));
}

struct QueryCase {
  const char* name;
  DWORD support;
  MMRESULT out_result;
  std::vector<std::string> calls;
};
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// The volume is asked only of an output device that answered and claims volume control.
const QueryCase kQueryCases[] = {
    {"VolumeBit",
     WAVECAPS_VOLUME,
     MMSYSERR_NOERROR,
     {"OutCaps -> 0", "OutVolume -> 0", "InCaps -> 0"}},
    {"BothVolumeBits",
     WAVECAPS_VOLUME | WAVECAPS_LRVOLUME,
     MMSYSERR_NOERROR,
     {"OutCaps -> 0", "OutVolume -> 0", "InCaps -> 0"}},
    {"OnlyLeftRightBit", WAVECAPS_LRVOLUME, MMSYSERR_NOERROR, {"OutCaps -> 0", "InCaps -> 0"}},
    {"NoFeatures", WAVECAPS_SAMPLEACCURATE, MMSYSERR_NOERROR, {"OutCaps -> 0", "InCaps -> 0"}},
    {"OutputFails", WAVECAPS_VOLUME, MMSYSERR_NODEVICE, {"OutCaps -> 12", "InCaps -> 0"}},
};

class DeviceQueriesMade : public ::testing::TestWithParam<QueryCase> {};

TEST_P(DeviceQueriesMade, AsksVolumeOnlyWhenClaimed) {
  const QueryCase& c = GetParam();
  ScriptedCaps caps;
  caps.SetOutCaps(OutRecord("Out", 0, c.support));
  caps.SetOutCapsResult(c.out_result);
  RecordedBoxes boxes;

  ShowDeviceReport();

  EXPECT_THAT(caps.Calls(), ElementsAreArray(c.calls));
  EXPECT_EQ(boxes.boxes().size(), 1u);  // the report is shown whatever the devices answered
}

INSTANTIATE_TEST_SUITE_P(Support, DeviceQueriesMade, ::testing::ValuesIn(kQueryCases),
                         [](const auto& param) { return std::string(param.param.name); });

// What the queries answer reaches the report unchanged, failures included.
TEST(QueryDefaultDevices, PassesOnEachAnswer) {
  ScriptedCaps caps;
  caps.SetOutCaps(OutRecord("Speakers", WAVE_FORMAT_4S16, WAVECAPS_VOLUME));
  caps.SetVolumeResult(MMSYSERR_NOTSUPPORTED);
  caps.SetInCapsResult(MMSYSERR_NODEVICE);

  const DeviceQueries q = QueryDefaultDevices();

  EXPECT_EQ(q.out_result, MMSYSERR_NOERROR);
  EXPECT_STREQ(q.out_caps.szPname, "Speakers");
  EXPECT_EQ(q.out_caps.dwFormats, WAVE_FORMAT_4S16);
  EXPECT_EQ(q.volume_result, MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(q.in_result, MMSYSERR_NODEVICE);
}

}  // namespace
