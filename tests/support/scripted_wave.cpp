#include "scripted_wave.h"

#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "recording_device.h"
#include "wave_backend.h"
#include "test_seams.h"

namespace {

class ScriptedSource : public WaveSource {
 public:
  MMRESULT Start() override { return MMSYSERR_NOERROR; }
  void Stop() override {}
};

}  // namespace

// The script's backend, and the driver that wraps the layer's own: it answers a scripted failure
// in place of a call, logs every call, and finishes buffers while a caller waits for one.
struct ScriptedWave::State : WaveBackend, WaveInDriver {
  MMRESULT Open(const std::shared_ptr<RecordingDevice>& device,
                std::unique_ptr<WaveSource>* source) override {
    std::lock_guard lock(mutex);
    devices.push_back(device);
    *source = std::make_unique<ScriptedSource>();
    return MMSYSERR_NOERROR;
  }

  MMRESULT Open(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                DWORD_PTR dwInstance, DWORD fdwOpen) override {
    const MMRESULT result = Call("waveInOpen", nullptr, [&] {
      return layer->Open(phwi, uDeviceID, pwfx, dwCallback, dwInstance, fdwOpen);
    });
    std::function<void()> meanwhile;
    {
      std::lock_guard lock(mutex);
      meanwhile = while_opening;
    }
    if (meanwhile) meanwhile();
    return result;
  }
  MMRESULT PrepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) override {
    return Call("waveInPrepareHeader", pwh, [&] { return layer->PrepareHeader(hwi, pwh, cbwh); });
  }
  MMRESULT UnprepareHeader(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) override {
    // A device that is recording would finish the buffer while the caller waits.
    if (const std::shared_ptr<RecordingDevice> device = FindDevice(hwi);
        device && pwh != nullptr && cbwh == sizeof(WAVEHDR) && device->Holds(pwh)) {
      WaitingFor(*device, pwh);
    }
    return Call("waveInUnprepareHeader", pwh,
                [&] { return layer->UnprepareHeader(hwi, pwh, cbwh); });
  }
  MMRESULT AddBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh) override {
    return Call("waveInAddBuffer", pwh, [&] { return layer->AddBuffer(hwi, pwh, cbwh); });
  }
  MMRESULT Start(HWAVEIN hwi) override {
    return Call("waveInStart", nullptr, [&] { return layer->Start(hwi); });
  }
  MMRESULT Reset(HWAVEIN hwi) override {
    return Call("waveInReset", nullptr, [&] { return layer->Reset(hwi); });
  }
  MMRESULT Close(HWAVEIN hwi) override {
    return Call("waveInClose", nullptr, [&] { return layer->Close(hwi); });
  }
  MMRESULT WaitForBuffer(HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh, DWORD milliseconds) override {
    return Call("waveInWaitForBuffer", pwh,
                [&] { return layer->WaitForBuffer(hwi, pwh, cbwh, milliseconds); });
  }

  // A scripted failure answers in place of the call; either way the answer is logged.
  MMRESULT Call(std::string_view call, const void* header, const std::function<MMRESULT()>& run) {
    MMRESULT result = ScriptedAnswer(call);
    if (result == MMSYSERR_NOERROR) result = run();
    Record(call, header, result);
    return result;
  }

  MMRESULT ScriptedAnswer(std::string_view call) {
    std::lock_guard lock(mutex);
    const int nth = asked[std::string(call)]++;
    if (call == "waveInOpen" && open_result != MMSYSERR_NOERROR) return open_result;
    if (call == "waveInStart" && start_result != MMSYSERR_NOERROR) return start_result;
    const auto failures = nth_failures.find(std::string(call));
    if (failures == nth_failures.end()) return MMSYSERR_NOERROR;
    const auto failure = failures->second.find(nth);
    return failure == failures->second.end() ? MMSYSERR_NOERROR : failure->second;
  }

  void Record(std::string_view call, const void* header, MMRESULT result) {
    std::lock_guard lock(mutex);
    std::string entry(call);
    if (call != "waveInOpen" && call != "waveInStart" && call != "waveInReset" &&
        call != "waveInClose") {
      entry += ' ';
      entry += HeaderName(header);
    }
    entry += " -> " + std::to_string(result);
    // A caller waiting for a buffer asks again and again; one entry stands for the whole wait.
    if (result == WAVERR_STILLPLAYING && !calls.empty() && calls.back() == entry) return;
    calls.push_back(std::move(entry));
  }

  void WaitingFor(RecordingDevice& device, const WAVEHDR* header) {
    {
      std::lock_guard lock(mutex);
      if (!complete_while_waiting) return;
    }
    while (device.Holds(header) && Complete(device)) {
    }
  }

  // Headers are named by the order in which the calls first saw them: 0, 1, ...
  std::string HeaderName(const void* header) {
    if (header == nullptr) return "null";
    auto [entry, added] = header_numbers.emplace(header, static_cast<int>(header_numbers.size()));
    (void)added;
    return std::to_string(entry->second);
  }

  // Fills the oldest queued buffer of device from the signal; false when there is none to fill.
  bool Complete(RecordingDevice& device) {
    const std::size_t bytes = device.FrontRemaining();
    if (bytes == 0) return false;
    std::vector<std::int16_t> samples((bytes + 1) / 2);
    std::function<std::int16_t(std::int64_t)> source;
    std::int64_t n = 0;
    {
      std::lock_guard lock(mutex);
      source = signal;
      n = next_sample;
      next_sample += static_cast<std::int64_t>(samples.size());
    }
    for (std::int16_t& sample : samples) sample = source ? source(n++) : 0;
    device.Deliver(samples.data(), bytes);
    return true;
  }

  std::shared_ptr<RecordingDevice> NewestOpenDevice() {
    std::lock_guard lock(mutex);
    for (auto it = devices.rbegin(); it != devices.rend(); ++it) {
      if (auto device = it->lock(); device && !device->Closed()) return device;
    }
    return nullptr;
  }

  mutable std::mutex mutex;
  MMRESULT open_result = MMSYSERR_NOERROR;
  MMRESULT start_result = MMSYSERR_NOERROR;
  std::map<std::string, std::map<int, MMRESULT>> nth_failures;  // call -> nth -> answer
  std::map<std::string, int> asked;                             // call -> times made
  std::function<std::int16_t(std::int64_t)> signal;
  std::function<void()> while_opening;
  std::int64_t next_sample = 0;
  bool complete_while_waiting = false;
  std::vector<std::weak_ptr<RecordingDevice>> devices;
  std::vector<std::string> calls;
  std::map<const void*, int> header_numbers;
  std::shared_ptr<WaveInDriver> layer;     // the layer's own driver over this backend
  std::shared_ptr<WaveInDriver> previous;  // put back when this script ends
};

