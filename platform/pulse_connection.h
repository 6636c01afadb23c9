// A connection to the PulseAudio server on a threaded main loop of its own, made within a time
// bound so that a missing or hung server costs the caller a bounded wait, never a hang.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>

class PulseConnection {
 public:
  // Connects to the server that PULSE_SERVER (or the usual places) names. On failure answers null
  // and sets *error to the PulseAudio error code (PA_ERR_TIMEOUT when the bound ran out).
  static std::unique_ptr<PulseConnection> Connect(const char* client_name,
                                                  std::chrono::milliseconds bound, int* error);
  ~PulseConnection();  // disconnects and stops the loop's thread
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return loop_; }
  pa_context* Context() const { return context_; }

  // Call with the loop locked; callbacks that change what done() looks at must signal the loop.
  // Waits until done() holds or the deadline (pa_rtclock_now() time) passes; answers done().
  bool WaitLocked(const std::function<bool()>& done, pa_usec_t deadline);

 private:
  PulseConnection() = default;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool running_ = false;
};

// A deadline bound from now, in the loop's clock.
pa_usec_t PulseDeadline(std::chrono::milliseconds bound);
