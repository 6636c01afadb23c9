#include "wave_capture.h"

#include <QObject>
#include <chrono>

#include "wave_message.h"

namespace {

constexpr UINT kHeaderSize = sizeof(WAVEHDR);
// How long a release may wait for the device before asking it to hand its buffers back. A working
// device returns both buffers within two block times (about 186 ms).
constexpr auto kReleaseBound = std::chrono::seconds(1);

constexpr const char* kReadFailedText = "Failed to read block from device";
constexpr const char* kStartFailedText = "Failed to start recording";

// A buffer as recorded is one block as analysed.
static_assert(kRecordingRate == kSampleRate && kBlockFrames == kBlockLength);
static_assert(kRecordingChannels == 1 && kRecordingBits == 16);

void ArmHeader(WAVEHDR& header, char* buffer) {
  header.lpData = buffer;
  header.dwBufferLength = kBufferBytes;
  header.dwBytesRecorded = 0;
  header.dwUser = 0;
  header.dwFlags = 0;
  header.dwLoops = 0;
}

// The whole buffer, whatever the device says it recorded; samples arrive little-endian.
SampleBlock CopyBlock(const char* buffer) {
  SampleBlock block;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  for (int i = 0; i < kBlockLength; ++i) {
    block[static_cast<std::size_t>(i)] =
        static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return block;
}

}  // namespace

// The message map of the recording: the buffer-full and lost messages to their handlers. Lives on
// the thread that made the capture object, so every handler runs there.
class WaveCapture::DeviceMessages : public QObject {
 public:
  explicit DeviceMessages(WaveCapture& capture) : capture_(capture) {}

 protected:
  bool event(QEvent* event) override {
    if (event->type() != WaveMessageEvent::EventType()) return QObject::event(event);
    const auto* wave = static_cast<WaveMessageEvent*>(event);
    const TMessage& message = wave->Message();
    if (message.Msg == MM_WIM_DATA) capture_.MMWimData(message);
    if (message.Msg == MM_WIM_LOST) capture_.MMWimLost(message, wave->Text());
    if (message.Msg == MM_WIM_DROPPED) capture_.MMWimDropped(message);
    return true;
  }

 private:
  WaveCapture& capture_;
};

WaveCapture::WaveCapture(CaptureEvents& owner)
    : owner_(owner), messages_(std::make_unique<DeviceMessages>(*this)) {}

// The buffers are fields of this object: the device must have handed them back before they go.
// The messages still posted for them go with the target.
WaveCapture::~WaveCapture() { Close(); }

QObject* WaveCapture::MessageTarget() const { return messages_.get(); }

void WaveCapture::Start() {
  StartDevice();
  TellFailure();
}

void WaveCapture::MMWimData(const TMessage& message) {
  HandleData(message);
  TellFailure();
}

void WaveCapture::MMWimLost(const TMessage& message, const std::string& text) {
  HandleLost(message, text);
  TellFailure();
}

void WaveCapture::StartDevice() {
  // Both buffers are in the device's hands while recording; re-arming them is not allowed.
  if (Capturing != 0) return;
  // A Start that failed half-way left a device open, possibly holding buffers.
  if (device_open_) ReleaseDevice(Reset::kAtOnce);

  const WAVEFORMATEX format = RecordingFormat();
  const MMRESULT opened = waveInOpen(&WaveIn, WAVE_MAPPER, &format,
                                     reinterpret_cast<DWORD_PTR>(MessageTarget()), 0, CALLBACK_WINDOW);
  if (opened != MMSYSERR_NOERROR) {
    char text[MAXERRORLENGTH] = {};
    waveInGetErrorTextA(opened, text, MAXERRORLENGTH);
    Report(CaptureFailure::Reason::kOpen, text);
    return;
  }
  device_open_ = true;

  for (CurrentBuffer = 0; CurrentBuffer < kBufferCount; ++CurrentBuffer) {
    if (!QueueBuffer(CurrentBuffer)) {
      Report(CaptureFailure::Reason::kQueue, kReadFailedText);
      return;
    }
  }
  CurrentBuffer = 0;

  if (waveInStart(WaveIn) != MMSYSERR_NOERROR) {
    Report(CaptureFailure::Reason::kStart, kStartFailedText);
    return;
  }
  Capturing = 1;
}

void WaveCapture::HandleData(const TMessage& message) {
  // A window that hands every device message here must not count a loss as a buffer.
  if (message.Msg == MM_WIM_LOST) {
    HandleLost(message, {});
    return;
  }
  if (message.Msg == MM_WIM_DROPPED) {
    MMWimDropped(message);
    return;
  }
  // Messages come in the order they were posted, one per buffer handed to a device, so the first
  // late_messages_ of them belong to devices already closed. Once a new recording has armed the
  // headers again, such a message must not release or flip: the new device holds those buffers.
  if (late_messages_ > 0) {
    --late_messages_;
    if (device_open_) return;
  } else if (queued_ > 0) {
    --queued_;
  }

  if (!ReleaseHeader(WaveHeaders[CurrentBuffer])) return;
  if (Capturing != 0) {
    const SampleBlock block = CopyBlock(SampleBuffers[CurrentBuffer]);
    const BlockAnalysis analysis = AnalyseBlock(block);
    owner_.BlockCaptured(block, analysis);
    if (!QueueBuffer(CurrentBuffer)) {
      // Left unflipped: the cycle goes on one buffer out of step with the device.
      Report(CaptureFailure::Reason::kQueue, kReadFailedText);
      return;
    }
  }
  CurrentBuffer = 1 - CurrentBuffer;
}

void WaveCapture::HandleLost(const TMessage& message, const std::string& text) {
  // Only the recording's own device counts: a device stopped or closed before its notice came, or
  // one whose Start already failed with a box of its own, has nothing more to say.
  if (Capturing == 0 || !device_open_ ||
      message.WParam != reinterpret_cast<std::uintptr_t>(WaveIn)) {
    return;
  }
  std::string shown = text;
  if (shown.empty()) {
    char cause[MAXERRORLENGTH] = {};
    waveInGetErrorTextA(static_cast<MMRESULT>(message.LParam), cause, MAXERRORLENGTH);
    shown = cause;
  }
  // The device has handed every buffer back already; their messages come after this one and are
  // passed over as a stopped device's.
  ReleaseDevice(Reset::kAtOnce);
  Capturing = 0;
  Report(CaptureFailure::Reason::kLost, std::move(shown));
}

void WaveCapture::MMWimDropped(const TMessage& message) {
  if (Capturing == 0 || !device_open_ ||
      message.WParam != reinterpret_cast<std::uintptr_t>(WaveIn) || message.LParam <= 0) {
    return;
  }
  owner_.SoundDropped(static_cast<std::int64_t>(message.LParam) / kRecordingFrameBytes);
}

void WaveCapture::Stop() {
  if (Capturing == 0) return;
  ReleaseDevice(Reset::kOnlyIfHung);
  Capturing = 0;
}

void WaveCapture::Close() {
  if (Capturing != 0) {
    ReleaseDevice(Reset::kOnlyIfHung);
    Capturing = 0;
  } else if (device_open_) {
    ReleaseDevice(Reset::kAtOnce);  // never started: it would not fill its buffers
  }
}

// The release answers "still playing" while the device holds the buffer. A message for a buffer the
// device still holds after the bound is not this buffer's: leave the buffer alone.
bool WaveCapture::ReleaseHeader(WAVEHDR& header) {
  return WaitAndRelease(header, Clock::now() + kReleaseBound);
}

// Releases header, sleeping on the device's word until it hands the header back rather than asking
// again and again; false if it still holds it at the deadline.
bool WaveCapture::WaitAndRelease(WAVEHDR& header, Clock::time_point deadline) {
  while (waveInUnprepareHeader(WaveIn, &header, kHeaderSize) == WAVERR_STILLPLAYING) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const MMRESULT waited =
        waveInWaitForBuffer(WaveIn, &header, kHeaderSize, static_cast<DWORD>(left.count()));
    // A device that cannot be waited on gets one more question, not a busy loop.
    if (waited != MMSYSERR_NOERROR && waited != WAVERR_STILLPLAYING) {
      return waveInUnprepareHeader(WaveIn, &header, kHeaderSize) != WAVERR_STILLPLAYING;
    }
  }
  return true;
}

