// The recording cycle over a real audio server, seen through the window: a tone played into the
// private server's sink is what the default source records.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture_harness.h"
#include "image.h"
#include "main_window.h"
#include "readout_colours.h"
#include "recording_presenter.h"
#include "recording_device.h"
#include "track_bar.h"
#include "wave_test_support.h"

namespace {

using namespace std::chrono_literals;

// A generous bound on Stop: a working device returns its buffers within two block times, a dead
// one is reset after about a second. Beyond this the window would have hung; how fast Stop is
// belongs to the benchmarks.
constexpr auto kStopBound = 5000ms;
// A reading takes a block or two once the server delivers (about 0.1 to 0.5 s here); a loaded
// machine's server can lag by seconds. These bounds only tell a slow reading from none at all.
constexpr auto kReadingBound = 4000ms;

// What the window shows.
struct Readout {
  QString frequency;
  QColor colour;
  QString note;
  QString cents;
  int meter = 0;
  QImage scope;
  bool operator==(const Readout&) const = default;
};

Readout ReadoutOf(TForm1& form) {
  return {form.FreqLabel->text(),  form.FreqLabel->palette().color(QPalette::WindowText),
          form.NoteLabel->text(),  form.CentLabel->text(),
          form.TrackBar1->value(), form.Image1->Bitmap().copy()};
}

bool Reads(const Readout& readout, double low, double high, const QString& note) {
  bool number = false;
  const double frequency = readout.frequency.toDouble(&number);
  return number && frequency >= low && frequency <= high && readout.colour == kLime &&
         readout.note == note;
}


std::chrono::milliseconds Timed(const std::function<void()>& action) {
  const auto began = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               began);
}

// Runs the private server's control script; answers its exit status. flavour: which server
// (pulseaudio by default, or pipewire).
int PulseScript(const QStringList& arguments, const QString& directory = {},
                const QString& flavour = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!directory.isEmpty()) environment.insert("SONIMET_PULSE_DIR", directory);
  if (!flavour.isEmpty()) environment.insert("SONIMET_PULSE_FLAVOUR", flavour);
  process.setProcessEnvironment(environment);
  process.start("bash", QStringList{qEnvironmentVariable("SONIMET_PULSE_SCRIPT")} + arguments);
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Notes the readout the window showed after each block: a message's arrival shows the previous
// block's readout, and the last one is read at the end. Only buffers count: a loaded machine may
// also drop sound, and that message hands back no buffer.
class BlockLog : public QObject {
 public:
  explicit BlockLog(TForm1& form) : form_(form) {
    form.Capture().MessageTarget()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == WaveMessageEvent::EventType() &&
        static_cast<WaveMessageEvent*>(event)->Message().Msg == MM_WIM_DATA) {
      readouts.push_back(ReadoutOf(form_));
    }
    return false;
  }
  std::vector<Readout> readouts;

 private:
  TForm1& form_;
};

class LiveCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariable("SONIMET_PULSE_SCRIPT").isEmpty()) {
      GTEST_SKIP() << "SONIMET_PULSE_SCRIPT is not set: run through ctest, which starts the "
                      "private audio server these tests record from";
    }
    form = std::make_unique<TForm1>();
  }

  WaveCapture& capture() { return form->Capture(); }
  bool ShowsA() { return Reads(ReadoutOf(*form), 439.5, 440.5, "A"); }

  RecordedBoxes boxes;
  std::unique_ptr<TForm1> form;
};

// The tests that record from the shared private server.
class SharedServerTest : public LiveCaptureTest {
 protected:
  void SetUp() override {
    LiveCaptureTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(PulseScript({"play", "440"}), 0);
  }
  void TearDown() override {
    if (form) form->close();
    if (!IsSkipped()) PulseScript({"stop-tone"});
  }
};

