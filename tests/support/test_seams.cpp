// The seams, chosen at link time: these strong definitions replace the programs' weak ones, so the
// programs carry no way to install a stand-in.
#include "test_seams.h"

#include <mutex>

#include "pulse_caps.h"
#include "recording_device.h"

namespace {

std::mutex driver_mutex;
std::shared_ptr<WaveInDriver> installed_driver;

std::unique_ptr<CapsSource>& InstalledCaps() {
  static std::unique_ptr<CapsSource> source;
  return source;
}

}  // namespace

std::shared_ptr<WaveInDriver> InstallWaveInDriver(std::shared_ptr<WaveInDriver> driver) {
  std::lock_guard lock(driver_mutex);
  installed_driver.swap(driver);
  return driver;
}

std::shared_ptr<WaveInDriver> WaveInDriverInUse() {
  {
    std::lock_guard lock(driver_mutex);
    if (installed_driver) return installed_driver;
  }
  static const std::shared_ptr<WaveInDriver> server_driver = MakeWaveInDriver(PulseWaveBackend());
  return server_driver;
}

std::unique_ptr<CapsSource> SetCapsSource(std::unique_ptr<CapsSource> source) {
  std::unique_ptr<CapsSource> previous = std::move(InstalledCaps());
  InstalledCaps() = std::move(source);
  return previous;
}

CapsSource& CapsSourceInUse() {
  std::unique_ptr<CapsSource>& source = InstalledCaps();
  if (!source) source = MakePulseCaps();
  return *source;
}

// What the tests ask a recording device about its bookkeeping.

bool RecordingDevice::Holds(const WAVEHDR* header) const {
  std::lock_guard lock(mutex_);
  return HoldsLocked(header);
}

int RecordingDevice::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

bool RecordingDevice::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool RecordingDevice::Lost() const {
  std::lock_guard lock(mutex_);
  return lost_ != MMSYSERR_NOERROR;
}

std::size_t RecordingDevice::FrontRemaining() const {
  std::lock_guard lock(mutex_);
  if (closed_ || !started_ || queue_.empty()) return 0;
  return queue_.front()->dwBufferLength - front_filled_;
}
