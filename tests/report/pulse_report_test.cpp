// The report against the private PulseAudio server: it names the server's default devices, shows
// the formats they take and the sink's present volume.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "device_records.h"
#include "device_report.h"
#include "pactl.h"

namespace {

using ::testing::ElementsAreArray;

constexpr std::uint64_t kVolumeNorm = 0x10000;  // the server's 100 %
constexpr char kAllColumns[] = " 8bit mono 16bit mono 8bit stereo 16bit stereo";
const std::vector<std::string> kEveryFormatLines = {std::string(" 11.025kHz :") + kAllColumns,
                                                    std::string(" 22.050kHz :") + kAllColumns,
                                                    std::string(" 44.100kHz :") + kAllColumns};

// The product name field holds 31 characters; these descriptions are plain ASCII.
std::string Cut31(const std::string& description) { return description.substr(0, 31); }

// The word a server volume reads as: 100 % is 0xffff, louder reads as 100 %, truncated.
unsigned VolumeWord(std::uint64_t raw) {
  return static_cast<unsigned>(std::min(raw, kVolumeNorm) * 0xffff / kVolumeNorm);
}

struct RawVolume {
  std::uint64_t left = 0;
  std::uint64_t right = 0;
};

// The sink's volume as the server stores it, after pactl has rounded the percentages.
bool ReadSinkVolume(RawVolume* volume) {
  bool ok = false;
  const std::string text = RunCommand("pactl get-sink-volume @DEFAULT_SINK@", &ok);
  std::smatch left, right;
  static const std::regex kLeft("front-left: (\\d+)"), kRight("front-right: (\\d+)");
  if (!ok || !std::regex_search(text, left, kLeft) || !std::regex_search(text, right, kRight)) {
    return false;
  }
  volume->left = std::stoull(left[1]);
  volume->right = std::stoull(right[1]);
  return true;
}

class PrivateServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") == nullptr) {
      GTEST_SKIP() << "PULSE_SERVER is not set: run through ctest, which starts the private server";
    }
    bool ok = false;
    sink_ = Trimmed(RunCommand("pactl get-default-sink", &ok));
    ASSERT_TRUE(ok) << "pactl cannot reach the private server at " << std::getenv("PULSE_SERVER");
    source_ = Trimmed(RunCommand("pactl get-default-source", &ok));
    ASSERT_TRUE(ok);
    sink_record_ = DeviceRecord("sinks", sink_);
    source_record_ = DeviceRecord("sources", source_);
    ASSERT_FALSE(sink_record_.isEmpty()) << "no record of the default sink " << sink_;
    ASSERT_FALSE(source_record_.isEmpty()) << "no record of the default source " << source_;
  }

  std::string sink_;
  std::string source_;
  QJsonObject sink_record_;
  QJsonObject source_record_;
};

// The server converts any PCM stream to its device's own format, so a device listing "pcm" takes
// all twelve formats; its sink is stereo, so it has separate left and right volumes.
TEST_F(PrivateServer, ReportNamesTheDefaultDevicesAndTheFormatsTheyTake) {
  ASSERT_TRUE(ListsFormat(sink_record_, "pcm") && ListsFormat(source_record_, "pcm"))
      << "the private server's devices are expected to take PCM";
  ASSERT_EQ(sink_record_["channel_map"].toString(), "front-left,front-right")
      << "the private server's sink is expected to be stereo";
  RawVolume volume;
  ASSERT_TRUE(ReadSinkVolume(&volume));
  char volume_line[64];
  std::snprintf(volume_line, sizeof(volume_line), " Present volume: L:%#x R:%#x",
                VolumeWord(volume.left), VolumeWord(volume.right));

  std::vector<std::string> expected = {"WaveOut driver: " +
                                       Cut31(sink_record_["description"].toString().toStdString())};
  expected.insert(expected.end(), kEveryFormatLines.begin(), kEveryFormatLines.end());
  expected.insert(
      expected.end(),
      {" Supports volume control (L/R independent)", volume_line,
       " /!\\ Does NOT claim sample-accurate position information", "",
       "WaveIn driver: " + Cut31(source_record_["description"].toString().toStdString())});
  expected.insert(expected.end(), kEveryFormatLines.begin(), kEveryFormatLines.end());

  EXPECT_THAT(Lines(BuildDeviceReport(QueryDefaultDevices())), ElementsAreArray(expected));
}

