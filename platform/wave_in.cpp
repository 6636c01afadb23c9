// The waveIn calls: each goes to the driver in use, normally the layer's own, which checks the
// arguments and then does the device's bookkeeping.
#include <QObject>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "recording_device.h"
#include "recording_format.h"
#include "wave_audio.h"
#include "wave_backend.h"
#include "wave_error_text.h"
#include "wave_sources.h"

namespace {

// The backends record in the program's one format and accept nothing else.
bool IsRecordingFormat(const WAVEFORMATEX& f) {
  // The derived fields must agree too: 2 bytes a frame and 44,100 x 2 = 88,200 bytes a second.
  // cbSize is not compared, so its value never causes a refusal.
  const WAVEFORMATEX wanted = RecordingFormat();
  return f.wFormatTag == wanted.wFormatTag && f.nChannels == wanted.nChannels &&
         f.nSamplesPerSec == wanted.nSamplesPerSec && f.wBitsPerSample == wanted.wBitsPerSample &&
         f.nBlockAlign == wanted.nBlockAlign && f.nAvgBytesPerSec == wanted.nAvgBytesPerSec;
}

// Establishes what RecordingDevice's header operations require of their callers, so it has to run
// before them. The null test comes first because the second line reads through the pointer.
MMRESULT CheckHeader(const WAVEHDR* header, UINT size) {
  if (header == nullptr || size != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (header->lpData == nullptr || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

using HeaderOperation = MMRESULT (RecordingDevice::*)(WAVEHDR*);

// The local shared_ptr keeps the device alive until the operation returns, even if the handle is
// unregistered meanwhile. The handle is looked up before the header is checked, so a stale handle
// with a bad header answers MMSYSERR_INVALHANDLE.
MMRESULT HeaderCall(HWAVEIN handle, WAVEHDR* header, UINT size, HeaderOperation operation) {
  const std::shared_ptr<RecordingDevice> device = FindDevice(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (MMRESULT bad = CheckHeader(header, size)) return bad;
  return ((*device).*operation)(header);
}

using DeviceOperation = MMRESULT (RecordingDevice::*)();

MMRESULT DeviceCall(HWAVEIN handle, DeviceOperation operation) {
  const std::shared_ptr<RecordingDevice> device = FindDevice(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  return ((*device).*operation)();
}

// Keeps no state for each device, only the backend. Every call after Open finds its device by
// handle, so one driver can serve several open devices.
class LayerDriver : public WaveInDriver {
 public:
  explicit LayerDriver(std::shared_ptr<WaveBackend> backend) : backend_(std::move(backend)) {}

  MMRESULT Open(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                DWORD_PTR /*dwInstance*/, DWORD fdwOpen) override {
    // dwInstance goes only to callback functions, and there are none here.
    if (phwi == nullptr || pwfx == nullptr) return MMSYSERR_INVALPARAM;
    // Compared as a whole value, not bit by bit: CALLBACK_WINDOW combined with any other flag is
    // refused.
    if (fdwOpen != CALLBACK_NULL && fdwOpen != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
    if (fdwOpen == CALLBACK_WINDOW && dwCallback == 0) return MMSYSERR_INVALPARAM;
    // Index 0, which the capability calls accept as the default device, is refused here; only
    // WAVE_MAPPER opens.
    if (uDeviceID != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!IsRecordingFormat(*pwfx)) return WAVERR_BADFORMAT;

    // With CALLBACK_NULL the window is null and dwCallback is ignored, whatever it holds.
    QObject* window = fdwOpen == CALLBACK_WINDOW ? reinterpret_cast<QObject*>(dwCallback) : nullptr;
    auto device = std::make_shared<RecordingDevice>(window);
    std::unique_ptr<WaveSource> source;
    // On failure nothing has been registered and *phwi is untouched, so the caller has no handle
    // to close.
    if (MMRESULT failed = backend_->Open(device, &source)) return failed;
    // Complete before it is registered: from then on any call may reach it.
    const HWAVEIN handle = NewDeviceHandle();
    device->Attach(handle, std::move(source));
    RegisterDevice(handle, device);
    *phwi = handle;
    return MMSYSERR_NOERROR;
  }

  MMRESULT PrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) override {
    return HeaderCall(hwi, pwh, cbwh, &RecordingDevice::Prepare);
  }
  MMRESULT UnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) override {
    return HeaderCall(hwi, pwh, cbwh, &RecordingDevice::Unprepare);
  }
  MMRESULT AddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) override {
    return HeaderCall(hwi, pwh, cbwh, &RecordingDevice::Add);
  }
  MMRESULT Start(HWAVEIN hwi) override { return DeviceCall(hwi, &RecordingDevice::Start); }
  MMRESULT Reset(HWAVEIN hwi) override { return DeviceCall(hwi, &RecordingDevice::Reset); }

  // Has its own body because the extra bound does not fit HeaderOperation, but makes the same
  // checks in the same order as HeaderCall. The shared_ptr is held for the whole wait.
  MMRESULT WaitForBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh, DWORD milliseconds) override {
    const std::shared_ptr<RecordingDevice> device = FindDevice(hwi);
    if (!device) return MMSYSERR_INVALHANDLE;
    if (MMRESULT bad = CheckHeader(pwh, cbwh)) return bad;
    return device->WaitForBuffer(pwh, std::chrono::milliseconds(milliseconds));
  }

  MMRESULT Close(HWAVEIN hwi) override {
    const std::shared_ptr<RecordingDevice> device = FindDevice(hwi);
    if (!device) return MMSYSERR_INVALHANDLE;
    const MMRESULT result = device->Close();
    // The handle is given up only once the device has closed. After WAVERR_STILLPLAYING it stays
    // valid, so the caller can reset the device and close again; after success a second close
    // answers MMSYSERR_INVALHANDLE.
    if (result == MMSYSERR_NOERROR) UnregisterDevice(hwi);
    return result;
  }

 private:
  const std::shared_ptr<WaveBackend> backend_;
};

// Held for the length of one call, so a driver replaced meanwhile lives until the call returns.
std::shared_ptr<WaveInDriver> Driver() { return WaveInDriverInUse(); }

}  // namespace

std::shared_ptr<WaveInDriver> MakeWaveInDriver(std::shared_ptr<WaveBackend> backend) {
  return std::make_shared<LayerDriver>(std::move(backend));
}

// Weak: the test build's seam takes its place at link time.
__attribute__((weak)) std::shared_ptr<WaveInDriver> WaveInDriverInUse() {
  // Built on the first call and shared by all later ones; initialising a local static is
  // thread-safe.
  static const std::shared_ptr<WaveInDriver> server_driver = MakeWaveInDriver(PulseWaveBackend());
  return server_driver;
}

// The calls below do not clear the record themselves, so the words of a failed open remain
// available to waveInGetErrorTextA until something else on this thread replaces them.
MMRESULT waveInOpen(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen) {
  // Only this open's own failure may name the cause of its code.
  ClearLastWaveFailure();
  return Driver()->Open(phwi, uDeviceID, pwfx, dwCallback, dwInstance, fdwOpen);
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
  return Driver()->PrepareHeader(hwi, pwh, cbwh);
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
  return Driver()->UnprepareHeader(hwi, pwh, cbwh);
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
  return Driver()->AddBuffer(hwi, pwh, cbwh);
}

MMRESULT waveInStart(HWAVEIN hwi) { return Driver()->Start(hwi); }

MMRESULT waveInReset(HWAVEIN hwi) { return Driver()->Reset(hwi); }

MMRESULT waveInClose(HWAVEIN hwi) { return Driver()->Close(hwi); }

MMRESULT waveInWaitForBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh, DWORD milliseconds) {
  return Driver()->WaitForBuffer(hwi, pwh, cbwh, milliseconds);
}

namespace {

// The mutex guards name, so a reader never sees the string while another thread is assigning it.
struct SelectedSource {
  std::mutex mutex;
  std::string name;
};

// A local static exists from its first use, so the selection can be used even while other files'
// globals are being initialised.
SelectedSource& Selected() {
  static SelectedSource selected;
  return selected;
}

}  // namespace

// Only stores the name; whether such a source exists is not checked here.
void waveInSelectSource(const std::string& name) {
  SelectedSource& selected = Selected();
  const std::lock_guard lock(selected.mutex);
  selected.name = name;
}

// Returns a copy, made before the lock is released, so the caller's string is unaffected by a
// later selection.
std::string waveInSelectedSource() {
  SelectedSource& selected = Selected();
  const std::lock_guard lock(selected.mutex);
  return selected.name;
}
