// A connection to the PulseAudio server on a threaded main loop of its own, made within a time
// bound so that a missing or hung server costs the caller a bounded wait, never a hang. Recording
// and the device queries both reach the server this way, with one bound and one set of wordings.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "wave_types.h"

// How long one conversation with the server may take: connecting and then either creating the
// record stream or answering a device query, together.
inline constexpr std::chrono::milliseconds kPulseBound{1500};

// A deadline kPulseBound from now, in the loop's clock.
pa_usec_t PulseDeadline();

class PulseConnection {
 public:
  // Connects to the server that PULSE_SERVER (or the usual places) names, by the deadline. On
  // failure answers null and sets *error to the PulseAudio error code (PA_ERR_TIMEOUT when the
  // deadline passed).
  static std::unique_ptr<PulseConnection> Connect(const char* client_name, pa_usec_t deadline,
                                                  int* error);
  ~PulseConnection();  // disconnects and stops the loop's thread
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return loop_; }
  pa_context* Context() const { return context_; }

  // Call with the loop locked; callbacks that change what done() looks at must signal the loop
  // (a change of the connection's state does). Waits until done() holds or the deadline
  // (pa_rtclock_now() time) passes; answers done().
  bool WaitLocked(const std::function<bool()>& done, pa_usec_t deadline);

  // With the loop locked: the error that broke the connection, or 0 while it is ready.
  int BrokenLocked() const;

  // With the loop locked: from now on on_broken runs (on the loop's thread, locked) when the
  // connection fails or ends; null stops that.
  void WatchLocked(std::function<void()> on_broken);

 private:
  PulseConnection() = default;
  static void OnStateChange(pa_context* context, void* self);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool running_ = false;
  std::function<void()> on_broken_;
};

// Maps a PulseAudio error to a result code and records, for the code's error text, what happened
// in the words the user reads, followed by the server's own message in parentheses.
MMRESULT PulseFailure(int error);

// The code for a recording whose sound is lost: the server gone (connection_broken) or the stream
// ended by a server that still runs. *text gets the words for the user, which the loss notice
// carries (it is found on the server's thread, so no record of this thread's would reach them).
MMRESULT PulseRecordingLost(int error, bool connection_broken, std::string* text);

// The same for a server that has sent no sound for `silent` and has not answered a request
// meanwhile: it is hung (stopped, or stuck), not merely quiet.
MMRESULT PulseNotAnswering(std::chrono::seconds silent, std::string* text);
