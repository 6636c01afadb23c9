// The driver-like bookkeeping of one open recording device, shared by every backend: which headers
// are prepared, which are queued and in what order, and handing them back. The window's thread
// calls the operations; the source's thread calls Deliver. One mutex guards it all and is held only
// for short copies, so neither thread waits on the other for long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "wave_backend.h"
#include "wave_types.h"

class QObject;

class RecordingDevice {
 public:
  explicit RecordingDevice(QObject* window) : window_(window) {}
  ~RecordingDevice();
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  void Attach(HWAVEIN handle, std::unique_ptr<WaveSource> source);
  HWAVEIN Handle() const { return handle_; }

  // The header arguments have been checked for null, size and data by the caller.
  MMRESULT Prepare(WAVEHDR* header);
  MMRESULT Unprepare(WAVEHDR* header);
  MMRESULT Add(WAVEHDR* header);
  MMRESULT Start();
  MMRESULT Reset();
  // WAVERR_STILLPLAYING while buffers are queued; otherwise stops the source for good.
  MMRESULT Close();
  // Waits until the device no longer holds header, for at most bound: MMSYSERR_NOERROR once it is
  // handed back (or was never queued), WAVERR_STILLPLAYING when the bound passed first.
  MMRESULT WaitForBuffer(const WAVEHDR* header, std::chrono::milliseconds bound);

  // From the source: copies bytes into the queued buffers in order, handing back each full one.
  // Bytes with no buffer to take them are dropped, and counted: MM_WIM_DROPPED tells the window
  // of them before the next buffer to be filled comes back.
  void Deliver(const void* data, std::size_t bytes);
  // From the source: bytes of sound it lost itself (a hole in what the server sent), told as
  // dropped ones.
  void Skip(std::size_t bytes);
  // From the source, on any thread: its sound is gone for good (code and text say why). Posts
  // MM_WIM_LOST, then hands back every queued buffer; from then on a buffer added is handed back
  // at once and Start answers code. Only the first call counts; none once closed.
  void Lose(MMRESULT code, const std::string& text);

  // For tests only: defined with the test build's seams (tests/support), never in the programs.
  bool Holds(const WAVEHDR* header) const;
  int QueuedCount() const;
  bool Closed() const;
  bool Lost() const;
  // Bytes still to fill in the oldest queued buffer; 0 when none is queued or not started.
  std::size_t FrontRemaining() const;

 private:
  bool HoldsLocked(const WAVEHDR* header) const;
  void HandBackLocked(WAVEHDR* header, DWORD bytes_recorded);
  void HandBackAllLocked();  // every queued buffer, the oldest with what it holds so far
  void PostLocked(UINT message, std::intptr_t lparam, std::string text);

  mutable std::mutex mutex_;
  std::condition_variable handed_back_;  // a buffer left the queue
  QObject* const window_;
  HWAVEIN handle_ = nullptr;
  std::unique_ptr<WaveSource> source_;
  std::deque<WAVEHDR*> queue_;
  DWORD front_filled_ = 0;  // bytes already written into queue_.front()
  std::size_t dropped_ = 0;  // bytes dropped since the last buffer began to fill, not yet told
  bool started_ = false;
  bool closed_ = false;
  MMRESULT lost_ = MMSYSERR_NOERROR;  // why the sound is gone, once it is
};

// Handles are tokens that are never reused, so a stale handle can never reach a newer device.
HWAVEIN NewDeviceHandle();
void RegisterDevice(HWAVEIN handle, std::shared_ptr<RecordingDevice> device);
std::shared_ptr<RecordingDevice> FindDevice(HWAVEIN handle);  // null for unknown or closed
void UnregisterDevice(HWAVEIN handle);
