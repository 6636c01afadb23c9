// What the waveIn calls need from whatever records: a backend that opens sources, and a source
// that delivers sound into a device's queued buffers. The calls keep the driver-like bookkeeping
// (handles, headers, the queue) in one place; a backend only moves samples.
#pragma once

#include <memory>
#include <string_view>

#include "wave_types.h"

class RecordingDevice;

// One open recording stream. Calls Deliver on its device from a thread of its own (or, scripted,
// from the test's thread).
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

  // Tests' hooks. A non-zero answer replaces the named call (open, add, start) before it runs.
  virtual MMRESULT ScriptedAnswer(std::string_view call) {
    (void)call;
    return MMSYSERR_NOERROR;
  }
  // Every waveIn call with its header (or null) and its result.
  virtual void Record(std::string_view call, const void* header, MMRESULT result) {
    (void)call, (void)header, (void)result;
  }
  // The caller is about to be told that header is still queued in device.
  virtual void WaitingFor(RecordingDevice& device, const WAVEHDR* header) {
    (void)device, (void)header;
  }
};

// The backend the calls use now: the installed one, else the audio server's.
std::shared_ptr<WaveBackend> CurrentWaveBackend();
// Installs backend (nullptr restores the audio server's); returns the one installed before.
std::shared_ptr<WaveBackend> InstallWaveBackend(std::shared_ptr<WaveBackend> backend);
// The audio server's backend (defined with it).
std::shared_ptr<WaveBackend> PulseWaveBackend();
