// The waveIn calls: argument checks, then the device's bookkeeping. Every call is recorded with the
// backend in use, so scripted tests can read the conversation back.
#include <QObject>
#include <memory>
#include <mutex>

#include "recording_device.h"
#include "wave_audio.h"
#include "wave_backend.h"
#include "wave_error_text.h"

namespace {

// The one format the program records in; the backends accept nothing else.
constexpr DWORD kSampleRate = 44100;
constexpr WORD kChannels = 1;
constexpr WORD kBitsPerSample = 16;

bool IsRecordingFormat(const WAVEFORMATEX& f) {
  const WORD block_align = kChannels * kBitsPerSample / 8;
  return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == kChannels &&
         f.nSamplesPerSec == kSampleRate && f.wBitsPerSample == kBitsPerSample &&
         f.nBlockAlign == block_align && f.nAvgBytesPerSec == kSampleRate * block_align;
}

MMRESULT CheckHeader(const WAVEHDR* header, UINT size) {
  if (header == nullptr || size != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (header->lpData == nullptr || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMRESULT Answer(WaveBackend& backend, const char* call, const void* header, MMRESULT result) {
  backend.Record(call, header, result);
  return result;
}

using HeaderOperation = MMRESULT (RecordingDevice::*)(WAVEHDR*);

MMRESULT HeaderCall(const char* call, HWAVEIN handle, WAVEHDR* header, UINT size,
                    HeaderOperation operation) {
  const std::shared_ptr<WaveBackend> backend = CurrentWaveBackend();
  if (MMRESULT scripted = backend->ScriptedAnswer(call)) {
    return Answer(*backend, call, header, scripted);
  }
  const std::shared_ptr<RecordingDevice> device = FindDevice(handle);
  if (!device) return Answer(*backend, call, header, MMSYSERR_INVALHANDLE);
  if (MMRESULT bad = CheckHeader(header, size)) return Answer(*backend, call, header, bad);
  return Answer(*backend, call, header, ((*device).*operation)(header));
}

using DeviceOperation = MMRESULT (RecordingDevice::*)();

MMRESULT DeviceCall(const char* call, HWAVEIN handle, DeviceOperation operation) {
  const std::shared_ptr<WaveBackend> backend = CurrentWaveBackend();
  if (MMRESULT scripted = backend->ScriptedAnswer(call)) {
    return Answer(*backend, call, nullptr, scripted);
  }
  const std::shared_ptr<RecordingDevice> device = FindDevice(handle);
  if (!device) return Answer(*backend, call, nullptr, MMSYSERR_INVALHANDLE);
  return Answer(*backend, call, nullptr, ((*device).*operation)());
}

}  // namespace

MMRESULT waveInOpen(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen) {
  (void)dwInstance;  // only callback functions receive it, and there are none here
  constexpr const char* kCall = "waveInOpen";
  const std::shared_ptr<WaveBackend> backend = CurrentWaveBackend();
  if (MMRESULT scripted = backend->ScriptedAnswer(kCall)) {
    return Answer(*backend, kCall, nullptr, scripted);
  }
  if (phwi == nullptr || pwfx == nullptr) {
    return Answer(*backend, kCall, nullptr, MMSYSERR_INVALPARAM);
  }
  if (fdwOpen != CALLBACK_NULL && fdwOpen != CALLBACK_WINDOW) {
    return Answer(*backend, kCall, nullptr, MMSYSERR_INVALFLAG);
  }
  if (fdwOpen == CALLBACK_WINDOW && dwCallback == 0) {
    return Answer(*backend, kCall, nullptr, MMSYSERR_INVALPARAM);
  }
  if (uDeviceID != WAVE_MAPPER) return Answer(*backend, kCall, nullptr, MMSYSERR_BADDEVICEID);
  if (!IsRecordingFormat(*pwfx)) return Answer(*backend, kCall, nullptr, WAVERR_BADFORMAT);

  QObject* window = fdwOpen == CALLBACK_WINDOW ? reinterpret_cast<QObject*>(dwCallback) : nullptr;
  auto device = std::make_shared<RecordingDevice>(window);
  std::unique_ptr<WaveSource> source;
  if (MMRESULT failed = backend->Open(device, &source)) {
    return Answer(*backend, kCall, nullptr, failed);
  }
  ClearLastWaveFailure();
  // Complete before it is registered: from then on any call may reach it.
  const HWAVEIN handle = NewDeviceHandle();
  device->Attach(handle, std::move(source));
  RegisterDevice(handle, device);
  *phwi = handle;
  return Answer(*backend, kCall, nullptr, MMSYSERR_NOERROR);
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
  return HeaderCall("waveInPrepareHeader", hwi, pwh, cbwh, &RecordingDevice::Prepare);
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
  constexpr const char* kCall = "waveInUnprepareHeader";
  // A device that is recording would finish the buffer while the caller waits; let a scripted
  // one do so before the answer.
  if (const std::shared_ptr<RecordingDevice> device = FindDevice(hwi);
      device && CheckHeader(pwh, cbwh) == MMSYSERR_NOERROR && device->Holds(pwh)) {
    CurrentWaveBackend()->WaitingFor(*device, pwh);
  }
  return HeaderCall(kCall, hwi, pwh, cbwh, &RecordingDevice::Unprepare);
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) {
  return HeaderCall("waveInAddBuffer", hwi, pwh, cbwh, &RecordingDevice::Add);
}

MMRESULT waveInStart(HWAVEIN hwi) {
  return DeviceCall("waveInStart", hwi, &RecordingDevice::Start);
}

MMRESULT waveInReset(HWAVEIN hwi) {
  return DeviceCall("waveInReset", hwi, &RecordingDevice::Reset);
}

MMRESULT waveInClose(HWAVEIN hwi) {
  constexpr const char* kCall = "waveInClose";
  const std::shared_ptr<WaveBackend> backend = CurrentWaveBackend();
  if (MMRESULT scripted = backend->ScriptedAnswer(kCall)) {
    return Answer(*backend, kCall, nullptr, scripted);
  }
  const std::shared_ptr<RecordingDevice> device = FindDevice(hwi);
  if (!device) return Answer(*backend, kCall, nullptr, MMSYSERR_INVALHANDLE);
  const MMRESULT result = device->Close();
  if (result == MMSYSERR_NOERROR) UnregisterDevice(hwi);
  return Answer(*backend, kCall, nullptr, result);
}

namespace {

std::mutex backend_mutex;
std::shared_ptr<WaveBackend> installed_backend;

}  // namespace

std::shared_ptr<WaveBackend> CurrentWaveBackend() {
  {
    std::lock_guard lock(backend_mutex);
    if (installed_backend) return installed_backend;
  }
  return PulseWaveBackend();
}

std::shared_ptr<WaveBackend> InstallWaveBackend(std::shared_ptr<WaveBackend> backend) {
  std::lock_guard lock(backend_mutex);
  installed_backend.swap(backend);
  return backend;
}
