#include "recording_device.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "wave_message.h"

RecordingDevice::~RecordingDevice() {
  // The source's thread may be waiting on mutex_; it must be gone before the mutex is.
  source_.reset();
}

void RecordingDevice::Attach(HWAVEIN handle, std::unique_ptr<WaveSource> source) {
  std::lock_guard lock(mutex_);
  handle_ = handle;
  source_ = std::move(source);
}

bool RecordingDevice::HoldsLocked(const WAVEHDR* header) const {
  return std::find(queue_.begin(), queue_.end(), header) != queue_.end();
}

MMRESULT RecordingDevice::Prepare(WAVEHDR* header) {
  std::lock_guard lock(mutex_);
  if (closed_) return MMSYSERR_INVALHANDLE;
  if (HoldsLocked(header)) return WAVERR_STILLPLAYING;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT RecordingDevice::Unprepare(WAVEHDR* header) {
  std::lock_guard lock(mutex_);
  if (closed_) return MMSYSERR_INVALHANDLE;
  if (HoldsLocked(header)) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT RecordingDevice::Add(WAVEHDR* header) {
  std::lock_guard lock(mutex_);
  if (closed_) return MMSYSERR_INVALHANDLE;
  // A header flagged as queued may sit in another device's queue: it is not ours to touch.
  if (HoldsLocked(header) || (header->dwFlags & WHDR_INQUEUE)) return WAVERR_STILLPLAYING;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->dwBytesRecorded = 0;
  // Nothing will ever fill it: it comes back at once, as every buffer does, with its message.
  if (lost_ != MMSYSERR_NOERROR) {
    HandBackLocked(header, 0);
    return MMSYSERR_NOERROR;
  }
  queue_.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT RecordingDevice::Start() {
  MMRESULT lost = MMSYSERR_NOERROR;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    lost = lost_;
    if (lost == MMSYSERR_NOERROR) {
      if (started_) return MMSYSERR_NOERROR;
      started_ = true;  // before the source starts, so its first bytes are kept
      dropped_ = 0;
    }
  }
  const MMRESULT result = source_->Start();
  if (lost != MMSYSERR_NOERROR) {
    // A lost source fails in words of its own; one that does not know it fails here all the same.
    if (result != MMSYSERR_NOERROR) return result;
    source_->Stop();
    return lost;
  }
  if (result != MMSYSERR_NOERROR) {
    std::lock_guard lock(mutex_);
    started_ = false;
  }
  return result;
}

MMRESULT RecordingDevice::Reset() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    started_ = false;  // from here on Deliver drops whatever still arrives
  }
  source_->Stop();
  std::lock_guard lock(mutex_);
  HandBackAllLocked();
  return MMSYSERR_NOERROR;
}

MMRESULT RecordingDevice::Close() {
  std::unique_ptr<WaveSource> source;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return MMSYSERR_INVALHANDLE;
    if (!queue_.empty()) return WAVERR_STILLPLAYING;
    closed_ = true;
    started_ = false;
    source = std::move(source_);
  }
  // Outside the lock: the source's thread may be waiting for it while we wait for the thread.
  source.reset();
  return MMSYSERR_NOERROR;
}

MMRESULT RecordingDevice::WaitForBuffer(const WAVEHDR* header, std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  const bool back = handed_back_.wait_for(lock, bound, [&] { return !HoldsLocked(header); });
  return back ? MMSYSERR_NOERROR : WAVERR_STILLPLAYING;
}

void RecordingDevice::Deliver(const void* data, std::size_t bytes) {
  const char* from = static_cast<const char*>(data);
  std::lock_guard lock(mutex_);
  if (closed_ || !started_) return;
  while (bytes > 0 && !queue_.empty()) {
    WAVEHDR* header = queue_.front();
    if (dropped_ > 0) {  // a gap: said before the buffer after it comes back
      PostLocked(MM_WIM_DROPPED, static_cast<std::intptr_t>(dropped_), {});
      dropped_ = 0;
    }
    const std::size_t count = std::min<std::size_t>(bytes, header->dwBufferLength - front_filled_);
    std::memcpy(header->lpData + front_filled_, from, count);
    front_filled_ += static_cast<DWORD>(count);
    from += count;
    bytes -= count;
    if (front_filled_ == header->dwBufferLength) {
      queue_.pop_front();
      front_filled_ = 0;
      HandBackLocked(header, header->dwBufferLength);
    }
  }
  dropped_ += bytes;
}

void RecordingDevice::Skip(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (closed_ || !started_) return;
  dropped_ += bytes;
}

void RecordingDevice::Lose(MMRESULT code, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (closed_ || lost_ != MMSYSERR_NOERROR) return;
  lost_ = code != MMSYSERR_NOERROR ? code : MMSYSERR_ERROR;
  started_ = false;
  // The notice first: the window ends the recording before the buffers' messages reach it.
  PostLocked(MM_WIM_LOST, static_cast<std::intptr_t>(lost_), text);
  HandBackAllLocked();
}

void RecordingDevice::HandBackAllLocked() {
  while (!queue_.empty()) {
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    HandBackLocked(header, front_filled_);
    front_filled_ = 0;
  }
}

void RecordingDevice::HandBackLocked(WAVEHDR* header, DWORD bytes_recorded) {
  header->dwBytesRecorded = bytes_recorded;
  header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  PostLocked(MM_WIM_DATA, reinterpret_cast<std::intptr_t>(header), {});
  handed_back_.notify_all();
}

void RecordingDevice::PostLocked(UINT message, std::intptr_t lparam, std::string text) {
  if (window_ == nullptr) return;
  TMessage posted;
  posted.Msg = message;
  posted.WParam = reinterpret_cast<std::uintptr_t>(handle_);
  posted.LParam = lparam;
  QCoreApplication::postEvent(window_, new WaveMessageEvent(posted, std::move(text)));
}

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<RecordingDevice>> devices;
  std::uintptr_t last_token = 0;
};

Registry& Devices() {
  static Registry registry;
  return registry;
}

// Token step: keeps handles aligned and clear of small integers a caller might pass by mistake.
constexpr std::uintptr_t kTokenStep = 0x10;
constexpr std::uintptr_t kFirstToken = 0x5157'0000;

}  // namespace

HWAVEIN NewDeviceHandle() {
  Registry& registry = Devices();
  std::lock_guard lock(registry.mutex);
  registry.last_token = registry.last_token == 0 ? kFirstToken : registry.last_token + kTokenStep;
  return reinterpret_cast<HWAVEIN>(registry.last_token);
}

void RegisterDevice(HWAVEIN handle, std::shared_ptr<RecordingDevice> device) {
  Registry& registry = Devices();
  std::lock_guard lock(registry.mutex);
  registry.devices.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(device));
}

std::shared_ptr<RecordingDevice> FindDevice(HWAVEIN handle) {
  Registry& registry = Devices();
  std::lock_guard lock(registry.mutex);
  auto found = registry.devices.find(reinterpret_cast<std::uintptr_t>(handle));
  return found == registry.devices.end() ? nullptr : found->second;
}

void UnregisterDevice(HWAVEIN handle) {
  std::shared_ptr<RecordingDevice> device;  // dies outside the registry's lock
  Registry& registry = Devices();
  std::lock_guard lock(registry.mutex);
  auto found = registry.devices.find(reinterpret_cast<std::uintptr_t>(handle));
  if (found == registry.devices.end()) return;
  device = std::move(found->second);
  registry.devices.erase(found);
}