ScriptedWave::ScriptedWave() : state_(std::make_shared<State>()) {
  state_->layer = MakeWaveInDriver(std::shared_ptr<WaveBackend>(state_, state_.get()));
  state_->previous = InstallWaveInDriver(std::shared_ptr<WaveInDriver>(state_, state_.get()));
}

// Devices still open stay open (their sources need nothing from here); new calls go back to the
// driver that was in use before: the audio server's, unless scripts are nested.
ScriptedWave::~ScriptedWave() {
  InstallWaveInDriver(std::move(state_->previous));
  state_->layer.reset();  // it holds the state as its backend
}

void ScriptedWave::FailOpen(MMRESULT code) {
  std::lock_guard lock(state_->mutex);
  state_->open_result = code;
}

void ScriptedWave::WhileOpening(std::function<void()> meanwhile) {
  std::lock_guard lock(state_->mutex);
  state_->while_opening = std::move(meanwhile);
}

void ScriptedWave::FailAddBuffer(int call, MMRESULT code) { FailCall("waveInAddBuffer", call, code); }

void ScriptedWave::FailCall(const std::string& call, int nth, MMRESULT code) {
  std::lock_guard lock(state_->mutex);
  state_->nth_failures[call][nth] = code;
}

int ScriptedWave::Asked(const std::string& call) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->asked.find(call);
  return found == state_->asked.end() ? 0 : found->second;
}

void ScriptedWave::FailStart(MMRESULT code) {
  std::lock_guard lock(state_->mutex);
  state_->start_result = code;
}

void ScriptedWave::SetSignal(std::function<std::int16_t(std::int64_t n)> signal) {
  std::lock_guard lock(state_->mutex);
  state_->signal = std::move(signal);
}

int ScriptedWave::Queued() const {
  const std::shared_ptr<RecordingDevice> device = state_->NewestOpenDevice();
  return device ? device->QueuedCount() : 0;
}

bool ScriptedWave::CompleteOne() {
  const std::shared_ptr<RecordingDevice> device = state_->NewestOpenDevice();
  return device && state_->Complete(*device);
}

bool ScriptedWave::LoseStream(MMRESULT code, const std::string& text) {
  const std::shared_ptr<RecordingDevice> device = state_->NewestOpenDevice();
  if (!device) return false;
  device->Lose(code, text);
  return true;
}

void ScriptedWave::SetCompleteWhileWaiting(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->complete_while_waiting = on;
}

int ScriptedWave::OpenDevices() const {
  std::lock_guard lock(state_->mutex);
  int open = 0;
  for (const auto& weak : state_->devices) {
    if (auto device = weak.lock(); device && !device->Closed()) ++open;
  }
  return open;
}

std::vector<std::string> ScriptedWave::Calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}
