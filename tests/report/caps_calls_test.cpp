// The capability and volume calls check their arguments before any device is asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device_records.h"
#include "scripted_caps.h"
#include "wave_audio.h"

namespace {

// Runs a table of capability and volume calls, each row a closure with its arguments built in and
// the result it must give. Every row becomes a test of its own, which installs a fresh scripted
// source, makes the call, and compares both the result and the number of calls the source saw. A
// separate test nests two sources to check that the outer one takes over again.
struct CallCase {
  const char* name;
  std::function<MMRESULT()> call;
  MMRESULT expected;
};
// GoogleTest finds this by argument type and prints the row's name; otherwise a failure would show
// the struct's raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// Shared targets at namespace scope, so the closures need no captures. Their contents are not
// checked.
WAVEOUTCAPSA out_record;
WAVEINCAPSA in_record;
DWORD volume_word;

// Each query takes exactly its own record size, 52 for output and 48 for input; 53 or the other
// record's size is refused. Device 0 is accepted here, although waveInOpen refuses it.
const CallCase kCallCases[] = {
    {"OutCapsMapper", [] { return waveOutGetDevCapsA(WAVE_MAPPER, &out_record, 52); },
     MMSYSERR_NOERROR},
    {"OutCapsDeviceZero", [] { return waveOutGetDevCapsA(0, &out_record, 52); }, MMSYSERR_NOERROR},
    {"OutCapsOtherDevice", [] { return waveOutGetDevCapsA(1, &out_record, 52); },
     MMSYSERR_BADDEVICEID},
    {"OutCapsNullRecord", [] { return waveOutGetDevCapsA(WAVE_MAPPER, nullptr, 52); },
     MMSYSERR_INVALPARAM},
    {"OutCapsInputRecordSize", [] { return waveOutGetDevCapsA(WAVE_MAPPER, &out_record, 48); },
     MMSYSERR_INVALPARAM},
    {"OutCapsLargerSize", [] { return waveOutGetDevCapsA(WAVE_MAPPER, &out_record, 53); },
     MMSYSERR_INVALPARAM},
    {"InCapsMapper", [] { return waveInGetDevCapsA(WAVE_MAPPER, &in_record, 48); },
     MMSYSERR_NOERROR},
    {"InCapsDeviceZero", [] { return waveInGetDevCapsA(0, &in_record, 48); }, MMSYSERR_NOERROR},
    {"InCapsOtherDevice", [] { return waveInGetDevCapsA(7, &in_record, 48); },
     MMSYSERR_BADDEVICEID},
    {"InCapsNullRecord", [] { return waveInGetDevCapsA(WAVE_MAPPER, nullptr, 48); },
     MMSYSERR_INVALPARAM},
    {"InCapsOutputRecordSize", [] { return waveInGetDevCapsA(WAVE_MAPPER, &in_record, 52); },
     MMSYSERR_INVALPARAM},
    {"InCapsZeroSize", [] { return waveInGetDevCapsA(WAVE_MAPPER, &in_record, 0); },
     MMSYSERR_INVALPARAM},
    {"VolumeMapper", [] { return waveOutGetVolume(WAVE_MAPPER, &volume_word); }, MMSYSERR_NOERROR},
    {"VolumeDeviceZero", [] { return waveOutGetVolume(0, &volume_word); }, MMSYSERR_NOERROR},
    {"VolumeOtherDevice", [] { return waveOutGetVolume(2, &volume_word); }, MMSYSERR_BADDEVICEID},
    {"VolumeNullWord", [] { return waveOutGetVolume(WAVE_MAPPER, nullptr); }, MMSYSERR_INVALPARAM},
};

class CapsCallArguments : public ::testing::TestWithParam<CallCase> {};

// A rejected call never reaches the device; an accepted one is answered by it.
TEST_P(CapsCallArguments, AreCheckedBeforeTheDeviceIsAsked) {
  const CallCase& c = GetParam();
  // Must exist before the call is made, and being new it starts the count at zero.
  ScriptedCaps caps;
  EXPECT_EQ(c.call(), c.expected);
  EXPECT_EQ(caps.Calls().size(), c.expected == MMSYSERR_NOERROR ? 1u : 0u);
}

// The row name becomes part of the test name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Calls, CapsCallArguments, ::testing::ValuesIn(kCallCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A scripted source installed inside another answers until it goes, then the outer one answers.
TEST(ScriptedCaps, RestoresTheSourceItReplaced) {
  ScriptedCaps outer;
  outer.SetOutCaps(OutRecord("Outer", 0, 0));
  {
    // The inner block ends this source's lifetime, which is what brings the outer one back.
    ScriptedCaps inner;
    inner.SetOutCaps(OutRecord("Inner", 0, 0));
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Inner");
  }
  // A new zeroed record, so the name compared below cannot be left over from the inner query.
  WAVEOUTCAPSA caps{};
  ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Outer");
}

}  // namespace
