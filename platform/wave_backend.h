// What the waveIn calls need from whatever records: a backend that opens sources, and a source
// that delivers sound into a device's queued buffers. The calls keep the driver-like bookkeeping
// (handles, headers, the queue) in one place; a backend only moves samples.
#pragma once

#include <memory>

#include "wave_types.h"

class RecordingDevice;

// One open recording stream. Calls Deliver on its device from a thread of its own (or from the
// caller's thread, for a source that is driven by hand).
class WaveSource {
 public:
  virtual ~WaveSource() = default;  // on return the source never touches its device again
  virtual MMRESULT Start() = 0;     // begin delivering
  virtual void Stop() = 0;          // stop delivering; buffers are handed back by the device
};

class WaveBackend {
 public:
  virtual ~WaveBackend() = default;
  // Opens the default source for the program's one format (the calls have checked both).
  virtual MMRESULT Open(const std::shared_ptr<RecordingDevice>& device,
                        std::unique_ptr<WaveSource>* source) = 0;
};

// The audio server's backend (defined with it).
std::shared_ptr<WaveBackend> PulseWaveBackend();

// The waveIn calls as one object. The layer's own driver checks the arguments, keeps the
// device's bookkeeping and takes its sound from a backend; another driver may wrap it.
class WaveInDriver {
 public:
  virtual ~WaveInDriver() = default;
  virtual MMRESULT Open(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx,
                        DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) = 0;
  virtual MMRESULT PrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) = 0;
  virtual MMRESULT UnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) = 0;
  virtual MMRESULT AddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) = 0;
  virtual MMRESULT Start(HWAVEIN hwi) = 0;
  virtual MMRESULT Reset(HWAVEIN hwi) = 0;
  virtual MMRESULT Close(HWAVEIN hwi) = 0;
  virtual MMRESULT WaitForBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh, DWORD milliseconds) = 0;
};

// The layer's own driver over backend.
std::shared_ptr<WaveInDriver> MakeWaveInDriver(std::shared_ptr<WaveBackend> backend);
// The driver the waveIn calls go to, asked once per call: the layer's own over the audio server.
// The test build links a definition of its own in place of this one (tests/support).
std::shared_ptr<WaveInDriver> WaveInDriverInUse();