// Puts the sink back to 100 % when the test ends, as the recording tests need it.
class SinkVolumeRestorer {
 public:
  ~SinkVolumeRestorer() {
    bool ok = false;
    RunCommand("pactl set-sink-volume @DEFAULT_SINK@ 100%", &ok);
    if (!ok) ADD_FAILURE() << "could not put the sink volume back to 100 %";
  }
};

struct VolumeCase {
  const char* name;
  const char* left;
  const char* right;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

const VolumeCase kVolumeCases[] = {
    {"ThreeQuartersAndHalf", "75%", "50%"},
    {"LouderThanFullAndSilent", "150%", "0%"},
};

class SinkVolume : public PrivateServer, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SinkVolume, ShowsLeftAndRightScaledToFullWord) {
  const VolumeCase& c = GetParam();
  SinkVolumeRestorer restore;
  bool ok = false;
  RunCommand(std::string("pactl set-sink-volume @DEFAULT_SINK@ ") + c.left + " " + c.right, &ok);
  ASSERT_TRUE(ok) << "pactl could not set the sink volume";
  RawVolume volume;
  ASSERT_TRUE(ReadSinkVolume(&volume));
  char expected[64];
  std::snprintf(expected, sizeof(expected), " Present volume: L:%#x R:%#x", VolumeWord(volume.left),
                VolumeWord(volume.right));

  const std::vector<std::string> lines = Lines(BuildDeviceReport(QueryDefaultDevices()));

  EXPECT_THAT(lines, ::testing::Contains(std::string(expected)));
}

INSTANTIATE_TEST_SUITE_P(Settings, SinkVolume, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& param) { return std::string(param.param.name); });

// 30 letters, then one of two bytes across the 31-byte cut: the name must stop before it.
constexpr char kMonoDescription[] = "Report-Mono-123456789012345678\u00e9-tail";
constexpr char kMonoName[] = "Report-Mono-123456789012345678";

// A mono sink made default for the test's lifetime; the old default and the module come back.
class MonoDefaultSink {
 public:
  explicit MonoDefaultSink(const std::string& old_default) : old_default_(old_default) {
    bool ok = false;
    module_ = Trimmed(
        RunCommand("pactl load-module module-null-sink sink_name=sonimet_report_mono channels=1 "
                   "channel_map=mono sink_properties=device.description=" +
                       std::string(kMonoDescription),
                   &ok));
    if (!ok) module_.clear();
    if (ok) RunCommand("pactl set-default-sink sonimet_report_mono", &ok);
    ready_ = ok;
  }
  ~MonoDefaultSink() {
    bool ok = false;
    RunCommand("pactl set-default-sink " + old_default_, &ok);
    if (!ok) ADD_FAILURE() << "could not make " << old_default_ << " the default sink again";
    if (!module_.empty()) RunCommand("pactl unload-module " + module_, &ok);
  }
  MonoDefaultSink(const MonoDefaultSink&) = delete;
  MonoDefaultSink& operator=(const MonoDefaultSink&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string old_default_;
  std::string module_;
  bool ready_ = false;
};

// One channel: a volume but no separate left and right, and its level in both halves of the word.
// Its description is cut where a letter would be split.
TEST_F(PrivateServer, MonoSinkHasOneVolumeInBothHalves) {
  MonoDefaultSink mono(sink_);
  ASSERT_TRUE(mono.Ready()) << "the private server would not load a mono null sink";
  bool ok = false;
  RunCommand("pactl set-sink-volume @DEFAULT_SINK@ 60%", &ok);
  ASSERT_TRUE(ok);
  bool volume_ok = false;
  const std::string text = RunCommand("pactl get-sink-volume @DEFAULT_SINK@", &volume_ok);
  std::smatch raw;
  ASSERT_TRUE(volume_ok && std::regex_search(text, raw, std::regex("mono: (\\d+)"))) << text;
  const unsigned level = VolumeWord(std::stoull(raw[1]));

  WAVEOUTCAPSA caps{};
  ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
  EXPECT_STREQ(caps.szPname, kMonoName);
  EXPECT_EQ(caps.dwSupport, WAVECAPS_VOLUME);
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(WAVE_MAPPER, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, level | level << 16);
  char volume_line[32];
  std::snprintf(volume_line, sizeof(volume_line), " Present volume: %#x", level);
  EXPECT_THAT(Lines(BuildDeviceReport(QueryDefaultDevices())),
              ::testing::Contains(std::string(volume_line)));
}

}  // namespace
