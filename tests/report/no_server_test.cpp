// The report when no audio server answers: one that is not there, and one that takes the
// connection but never replies. Either way the calls fill nothing, the report says so, and the
// button returns. How long it took is printed; the test's time limit in ctest catches a hang.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_records.h"
#include "device_report.h"
#include "recording_presenter.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Points the layer at a server address for the test's lifetime.
class ServerAddress {
 public:
  explicit ServerAddress(const std::string& socket_path) {
    const char* old = std::getenv("PULSE_SERVER");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    setenv("PULSE_SERVER", ("unix:" + socket_path).c_str(), 1);
  }
  ~ServerAddress() {
    if (had_old_) {
      setenv("PULSE_SERVER", old_.c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
    }
  }

 private:
  bool had_old_ = false;
  std::string old_;
};

// A socket that takes connections into its queue and never says a word.
class SilentServer {
 public:
  SilentServer() {
    char dir_template[] = "/tmp/sonimet-silent-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return;
    dir_ = dir_template;
    path_ = dir_ + "/native";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd_, 16) != 0) {
      path_.clear();
    }
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string dir_;
  std::string path_;
};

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

TEST(NoServer, ReportSaysNoDeviceAnswered) {
  ServerAddress address("/nonexistent/sonimet/native");
  ExpectCallsFailAndFillNothing();
  EXPECT_THAT(
      PressDevCaps("no server"),
      ElementsAre(AllOf(StartsWith("WaveOut driver: "), HasSubstr("no device answered")), "",
                  AllOf(StartsWith("WaveIn driver: "), HasSubstr("no device answered"))));
}

TEST(SilentServer, ReportSaysNoDeviceAnsweredAfterTheWait) {
  SilentServer server;
  if (server.Path().empty()) GTEST_SKIP() << "could not make a listening socket under /tmp";
  ServerAddress address(server.Path());
  ExpectCallsFailAndFillNothing();
  EXPECT_THAT(
      PressDevCaps("silent server"),
      ElementsAre(AllOf(StartsWith("WaveOut driver: "), HasSubstr("no device answered")), "",
                  AllOf(StartsWith("WaveIn driver: "), HasSubstr("no device answered"))));
}

}  // namespace
