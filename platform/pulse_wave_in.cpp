// The audio server's backend: a record stream from the default source, 44100 Hz mono s16le, on a
// threaded main loop. The stream's read callback copies sound straight into the queued buffers;
// reset and close never wait on the server, so a dead or hung server cannot hold the window. When
// the stream fails or the connection dies, the device is told at once: it hands its buffers back
// and tells the window why. A server that stops sending sound and answering (stopped, or stuck)
// is found by a watch on the loop's clock and told as a loss too. The stream is not let move to
// another source: a tuner that went on recording another microphone unsaid would mislead.
#include <chrono>
#include <string>

#include "pulse_connection.h"
#include "recording_device.h"
#include "recording_format.h"
#include "wave_error_text.h"
#include "wave_backend.h"
#include "wave_sources.h"

namespace {

constexpr std::uint32_t kFragmentBytes = kBufferBytes;  // about one block reaches us at a time
static_assert(kRecordingBits == 16);                    // the sample format below
constexpr pa_sample_spec kRecordingSpec = {PA_SAMPLE_S16LE, kRecordingRate, kRecordingChannels};

// The watch for a hung server: every second it looks when sound last came; after a second without
// any it asks the server something, and a server that has neither sent sound nor answered for
// kHungBound is hung.
constexpr pa_usec_t kWatchEvery = PA_USEC_PER_SEC;
constexpr pa_usec_t kQuietBound = PA_USEC_PER_SEC;
constexpr std::chrono::seconds kHungBound{10};

class PulseRecordSource : public WaveSource {
 public:
  PulseRecordSource(std::unique_ptr<PulseConnection> connection, RecordingDevice* device)
      : connection_(std::move(connection)), device_(device) {}

  ~PulseRecordSource() override {
    pa_threaded_mainloop_lock(connection_->Loop());
    watching_ = false;
    connection_->WatchLocked(nullptr);
    if (watch_ != nullptr) {
      pa_threaded_mainloop_get_api(connection_->Loop())->time_free(watch_);
    }
    if (ping_ != nullptr) {
      pa_operation_cancel(ping_);
      pa_operation_unref(ping_);
    }
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    pa_threaded_mainloop_unlock(connection_->Loop());
    // connection_ goes next and joins the loop's thread: no callback runs after this.
  }

