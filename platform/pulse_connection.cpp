/*
 * Opens a PulseAudio connection whose events run on a loop thread of its own, and turns the
 * server's errors into result codes and user text. Connect builds the loop and context, starts the
 * thread, then blocks in WaitLocked until the context settles or a timer rings. Context state
 * changes arrive in OnStateChange, which wakes that wait and, once a watcher is set, reports a
 * broken connection. The loop's lock guards the state shared between the caller and the thread.
 * PulseFailure looks errors up in a table and probes the server's local sockets to tell an absent
 * server from an unresponsive one.
 */
#include "pulse_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fault_words.h"
#include "wave_error_text.h"

namespace {

struct ErrorCause {
  int error;  // PulseAudio's
  MMRESULT code;
  const char* cause;
  // A connection refused while the server's socket still takes connections: its queue is full,
  // as when the server is stopped (libpulse says "refused" for that too).
  bool socket_listens = false;
};

using namespace fault_words;

// Rows are matched on error and socket_listens together, so each pair must stay unique:
// PulseFailure keeps the last match. A row with true can only match a refused connection, the one
// error for which the sockets are probed.
constexpr ErrorCause kErrorCauses[] = {
    {PA_ERR_CONNECTIONREFUSED, MMSYSERR_NODEVICE, kNoServer},
    {PA_ERR_CONNECTIONREFUSED, MMSYSERR_NODEVICE, kServerNotAnswering, true},
    {PA_ERR_INVALIDSERVER, MMSYSERR_NODEVICE, kNoServer},
    {PA_ERR_TIMEOUT, MMSYSERR_NODEVICE, kServerTooSlow},
    {PA_ERR_CONNECTIONTERMINATED, MMSYSERR_NODEVICE, kConnectionLost},
    {PA_ERR_KILLED, MMSYSERR_NODEVICE, kConnectionLost},
    {PA_ERR_NOENTITY, MMSYSERR_NODEVICE, kNoRecordingDevice},
    {PA_ERR_ACCESS, MMSYSERR_NOTENABLED, kAccessRefused},
    {PA_ERR_AUTHKEY, MMSYSERR_NOTENABLED, kAccessRefused},
    {PA_ERR_BUSY, MMSYSERR_ALLOCATED, kDeviceBusy},
    {PA_ERR_NOTSUPPORTED, WAVERR_BADFORMAT, kFormatRefused},
};

// Lives on WaitLocked's stack, so the timer pointing at it must be freed before that call returns.
struct Alarm {
  pa_threaded_mainloop* loop;
  bool rang = false;
};

void Ring(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const timeval* /*when*/, void* data) {
  auto* alarm = static_cast<Alarm*>(data);
  alarm->rang = true;
  pa_threaded_mainloop_signal(alarm->loop, 0);
}

// The sockets a client would try, as far as the environment tells: PULSE_SERVER's local entries,
// else the user's runtime directory and the system-wide one. (A default server named only in
// client.conf is not looked for.)
std::vector<std::string> ServerSocketPaths() {
  std::vector<std::string> paths;
  if (const char* servers = std::getenv("PULSE_SERVER"); servers != nullptr && *servers != '\0') {
    std::istringstream list(servers);
    std::string entry;
    while (list >> entry) {
      // Strips a leading {...} prefix: "{host}unix:/tmp/s" has its brace at 5, loses 6 characters
      // and ends as "/tmp/s". Without a closing brace, size() - 1 is the smaller value and the
      // whole entry goes, so it adds no path.
      if (entry.starts_with('{')) entry.erase(0, std::min(entry.find('}'), entry.size() - 1) + 1);
      if (entry.starts_with("unix:")) entry.erase(0, 5);
      if (entry.starts_with('/')) paths.push_back(entry);
    }
    // A set PULSE_SERVER replaces the usual places even when it yields no local path, as with tcp
    // entries alone; the list is then empty and no socket counts as listening.
    return paths;
  }
  if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime != nullptr && *runtime) {
    paths.push_back(std::string(runtime) + "/native");
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg) {
    paths.push_back(std::string(xdg) + "/pulse/native");
  }
  paths.push_back("/run/pulse/native");
  return paths;
}

// Whether a server listens at path: a connection is taken into its queue, or refused only because
// the queue is full. A socket file nobody listens on, or none at all, is refused outright.
bool SocketListens(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is turned away too: the zeroed byte after the copy is its
  // terminator.
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno must be read before close, which may overwrite it. The non-blocking socket makes a full
  // queue answer EAGAIN instead of holding the caller.
  const bool listens = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
  close(fd);
  return listens;
}

bool AServerSocketListens() {
  const std::vector<std::string> paths = ServerSocketPaths();
  return std::any_of(paths.begin(), paths.end(), SocketListens);
}

}  // namespace