TEST_F(SharedServerTest, FollowsTheToneStopsAndStartsAgain) {
  BlockLog log(*form);
  form->Button1->click();
  ASSERT_EQ(capture().Capturing, 1) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
  // The designed captions already read 440.0 and A: only a handled block counts.
  QElapsedTimer reading;
  reading.start();
  ASSERT_TRUE(WaitUntil([&] { return !log.readouts.empty() && ShowsA(); }, kReadingBound))
      << "shows " << ReadoutOf(*form).frequency.toStdString() << " after " << log.readouts.size()
      << " blocks";
  RecordProperty("first_reading_ms", static_cast<int>(reading.elapsed()));

  // A new tone. The change reaches the recording after the old tone's last block (A), perhaps
  // after some silence (0.0); the first block after those may hold both tones, and C shows by the
  // second block after it.
  const size_t before_change = log.readouts.size();
  ASSERT_EQ(PulseScript({"play", "262"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return ReadoutOf(*form).note == "C"; }, kReadingBound));
  log.readouts.push_back(ReadoutOf(*form));
  size_t shows_c = before_change;
  while (log.readouts[shows_c].note != "C") ++shows_c;
  size_t onset = before_change;
  std::string seen;
  for (size_t i = before_change; i < log.readouts.size(); ++i) {
    const Readout& readout = log.readouts[i];
    if (i < shows_c && (readout.note == "A" || readout.frequency == "0.0")) onset = i + 1;
    seen += ' ';
    seen += readout.frequency.toStdString();
    seen += readout.note.toStdString();
  }
  EXPECT_LE(shows_c - onset, 2u) << "blocks of the new tone before C showed; readouts:" << seen;

  ASSERT_EQ(PulseScript({"play", "440"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return ShowsA(); }, kReadingBound));
  const size_t messages_before = log.readouts.size();
  const auto stopping = Timed([&] { form->StopButton->click(); });
  EXPECT_LT(stopping, kStopBound);
  EXPECT_EQ(capture().Capturing, 0);

  // Stop returned once the device had handed both buffers back, so their two late messages are
  // already posted; they come now and change nothing on screen.
  const Readout stopped = ReadoutOf(*form);
  QCoreApplication::sendPostedEvents(capture().MessageTarget(), WaveMessageEvent::EventType());
  EXPECT_EQ(log.readouts.size(), messages_before + 2);
  EXPECT_TRUE(ReadoutOf(*form) == stopped);

  ASSERT_EQ(PulseScript({"play", "262"}), 0);
  form->Button1->click();
  EXPECT_EQ(capture().Capturing, 1);
  EXPECT_TRUE(WaitUntil([&] { return Reads(ReadoutOf(*form), 261, 263, "C"); }, kReadingBound));
  EXPECT_TRUE(boxes.boxes().empty());
}

// Closing or destroying the window mid-recording: the device must have let go of the buffers
// (fields of the window) and be closed before they are freed. A closed device's source is gone, so
// nothing can write later; under AddressSanitizer a write before that would abort.
TEST_F(SharedServerTest, WindowGoesAwayWhileRecording) {
  for (bool close_first : {true, false}) {
    SCOPED_TRACE(close_first ? "closed, then destroyed" : "destroyed");
    form = std::make_unique<TForm1>();
    form->Button1->click();
    ASSERT_EQ(capture().Capturing, 1);
    const HWAVEIN handle = capture().WaveIn;
    {
      BlockLog log(*form);
      ASSERT_TRUE(WaitUntil([&] { return log.readouts.size() >= 2; }, kReadingBound));
    }
    // Part of the way into the next buffer.
    const std::shared_ptr<RecordingDevice> device = FindDevice(handle);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(
        WaitUntil([&] { return device->FrontRemaining() < kBufferBytes; }, kReadingBound));
    if (close_first) form->close();
    form.reset();
    EXPECT_TRUE(device->Closed()) << "the device outlived its window";
    EXPECT_EQ(FindDevice(handle), nullptr);
    EXPECT_EQ(device->QueuedCount(), 0) << "buffers of a window that is gone";
  }
}

// The tests that bring their own server, or none.
class OwnServerTest : public LiveCaptureTest {
 protected:
  void SetUp() override {
    LiveCaptureTest::SetUp();
    previous_server_ = qgetenv("PULSE_SERVER");
  }
  void TearDown() override {
    if (form) form->close();
    form.reset();
    if (own_dir_) Own({"stop"});
    qputenv("PULSE_SERVER", previous_server_);
  }