  // Creates the record stream from `source` (empty: the default one), corked; answers a PulseAudio
  // error code, 0 on success.
  int Connect(const std::string& source, pa_usec_t deadline) {
    pa_threaded_mainloop* loop = connection_->Loop();
    pa_context* context = connection_->Context();
    pa_threaded_mainloop_lock(loop);
    stream_ = pa_stream_new(context, "Sonimet recording", &kRecordingSpec, nullptr);
    if (stream_ == nullptr) {
      const int error = pa_context_errno(context);
      pa_threaded_mainloop_unlock(loop);
      return error;
    }
    pa_stream_set_state_callback(stream_, OnStreamState, this);
    pa_stream_set_read_callback(stream_, OnReadable, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = kFragmentBytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE);
    int error = 0;
    if (pa_stream_connect_record(stream_, source.empty() ? nullptr : source.c_str(), &attr,
                                 flags) < 0) {
      error = pa_context_errno(context);
    } else {
      pa_stream* stream = stream_;
      const bool settled = connection_->WaitLocked(
          [stream] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
          },
          deadline);
      if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        error = settled ? pa_context_errno(context) : PA_ERR_TIMEOUT;
      }
    }
    if (error == 0) {
      // From here on a failure is a loss the device must hear of; before, the open answers it.
      watching_ = true;
      connection_->WatchLocked([this] { ReportLossLocked(); });
      watch_ = pa_context_rttime_new(context, pa_rtclock_now() + kWatchEvery, OnWatch, this);
    }
    pa_threaded_mainloop_unlock(loop);
    return error;
  }

  MMRESULT Start() override {
    pa_threaded_mainloop_lock(connection_->Loop());
    const int error = HealthLocked();
    if (error == 0) {
      Operate(pa_stream_cork(stream_, 0, nullptr, nullptr));
      streaming_ = true;
      last_sound_ = pa_rtclock_now();
    }
    pa_threaded_mainloop_unlock(connection_->Loop());
    return error == 0 ? MMSYSERR_NOERROR : PulseFailure(error);
  }

  void Stop() override {
    pa_threaded_mainloop_lock(connection_->Loop());
    streaming_ = false;
    if (HealthLocked() == 0) {
      Operate(pa_stream_cork(stream_, 1, nullptr, nullptr));
      Operate(pa_stream_flush(stream_, nullptr, nullptr));  // stale sound must not open a restart
    }
    pa_threaded_mainloop_unlock(connection_->Loop());
  }

 private:
  // Runs on the loop's thread with the loop locked.
  static void OnStreamState(pa_stream* stream, void* self) {
    auto* source = static_cast<PulseRecordSource*>(self);
    pa_threaded_mainloop_signal(source->connection_->Loop(), 0);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) source->ReportLossLocked();
  }

  // The stream failed, or the connection under it: the device hands its buffers back and tells
  // the window, once. The server gone and a stream ended by a living server read differently.
  void ReportLossLocked() {
    if (!watching_) return;
    watching_ = false;
    const int broken = connection_->BrokenLocked();
    int error = broken;
    if (error == 0) error = pa_context_errno(connection_->Context());
    if (error == 0) error = PA_ERR_KILLED;
    std::string text;
    const MMRESULT code = PulseRecordingLost(error, broken != 0, &text);
    device_->Lose(code, text);
  }

  // Runs on the loop's thread every kWatchEvery: the watch for a hung server.
  static void OnWatch(pa_mainloop_api* /*api*/, pa_time_event* event, const struct timeval* /*tv*/,
                      void* self) {
    auto* source = static_cast<PulseRecordSource*>(self);
    const pa_usec_t now = pa_rtclock_now();
    source->CheckAnsweringLocked(now);
    pa_context_rttime_restart(source->connection_->Context(), event, now + kWatchEvery);
  }

  void CheckAnsweringLocked(pa_usec_t now) {
    if (!watching_ || !streaming_ || now - last_sound_ < kQuietBound) return;
    const auto hung = static_cast<pa_usec_t>(kHungBound.count()) * PA_USEC_PER_SEC;
    if (ping_ == nullptr) {
      // Quiet: ask the server something; its answer shows it is alive.
      ping_ = pa_context_get_server_info(connection_->Context(), OnAnswer, this);
      if (ping_ != nullptr) unanswered_since_ = now;
    } else if (now - last_sound_ >= hung && now - unanswered_since_ >= hung - kQuietBound) {
      watching_ = false;
      std::string text;
      const MMRESULT code = PulseNotAnswering(kHungBound, &text);
      device_->Lose(code, text);
    }
  }

  static void OnAnswer(pa_context* /*context*/, const pa_server_info* /*info*/, void* self) {
    auto* source = static_cast<PulseRecordSource*>(self);
    if (source->ping_ != nullptr) pa_operation_unref(source->ping_);
    source->ping_ = nullptr;
  }

  // Runs on the loop's thread with the loop locked.
  static void OnReadable(pa_stream* stream, std::size_t /*bytes*/, void* self) {
    auto* source = static_cast<PulseRecordSource*>(self);
    source->last_sound_ = pa_rtclock_now();
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
      if (data != nullptr) {
        source->device_->Deliver(data, bytes);
      } else {
        source->device_->Skip(bytes);  // a hole: sound the server lost
      }
      pa_stream_drop(stream);
    }
  }

  // The server may have died or dropped the stream since the open: 0 while all is well.
  int HealthLocked() const {
    if (const int broken = connection_->BrokenLocked()) return broken;
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
      const int error = pa_context_errno(connection_->Context());
      return error != 0 ? error : PA_ERR_CONNECTIONTERMINATED;
    }
    return 0;
  }

  // The answers are not awaited: a hung server must not hold the caller.
  static void Operate(pa_operation* operation) {
    if (operation != nullptr) pa_operation_unref(operation);
  }

  std::unique_ptr<PulseConnection> connection_;
  RecordingDevice* const device_;  // outlives this source: it destroys the source first
  pa_stream* stream_ = nullptr;
  bool watching_ = false;  // the stream is up and its loss not yet reported; under the loop lock
  // The watch for a hung server, all under the loop lock.
  pa_time_event* watch_ = nullptr;
  bool streaming_ = false;          // started and not stopped
  pa_usec_t last_sound_ = 0;        // when sound last came, in the loop's clock
  pa_operation* ping_ = nullptr;    // a request not yet answered
  pa_usec_t unanswered_since_ = 0;  // when it was sent
};

class PulseBackend : public WaveBackend {
 public:
  MMRESULT Open(const std::shared_ptr<RecordingDevice>& device,
                std::unique_ptr<WaveSource>* source) override {
    const pa_usec_t deadline = PulseDeadline();
    int error = 0;
    std::unique_ptr<PulseConnection> connection =
        PulseConnection::Connect("Sonimet", deadline, &error);
    if (!connection) return PulseFailure(error);
    auto record = std::make_unique<PulseRecordSource>(std::move(connection), device.get());
    const std::string chosen = waveInSelectedSource();
    if (const int failed = record->Connect(chosen, deadline)) {
      // Another source is not taken in its place: the user hears which one is missing.
      if (failed == PA_ERR_NOENTITY && !chosen.empty()) {
        SetLastWaveFailure(MMSYSERR_NODEVICE,
                           "The chosen recording source is not there (" + chosen + ")");
        return MMSYSERR_NODEVICE;
      }
      return PulseFailure(failed);
    }
    *source = std::move(record);
    return MMSYSERR_NOERROR;
  }
};

}  // namespace

std::shared_ptr<WaveBackend> PulseWaveBackend() {
  static const std::shared_ptr<WaveBackend> backend = std::make_shared<PulseBackend>();
  return backend;
}