MMRESULT PulseFailure(int error) {
  const bool listens = error == PA_ERR_CONNECTIONREFUSED && AServerSocketListens();
  // Stands for errors the table doesn't list.
  ErrorCause found{error, MMSYSERR_ERROR, fault_words::kServerError};
  for (const ErrorCause& entry : kErrorCauses) {
    if (entry.error == error && entry.socket_listens == listens) found = entry;
  }
  SetLastWaveFailure(found.code, std::string(found.cause) + " (" + pa_strerror(error) + ")");
  return found.code;
}

MMRESULT PulseRecordingLost(int error, bool connection_broken, std::string* text) {
  const char* cause =
      connection_broken ? fault_words::kServerStopped : fault_words::kRecordingEnded;
  *text = std::string(cause) + " (" + pa_strerror(error) + ")";
  return MMSYSERR_NODEVICE;
}

MMRESULT PulseNotAnswering(std::chrono::seconds silent, std::string* text) {
  *text = "The audio server is not answering (no sound and no reply from it for " +
          std::to_string(silent.count()) + " s)";
  SetLastWaveFailure(MMSYSERR_NODEVICE, *text);
  return MMSYSERR_NODEVICE;
}

pa_usec_t PulseDeadline() {
  // 1500 ms becomes 1,500,000 microseconds, the unit of the loop's clock.
  return pa_rtclock_now() + static_cast<pa_usec_t>(kPulseBound.count()) * PA_USEC_PER_MSEC;
}

std::unique_ptr<PulseConnection> PulseConnection::Connect(const char* client_name,
                                                          pa_usec_t deadline, int* error) {
  // Owned from the start, so every early return below lets the destructor release whatever was
  // built so far.
  std::unique_ptr<PulseConnection> connection(new PulseConnection);
  connection->loop_ = pa_threaded_mainloop_new();
  if (connection->loop_ == nullptr) {
    *error = PA_ERR_INTERNAL;
    return nullptr;
  }
  connection->context_ =
      pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), client_name);
  if (connection->context_ == nullptr) {
    *error = PA_ERR_INTERNAL;
    return nullptr;
  }
  // Set before connecting, so no state change is missed.
  pa_context_set_state_callback(connection->context_, OnStateChange, connection.get());
  // No autospawn: a program that merely records must not start a sound server of its own.
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    *error = pa_context_errno(connection->context_);
    return nullptr;
  }
  if (pa_threaded_mainloop_start(connection->loop_) < 0) {
    *error = PA_ERR_INTERNAL;
    return nullptr;
  }
  connection->running_ = true;

  pa_context* context = connection->context_;
  pa_threaded_mainloop_lock(connection->loop_);
  const bool settled = connection->WaitLocked(
      [context] {
        return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
               pa_context_get_state(context) == PA_CONTEXT_READY;
      },
      deadline);
  const bool ready = pa_context_get_state(context) == PA_CONTEXT_READY;
  // Read under the lock and before the connection is destroyed. An unsettled wait means the
  // deadline passed, when the context may hold no error.
  if (!ready) *error = settled ? pa_context_errno(context) : PA_ERR_TIMEOUT;
  // Must precede the failing return: the destructor joins the loop's thread, which needs this lock
  // to finish.
  pa_threaded_mainloop_unlock(connection->loop_);
  if (!ready) return nullptr;
  return connection;
}

PulseConnection::~PulseConnection() {
  if (context_ != nullptr) {
    if (running_) pa_threaded_mainloop_lock(loop_);
    // Cleared first, because disconnecting changes the state and would otherwise call back into an
    // object being destroyed.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    if (running_) pa_threaded_mainloop_unlock(loop_);
  }
  if (loop_ != nullptr) {
    // Called with the lock released, since it waits for the thread to end.
    if (running_) pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
}

void PulseConnection::OnStateChange(pa_context* context, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  pa_threaded_mainloop_signal(connection->loop_, 0);
  if (connection->on_broken_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
    connection->on_broken_();
  }
}

// Only later state changes run on_broken; a connection already broken shows in BrokenLocked.
void PulseConnection::WatchLocked(std::function<void()> on_broken) {
  on_broken_ = std::move(on_broken);
}

int PulseConnection::BrokenLocked() const {
  if (pa_context_get_state(context_) == PA_CONTEXT_READY) return 0;
  const int error = pa_context_errno(context_);
  // 0 means ready to callers, so a context that isn't ready but has no error recorded still gets a
  // nonzero code.
  return error != 0 ? error : PA_ERR_CONNECTIONTERMINATED;
}

bool PulseConnection::WaitLocked(const std::function<bool()>& done, pa_usec_t deadline) {
  Alarm alarm{loop_};
  pa_time_event* timer = pa_context_rttime_new(context_, deadline, Ring, &alarm);
  // Without a timer nothing would bound the wait, so it answers at once.
  if (timer == nullptr) return done();
  while (!done() && !alarm.rang) pa_threaded_mainloop_wait(loop_);
  pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  // Asked again, so a condition met just as the alarm rang still counts as success.
  return done();
}
