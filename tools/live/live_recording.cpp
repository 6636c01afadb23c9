#include "live_recording.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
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
#include "block_time.h"
#include "capture_events.h"
#include "output_writer.h"
#include "strum_follower.h"
#include "strum_format.h"
#include "sample_block.h"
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
// 2 s; this long without one, the device has gone away without saying so. It is longer than the
// audio layer takes to find a hung server (10 s), so that a hung server is named as such.
constexpr auto kSilenceBound = std::chrono::seconds(15);

// At the end, what the reader has not taken yet is written as long as it keeps taking some: a
// reader that takes nothing for this long is taken to have stopped.
constexpr auto kFinishIdle = std::chrono::seconds(1);

// A timer runs a day at most at a time.
constexpr int kLongestInterval = 24 * 3600 * 1000;

// SIGINT, SIGTERM and SIGHUP (the terminal closed) reach the event loop through a pipe: the handler
// does nothing but write.
int signal_pipe[2] = {-1, -1};
// SIGWINCH, a terminal resized, comes through a pipe of its own and ends nothing.
int resize_pipe[2] = {-1, -1};

void OnEndSignal(int signal_number) {
  const int saved_errno = errno;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnResize(int /*signal_number*/) {
  const int saved_errno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t written = write(resize_pipe[1], &byte, 1);
  errno = saved_errno;
}

// The width of the terminal on standard output; 0 when it cannot be told.
int TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// Resizes are taken only on a terminal; SA_RESTART, so that they interrupt no write.
bool WatchResizes() {
  if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGWINCH, &action, nullptr) == 0;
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

std::string MessageLine(std::string_view text) {
  std::string line = std::string(kToolName) + ": ";
  line.append(text);
  line += '\n';
  return line;
}

void SayOnStandardError(std::string_view text) {
  const std::string line = MessageLine(text);
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// Stands where the tuner's window stands: it owns the capture cycle, whose every block is read
// and written here, and any failure of which ends the run.
class LiveRecording : public QObject, public CaptureEvents {
 public:
  LiveRecording(const AnalyseOptions& options, const std::vector<StrumString>& strum_strings)
      : options_(options),
        strum_strings_(strum_strings),
        terminal_(options.Format == OutputFormat::kTable && !options.Strum &&
                  isatty(STDOUT_FILENO) == 1),
        output_(options, terminal_ ? BlockOutput::Lines::kNone : BlockOutput::LinesFor(options),
                std::nullopt),
        readout_(StyleForTerminal(std::getenv("TERM"), std::getenv("NO_COLOR")),
                 OutputNamingFor(options)),
        capture_(*this) {
    silence_.setSingleShot(true);
    QObject::connect(&silence_, &QTimer::timeout, this, [this] {
      Fail("no sound came from the recording device for " +
           std::to_string(std::chrono::seconds(kSilenceBound).count()) + " s");
    });
  }

  int Run();

  // The end with status 1, and its cause on standard error once the output is written; only the
  // first failure is told.
  void Fail(std::string_view cause) {
    if (ended_) return;
    End(kExitFailed);
    failure_ = cause;
  }

  // The block's reading, handed to the writer before the capture cycle queues the buffer again;
  // the cycle's own exact analysis of it is the one the reading starts from. The silence watch
  // follows the device's deliveries, not the writes.
  void BlockCaptured(const SampleBlock& block, const BlockAnalysis& exact) override {
    if (ended_) return;
    silence_.start(kSilenceBound);
    std::string text;
    if (strums_) {
      AppendStrums(strums_->Push(block), text);
      if (!text.empty()) Queue(std::move(text));
      return;
    }
    const BlockAnalysis analysis = output_.Add(block, exact, text);
    if (terminal_ && !options_.Changes) {
      text += readout_.Redraw(analysis);
    } else if (terminal_ && output_.LastWasChange()) {
      // Each change on a line of its own, which a screen reader or braille display reads as it
      // comes; nothing in between.
      text += readout_.Redraw(analysis) + readout_.Finish();
    }
    if (!text.empty()) Queue(std::move(text));
  }

  void CaptureFailed(const CaptureFailure& failure) override { Fail(failure.text); }

  // Sound the device dropped: the next reading's time counts it and its line says so; on a
  // terminal, whose line shows no time, a message says it.
  void SoundDropped(std::int64_t frames) override {
    if (ended_) return;
    output_.Lose(frames);
    if (terminal_) Tell(LostText(frames));
  }

 private:
  // A message while recording goes on. On a terminal it must not land on the reading's line: it
  // goes through the writer, after the line has been ended, and the line is drawn again below it.
  void Tell(std::string_view text) {
    if (!terminal_) {
      SayOnStandardError(text);
      return;
    }
    writer_.PushLast(readout_.Finish());
    writer_.PushMessage(MessageLine(text));
    if (!ended_) writer_.PushLast(readout_.Restore());
  }

  void AppendStrums(const std::vector<StrumReading>& strums, std::string& text) const {
    for (const StrumReading& strum : strums) {
      if (options_.Format == OutputFormat::kJson) {
        AppendJsonStrum(text, nullptr, strum.Time, strum.Strings);
      } else {
        AppendStrumRow(text, strum.Time, strum.Strings);
      }
    }
  }

  // The loop ends with the first status set; what comes after it is not shown.
  void End(int status) {
    if (ended_) return;
    ended_ = true;
    status_ = status;
    QCoreApplication::exit(status);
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

  const AnalyseOptions& options_;
  const std::vector<StrumString>& strum_strings_;
  // With --strum: the strums followed through the recording, instead of the blocks' readings.
  std::unique_ptr<StrumFollower> strums_ =
      options_.Strum ? std::make_unique<StrumFollower>(strum_strings_) : nullptr;
  const bool terminal_;
  BlockOutput output_;
  TerminalReadout readout_;
  WaveCapture capture_;
  QTimer silence_;  // runs out when no block has come for kSilenceBound
  bool ended_ = false;
  int status_ = kExitEnded;
  std::string failure_;       // the first failure, told once the output is written
  bool overflowing_ = false;  // the writer's queue has been full since the last reading
  // Last: its thread goes first, before anything it calls on.
  OutputWriter writer_{STDOUT_FILENO, STDERR_FILENO, kOutputQueueReadings, [this](int error) {
                         QMetaObject::invokeMethod(
                             this, [this, error] { WriteFailed(error); }, Qt::QueuedConnection);
                       }};
};

int LiveRecording::Run() {
  capture_.Start();
  const bool recording = capture_.Capturing != 0;
  if (!recording) Fail("the recording did not start");  // told why already, if the cycle knew

  if (!ended_) {
    if (strums_) {
      if (options_.Format == OutputFormat::kTable) writer_.Push(StrumTableHeader(strum_strings_));
    } else if (!terminal_ && BlockOutput::LinesFor(options_) == BlockOutput::Lines::kTable) {
      writer_.Push(TableHeader(options_.Assist, options_.Strings.has_value()));
    }
    silence_.start(kSilenceBound);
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
    std::unique_ptr<QSocketNotifier> resize_notifier;
    if (terminal_ && WatchResizes()) {
      readout_.Resize(TerminalColumns());
      resize_notifier = std::make_unique<QSocketNotifier>(resize_pipe[0], QSocketNotifier::Read);
      QObject::connect(resize_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char drained[16];
        while (read(resize_pipe[0], drained, sizeof drained) > 0) {
        }
        if (ended_) return;
        std::string redrawn = readout_.Resize(TerminalColumns());
        if (!redrawn.empty()) Queue(std::move(redrawn));
      });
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

  std::string last;
  // On a terminal the reading's line is ended, so that what follows stands on its own.
  if (terminal_) last += readout_.Finish();
  if (recording && strums_) AppendStrums(strums_->Finish(), last);
  if (recording && options_.Summary) output_.AppendSummary(last, kSummaryName);
  if (!last.empty()) writer_.PushLast(std::move(last));
  // What the reader has not taken yet is written before the end; further signals change nothing.
  const std::size_t unwritten = writer_.Finish(kFinishIdle);
  if (writer_.Dropped() > 0 && failure_.empty()) failure_ = DroppedText();
  if (unwritten > 0 && failure_.empty()) {
    failure_ = std::to_string(unwritten) + (unwritten == 1 ? " reading was" : " readings were") +
               " not written: the reader of the output did not take them";
  }
  if (!failure_.empty()) {
    // A terminal whose line the writer could not end gets the message on a line of its own.
    // Appended, not inserted in front: GCC 12 at -O3 takes an insert at 0 for overlapping copies.
    const bool own_line = terminal_ && writer_.LineOpen() && isatty(STDERR_FILENO) == 1;
    std::string line(own_line ? 1 : 0, '\n');
    line += MessageLine(failure_);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    status_ = kExitFailed;
  }
  return status_;
}

}  // namespace

int RunLive(int& argc, char** argv, const AnalyseOptions& options,
            const std::vector<StrumString>& strum_strings) {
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

  LiveRecording recording(options, strum_strings);
  return recording.Run();
}