  // Starts a server of this test's own under a temporary directory and records from it.
  void StartOwnServer(const QString& flavour = {}) {
    flavour_ = flavour;
    own_dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(own_dir_->isValid());
    ASSERT_EQ(Own({"start"}), 0);
    qputenv("PULSE_SERVER", ("unix:" + own_dir_->path() + "/native").toUtf8());
  }
  // The control script for this test's own server.
  int Own(const QStringList& arguments) {
    return PulseScript(arguments, own_dir_->path(), flavour_);
  }

  std::unique_ptr<QTemporaryDir> own_dir_;
  QString flavour_;
  QByteArray previous_server_;
};

TEST_F(OwnServerTest, NoServerShowsTheOpenFailureAndStaysIdle) {
  QTemporaryDir empty;
  qputenv("PULSE_SERVER", ("unix:" + empty.path() + "/native").toUtf8());

  form->Button1->click();

  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Failed to open waveform input device.");
  EXPECT_EQ(boxes.boxes()[0].text, "No audio server is running (Connection refused)");
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(capture().WaveIn, nullptr);
  // Idle: Stop has nothing to stop and says nothing.
  form->StopButton->click();
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The server dies mid-recording: the recording ends by itself with one box naming the cause, the
// last frequency stays but no longer looks live, Stop has nothing to wait for, and once a server is
// back Start records from it. On PulseAudio and on PipeWire's PulseAudio service.
class ServerLossTest : public OwnServerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerLossTest, KilledServerEndsTheRecordingAndStartWorksOnceItIsBack) {
  const QString flavour = GetParam();
  if (flavour == "pipewire" && QStandardPaths::findExecutable("pipewire-pulse").isEmpty()) {
    GTEST_SKIP() << "pipewire-pulse is not installed";
  }
  StartOwnServer(flavour);
  // Moderate: PipeWire's monitor of a stereo sink, mixed to mono, is louder than the tone.
  ASSERT_EQ(Own({"play", "440", "0.3"}), 0);
  form->Button1->click();
  ASSERT_EQ(capture().Capturing, 1) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
  const HWAVEIN handle = capture().WaveIn;
  BlockLog log(*form);
  ASSERT_TRUE(WaitUntil([&] { return !log.readouts.empty() && ShowsA(); }, kReadingBound));

  QElapsedTimer since_kill;
  since_kill.start();
  ASSERT_EQ(Own({"kill-server"}), 0);

  ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }, kReadingBound))
      << "nothing told of the loss";
  std::printf("the loss was told %lld ms after the kill began\n",
              static_cast<long long>(since_kill.elapsed()));
  EXPECT_EQ(boxes.boxes()[0].text,
            "The audio server stopped while recording (Connection terminated)");
  EXPECT_EQ(boxes.boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.boxes()[0].flags, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(capture().Capturing, 0);
  EXPECT_EQ(FindDevice(handle), nullptr) << "the lost device is still open";
  // A block or two may have come between the last look and the loss; whatever it read stays.
  const Readout lost = ReadoutOf(*form);
  EXPECT_EQ(lost.colour, kDarkGreen);
  EXPECT_EQ(lost.note, "");
  EXPECT_EQ(lost.cents, "");
  EXPECT_FALSE(lost.frequency.isEmpty());
  // The lost device's late messages come and go; nothing more is said or shown.
  WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_TRUE(ReadoutOf(*form) == lost);

  const auto stopping = Timed([&] { form->StopButton->click(); });
  EXPECT_LT(stopping, kStopBound);
  std::printf("Stop after the loss took %lld ms\n", static_cast<long long>(stopping.count()));

  ASSERT_EQ(Own({"start"}), 0);
  ASSERT_EQ(Own({"play", "262", "0.3"}), 0);
  form->Button1->click();
  ASSERT_EQ(capture().Capturing, 1) << boxes.boxes().back().text;
  EXPECT_TRUE(WaitUntil([&] { return Reads(ReadoutOf(*form), 261, 263, "C"); }, kReadingBound));
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Server, ServerLossTest, ::testing::Values("pulseaudio", "pipewire"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           return std::string(row.param);
                         });

}  // namespace
