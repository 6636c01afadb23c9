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
#include <cstdlib>
#include <chrono>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "block_output.h"
#include "capture_events.h"
#include "terminal_readout.h"
#include "text_format.h"
#include "wave_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitEnded = 0;
constexpr int kExitFailed = 1;

// The summary's name for what was recorded.
constexpr std::string_view kSummaryName = "live input";

// A working device hands back a block every 93 ms, and a server wakes a recording within about
// 2 s; this long without one, the server or the device has gone away without saying so.
constexpr auto kSilenceBound = std::chrono::seconds(5);

// --duration: beyond a hundred years is as good as forever; a timer runs a day at most at a time.
constexpr double kLongest = 100.0 * 365 * 24 * 3600;
constexpr int kLongestInterval = 24 * 3600 * 1000;

// SIGINT and SIGTERM reach the event loop through a pipe: the handler does nothing but write.
int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t end_signalled = 0;

void OnEndSignal(int signal_number) {
  const int saved_errno = errno;
  end_signalled = 1;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// Handlers without SA_RESTART, so that a write blocked on a reader that stalls gives way to the
// signal; a closed output shows as EPIPE instead of killing the program.
bool InstallSignalHandlers() {
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0) {
    return false;
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// Writes all of text to standard output at once; answers 0 or the errno of the failed write. A
// write interrupted by an ending signal is given up: the recording is ending anyway.
int WriteOut(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    if (written >= 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno != EINTR) {
      return errno;
    } else if (end_signalled) {
      return 0;
    }
  }
  return 0;
}

void SayOnStandardError(std::string_view text) {
  std::string line = std::string(kToolName) + ": ";
  line.append(text);
  line += '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// Stands where the tuner's window stands: it owns the capture cycle, whose every block is read
// and written here, and any failure of which ends the run.
class LiveRecording : public QObject, public CaptureEvents {
 public:
  explicit LiveRecording(const AnalyseOptions& options)
      : options_(options),
        terminal_(!options.Json && isatty(STDOUT_FILENO) == 1),
        output_(options, terminal_ ? BlockOutput::Lines::kNone : BlockOutput::LinesFor(options),
                std::nullopt),
        readout_(StyleForTerminal(std::getenv("TERM"), std::getenv("NO_COLOR"))),
        capture_(*this) {
    silence_.setSingleShot(true);
    QObject::connect(&silence_, &QTimer::timeout, this, [this] {
      Fail("no sound came from the recording device for " +
           std::to_string(std::chrono::seconds(kSilenceBound).count()) + " s");
    });
  }

  int Run();

  // One line on standard error, then the end with status 1; only the first failure is told.
  void Fail(std::string_view cause) {
    if (ended_) return;
    End(kExitFailed);
    // On a terminal the reading's line is ended first, so that the error stands on its own.
    if (terminal_) {
      text_ += readout_.Finish();
      [[maybe_unused]] const int ignored = WriteOut(text_);
      text_.clear();
    }
    SayOnStandardError(cause);
  }

  // The block's reading, written before the capture cycle queues the buffer again; the cycle's
  // own exact analysis of it is the one the reading starts from.
  void BlockCaptured(const SampleBlock& block, const BlockAnalysis& exact) override {
    if (ended_) return;
    silence_.start(kSilenceBound);
    const BlockAnalysis analysis = output_.Add(block, exact, text_);
    if (terminal_) text_ += readout_.Redraw(analysis);
    Flush();
  }

  void CaptureFailed(const CaptureFailure& failure) override { Fail(failure.text); }

 private:
  // The loop ends with the first status set; what comes after it is not shown.
  void End(int status) {
    if (ended_) return;
    ended_ = true;
    status_ = status;
    QCoreApplication::exit(status);
  }

  void Flush() {
    const int error = WriteOut(text_);
    text_.clear();
    if (error == 0) return;
    // A reader that has gone (`| head`) has had what it wanted.
    if (error == EPIPE) {
      End(kExitEnded);
    } else {
      Fail(std::string("cannot write the output: ") + std::strerror(error));
    }
  }

  const AnalyseOptions& options_;
  const bool terminal_;
  BlockOutput output_;
  TerminalReadout readout_;
  WaveCapture capture_;
  QTimer silence_;    // runs out when no block has come for kSilenceBound
  std::string text_;  // the output of one block, kept to reuse its storage
  bool ended_ = false;
  int status_ = kExitEnded;
};

int LiveRecording::Run() {
  capture_.Start();
  const bool recording = capture_.Capturing != 0;
  if (!recording) Fail("the recording did not start");  // told why already, if the cycle knew

  if (!ended_) {
    if (!terminal_ && BlockOutput::LinesFor(options_) == BlockOutput::Lines::kTable) {
      text_ = TableHeader(options_.Assist);
      Flush();
    }
    silence_.start(kSilenceBound);
    QTimer duration;
    duration.setSingleShot(true);
    duration.setTimerType(Qt::PreciseTimer);
    if (options_.Duration > 0) {
      const auto deadline =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(std::min(options_.Duration, kLongest)));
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
  silence_.stop();
  capture_.Stop();
  capture_.Close();

  if (terminal_) text_ += readout_.Finish();
  if (recording && options_.Summary) output_.AppendSummary(text_, kSummaryName);
  const int error = WriteOut(text_);
  if (error != 0 && error != EPIPE && status_ == kExitEnded) {
    SayOnStandardError(std::string("cannot write the output: ") + std::strerror(error));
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
