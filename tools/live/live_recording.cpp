#include "live_recording.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "block_output.h"
#include "message_box.h"
#include "output_writer.h"
#include "sample_block.h"
#include "terminal_readout.h"
#include "text_format.h"
#include "wave_capture.h"
#include "wave_message.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitEnded = 0;
constexpr int kExitFailed = 1;

// The summary's name for what was recorded.
constexpr std::string_view kSummaryName = "live input";

// A working device hands back a block every 93 ms, and a server wakes a recording within about
// 2 s; this long without one, the device has gone away without saying so. It is longer than the
// audio layer takes to find a hung server (10 s), so that a hung server is named as such.
constexpr auto kSilenceBound = std::chrono::seconds(15);
constexpr auto kWatchInterval = std::chrono::milliseconds(500);

// A timer runs a day at most at a time.
constexpr int kLongestInterval = 24 * 3600 * 1000;

// SIGINT, SIGTERM and SIGHUP (the terminal closed) reach the event loop through a pipe: the handler
// does nothing but write.
int signal_pipe[2] = {-1, -1};

void OnEndSignal(int signal_number) {
  const int saved_errno = errno;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// The handlers only write to the pipe; a closed output shows as EPIPE instead of killing the
// program.
bool InstallSignalHandlers() {
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigaction(signal_number, &action, nullptr) != 0) return false;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

void SayOnStandardError(std::string_view text) {
  std::string line = std::string(kToolName) + ": ";
  line.append(text);
  line += '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

class LiveRecording;

// The capture cycle reports its failures in message boxes; here a box ends the recording.
class FailurePresenter : public MessageBoxPresenter {
 public:
  explicit FailurePresenter(LiveRecording& recording) : recording_(recording) {}
  int Show(QObject* owner, const std::string& text, const std::string& caption,
           unsigned flags) override;

 private:
  LiveRecording& recording_;
};

// Stands where the tuner's window stands: the notification target of the device, which hands
// MM_WIM_DATA on to the capture cycle, whose every block is read and written here.
class LiveRecording : public QObject {
 public:
  explicit LiveRecording(const AnalyseOptions& options)
      : options_(options),
        terminal_(!options.Json && isatty(STDOUT_FILENO) == 1),
        output_(options, terminal_ ? BlockOutput::Lines::kNone : BlockOutput::LinesFor(options),
                std::nullopt),
        readout_(StyleForTerminal(std::getenv("TERM"), std::getenv("NO_COLOR"))),
        capture_(this, [this](const SampleBlock& block, const BlockAnalysis& analysis) {
          Show(block, analysis);
        }) {}

  int Run();

  // The end with status 1, and its cause on standard error once the output is written; only the
  // first failure is told.
  void Fail(std::string_view cause) {
    if (ended_) return;
    End(kExitFailed);
    failure_ = cause;
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != WaveMessageEvent::EventType()) return QObject::event(event);
    const auto* wave = static_cast<WaveMessageEvent*>(event);
    const TMessage& message = wave->Message();
    if (message.Msg == MM_WIM_DATA) capture_.MMWimData(message);
    if (message.Msg == MM_WIM_LOST) capture_.MMWimLost(message, wave->Text());
    CheckStillRecording();
    return true;
  }

 private:
  // The loop ends with the first status set; what comes after it is not shown.
  void End(int status) {
    if (ended_) return;
    ended_ = true;
    status_ = status;
    QCoreApplication::exit(status);
  }

  // The block's reading, handed to the writer before the capture cycle queues the buffer again;
  // the cycle's own exact analysis of it is the one the reading starts from.
  void Show(const SampleBlock& block, const BlockAnalysis& exact) {
    if (ended_) return;
    last_block_ = Clock::now();
    std::string text;
    const BlockAnalysis analysis = output_.Add(block, exact, text);
    if (terminal_) text += readout_.Redraw(analysis);
    if (!text.empty()) Queue(std::move(text));
  }

  // A full queue drops the reading, counted; once the reader has caught up the run ends there,
  // so that no reading written after the gap hides it.
  void Queue(std::string text) {
    if (overflowing_ && !writer_.Full()) {
      Fail(DroppedText());
      return;
    }
    if (!writer_.Push(std::move(text))) overflowing_ = true;
  }

  std::string DroppedText() const {
    const std::size_t dropped = writer_.Dropped();
    char held[32];
    std::snprintf(held, sizeof held, "%.1f",
                  static_cast<double>(kOutputQueueReadings) * kBlockLength / kSampleRate);
    return "the reader of the output fell behind by more than the " +
           std::to_string(kOutputQueueReadings) + " readings (" + held +
           " s) the queue holds: " + std::to_string(dropped) +
           (dropped == 1 ? " reading" : " readings") + " dropped";
  }

  // Called on the loop's thread for the writer's failed write.
  void WriteFailed(int error) {
    // A reader that has gone (`| head`) has had what it wanted.
    if (error == EPIPE) {
      End(kExitEnded);
    } else {
      Fail(std::string("cannot write the output: ") + std::strerror(error));
    }
  }

  // A capture cycle that stops recording on its own has met a failure; one that has told of it
  // in a box has ended the run already.
  void CheckStillRecording() {
    if (ended_) return;
    if (capture_.Capturing == 0) {
      Fail("the recording stopped");
    } else if (Clock::now() - last_block_ > kSilenceBound) {
      Fail("no sound came from the recording device for " +
           std::to_string(std::chrono::seconds(kSilenceBound).count()) + " s");
    }
  }

  const AnalyseOptions& options_;
  const bool terminal_;
  BlockOutput output_;
  TerminalReadout readout_;
  WaveCapture capture_;
  Clock::time_point last_block_;
  bool ended_ = false;
  int status_ = kExitEnded;
  std::string failure_;       // the first failure, told once the output is written
  bool overflowing_ = false;  // the writer's queue has been full since the last reading
  // Last: its thread goes first, before anything it calls on.
  OutputWriter writer_{STDOUT_FILENO, kOutputQueueReadings, [this](int error) {
                         QMetaObject::invokeMethod(
                             this, [this, error] { WriteFailed(error); }, Qt::QueuedConnection);
                       }};
};

int FailurePresenter::Show(QObject* /*owner*/, const std::string& text, const std::string& caption,
                           unsigned /*flags*/) {
  recording_.Fail(text.empty() ? caption : text);
  return IDOK;
}

int LiveRecording::Run() {
  std::unique_ptr<MessageBoxPresenter> previous =
      SetMessageBoxPresenter(std::make_unique<FailurePresenter>(*this));
  capture_.Start();
  const bool recording = capture_.Capturing != 0;
  if (!recording) Fail("the recording did not start");  // the box has told why, if there was one

  if (!ended_) {
    if (!terminal_ && BlockOutput::LinesFor(options_) == BlockOutput::Lines::kTable) {
      writer_.Push(TableHeader(options_.Assist));
    }
    last_block_ = Clock::now();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, this, [this] { CheckStillRecording(); });
    watch.start(kWatchInterval);
    QTimer duration;
    duration.setSingleShot(true);
    duration.setTimerType(Qt::PreciseTimer);
    if (options_.Duration > 0) {
      const auto deadline =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                             std::min(options_.Duration, kLongestDuration)));
      // A timer's interval is an int of milliseconds: a long duration takes several rounds.
      const auto arm = [&duration, deadline] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        duration.start(std::min(left, std::chrono::milliseconds(kLongestInterval)));
      };
      QObject::connect(&duration, &QTimer::timeout, this, [this, deadline, arm] {
        if (Clock::now() >= deadline) {
          End(kExitEnded);
        } else {
          arm();
        }
      });
      arm();
    }
    QSocketNotifier signal_notifier(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&signal_notifier, &QSocketNotifier::activated, this, [this] {
      char drained[16];
      while (read(signal_pipe[0], drained, sizeof drained) > 0) {
      }
      End(kExitEnded);
    });

    // From here on this thread takes the ending signals; the audio layer's threads, started by
    // now, keep them blocked.
    const sigset_t end_signals = EndSignals();
    pthread_sigmask(SIG_UNBLOCK, &end_signals, nullptr);
    if (!ended_) QCoreApplication::exec();
  }

  // Bounded: a device that does not hand its buffers back is reset.
  capture_.Stop();
  capture_.Close();
  SetMessageBoxPresenter(std::move(previous));

  std::string last;
  // On a terminal the reading's line is ended, so that what follows stands on its own.
  if (terminal_) last += readout_.Finish();
  if (recording && options_.Summary) output_.AppendSummary(last, kSummaryName);
  if (!last.empty()) writer_.PushLast(std::move(last));
  // What the reader has not taken yet is written before the end, unless a further signal says
  // not to wait.
  const std::size_t unwritten = writer_.Finish(signal_pipe[0]);
  if (writer_.Dropped() > 0 && failure_.empty()) failure_ = DroppedText();
  if (unwritten > 0 && failure_.empty()) {
    failure_ = std::to_string(unwritten) + (unwritten == 1 ? " reading was" : " readings were") +
               " not written: the reader of the output did not take them";
  }
  if (!failure_.empty()) {
    SayOnStandardError(failure_);
    status_ = kExitFailed;
  }
  return status_;
}

}  // namespace

int RunLive(int& argc, char** argv, const AnalyseOptions& options) {
  // Blocked until the loop runs, in this thread and so in every thread started meanwhile.
  const sigset_t end_signals = EndSignals();
  pthread_sigmask(SIG_BLOCK, &end_signals, nullptr);
  if (!InstallSignalHandlers()) {
    SayOnStandardError(std::string("cannot set up signal handling: ") + std::strerror(errno));
    return kExitFailed;
  }
  // Qt takes the user's locale; the numbers written must not (a decimal comma would break the
  // table and the JSON), so the program's locale is put back as it was.
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  QCoreApplication application(argc, argv);
  std::setlocale(LC_ALL, locale.c_str());

  LiveRecording recording(options);
  return recording.Run();
}
