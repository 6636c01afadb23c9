// The report when no audio server answers: one that is not there, and one that takes the
// connection but never replies. Either way the calls fill nothing, the report says so, and the
// button returns. How long it took is printed; the test's time limit in ctest catches a hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_records.h"
#include "device_report.h"
#include "recording_presenter.h"
#include "scoped_env.h"
#include "silent_server.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Shows the report and prints how long the button took.
std::vector<std::string> PressDevCaps(const char* what) {
  RecordedBoxes boxes;
  const auto start = std::chrono::steady_clock::now();
  ShowDeviceReport();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: the report was shown after %.3f s\n", what, seconds);
  ::testing::Test::RecordProperty("seconds", std::to_string(seconds));
  if (boxes.boxes().size() != 1) {
    ADD_FAILURE() << "expected one box, got " << boxes.boxes().size();
    return {};
  }
  return Lines(boxes.boxes()[0].text);
}

// Records the calls must leave as they were when they fail.
struct Untouched {
  WAVEOUTCAPSA out;
  WAVEINCAPSA in;
  DWORD volume;
  Untouched() {
    std::memset(&out, 0xAB, sizeof(out));
    std::memset(&in, 0xAB, sizeof(in));
    std::memset(&volume, 0xAB, sizeof(volume));
  }
  bool Same(const Untouched& other) const {
    return std::memcmp(&out, &other.out, sizeof(out)) == 0 &&
           std::memcmp(&in, &other.in, sizeof(in)) == 0 && volume == other.volume;
  }
};

void ExpectCallsFailAndFillNothing() {
  const Untouched before;
  Untouched after;
  EXPECT_NE(waveOutGetDevCapsA(WAVE_MAPPER, &after.out, sizeof(after.out)), MMSYSERR_NOERROR);
  EXPECT_NE(waveInGetDevCapsA(WAVE_MAPPER, &after.in, sizeof(after.in)), MMSYSERR_NOERROR);
  EXPECT_NE(waveOutGetVolume(WAVE_MAPPER, &after.volume), MMSYSERR_NOERROR);
  EXPECT_TRUE(after.Same(before)) << "a failed call wrote into its record";
}

// In the words Start uses for the same fault.
TEST(NoServer, ReportSaysNoDeviceAnswered) {
  ScopedEnv address("PULSE_SERVER", "unix:/nonexistent/sonimet/native");
  ExpectCallsFailAndFillNothing();
  const char* const kWhy = "(no device answered: No audio server is running (Connection refused))";
  EXPECT_THAT(PressDevCaps("no server"), ElementsAre(std::string("WaveOut driver: ") + kWhy, "",
                                                     std::string("WaveIn driver: ") + kWhy));
}

TEST(SilentServer, ReportSaysNoDeviceAnsweredAfterTheWait) {
  SilentServer server;
  ASSERT_FALSE(server.Address().empty()) << "could not make a listening socket under /tmp";
  ScopedEnv address("PULSE_SERVER", server.Address());
  ExpectCallsFailAndFillNothing();
  EXPECT_THAT(
      PressDevCaps("silent server"),
      ElementsAre(AllOf(StartsWith("WaveOut driver: "),
                        HasSubstr("no device answered: The audio server did not answer in time")),
                  "",
                  AllOf(StartsWith("WaveIn driver: "),
                        HasSubstr("no device answered: The audio server did not answer in time"))));
}

}  // namespace