// An unprepared header cannot be queued: a failed prepare is a failed queue.
bool WaveCapture::QueueBuffer(int index) {
  WAVEHDR& header = WaveHeaders[index];
  ArmHeader(header, SampleBuffers[index]);
  if (waveInPrepareHeader(WaveIn, &header, kHeaderSize) != MMSYSERR_NOERROR) return false;
  if (waveInAddBuffer(WaveIn, &header, kHeaderSize) != MMSYSERR_NOERROR) return false;
  ++queued_;
  return true;
}

// A handler meets one failure at most, and returns when it does.
void WaveCapture::Report(CaptureFailure::Reason reason, std::string text) {
  if (text.empty()) text = "The recording device failed";  // a layer that gave no words at all
  if (!failure_) failure_ = CaptureFailure{reason, std::move(text)};
}

// Taken before it is told: a handler run inside the owner's box has a failure of its own to tell.
void WaveCapture::TellFailure() {
  if (!failure_) return;
  const CaptureFailure failure = std::move(*failure_);
  failure_.reset();
  owner_.CaptureFailed(failure);
}

// Waits until the device has handed both buffers back, then closes it. A device that has not
// returned them within the bound (hung, or its server gone) is asked to return them at once; one
// that refuses that too has nothing more to give, and waiting on would only hold the caller.
void WaveCapture::ReleaseDevice(Reset reset) {
  bool reset_done = false;
  if (reset == Reset::kAtOnce) {
    waveInReset(WaveIn);  // refused or not, a device may still hand them back by itself
    reset_done = true;
  }
  auto deadline = Clock::now() + kReleaseBound;
  for (WAVEHDR& header : WaveHeaders) {
    while (!WaitAndRelease(header, deadline)) {
      if (reset_done) break;  // the layer broke its word; a hang would be worse
      reset_done = true;
      if (waveInReset(WaveIn) != MMSYSERR_NOERROR) {
        CloseDevice();
        return;
      }
      deadline = Clock::now() + kReleaseBound;
    }
  }
  CloseDevice();
}

// A close that answers "still playing" leaves the device registered and its thread running: it is
// asked for its buffers and closed again. One that still will not close stays known as open, so
// the next Start or Close (or the destructor) tries again.
void WaveCapture::CloseDevice() {
  MMRESULT closed = waveInClose(WaveIn);
  if (closed == WAVERR_STILLPLAYING) {
    waveInReset(WaveIn);
    closed = waveInClose(WaveIn);
  }
  if (closed != MMSYSERR_NOERROR && closed != MMSYSERR_INVALHANDLE) return;
  device_open_ = false;
  // Every buffer the device took produces one message, handled after this.
  late_messages_ += queued_;
  queued_ = 0;
}
