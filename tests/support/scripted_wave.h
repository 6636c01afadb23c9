// A recording device driven by a test: each call's result can be scripted, buffers are filled from
// a given signal, and buffers are handed back when the test says. While one exists, the waveIn
// calls use it instead of the audio server.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "wave_types.h"

class ScriptedWave {
 public:
  ScriptedWave();   // installs itself
  ~ScriptedWave();  // restores the audio server backend
  ScriptedWave(const ScriptedWave&) = delete;
  ScriptedWave& operator=(const ScriptedWave&) = delete;

  void FailOpen(MMRESULT code);
  // Runs meanwhile inside every waveInOpen once its answer is known: whatever else happens while
  // an open is under way, on this thread or another.
  void WhileOpening(std::function<void()> meanwhile);
  // The call-th waveInAddBuffer since this object was made (0-based) answers code.
  void FailAddBuffer(int call, MMRESULT code);
  void FailStart(MMRESULT code);
  // The nth call (0-based) of the named waveIn call since this object was made answers code.
  void FailCall(const std::string& call, int nth, MMRESULT code);

  // Sample n of the recording (n counts from the first sample recorded). Default: silence.
  void SetSignal(std::function<std::int16_t(std::int64_t n)> signal);

  int Queued() const;  // buffers the device holds now
  // Fills the oldest queued buffer from the signal, marks it done and posts MM_WIM_DATA to the
  // window. False when no buffer is queued or the device is not started.
  bool CompleteOne();
  // The stream of the newest open device dies, as when the audio server stops: the device hands
  // back every buffer it holds and posts MM_WIM_LOST with code and text. False when none is open.
  bool LoseStream(MMRESULT code, const std::string& text);
  // When on, unpreparing a queued header makes the device finish buffers up to it first, as a real
  // device would while the caller waits. Off: the device holds its buffers until CompleteOne or
  // reset.
  void SetCompleteWhileWaiting(bool on);

  int OpenDevices() const;                 // devices open now
  std::vector<std::string> Calls() const;  // one entry a call, e.g. "waveInAddBuffer 0 -> 0"
  int Asked(const std::string& call) const;  // how often the named call was made, every time
  // Header calls name the header by the order the calls first saw it (0, 1, ...; "null" for none);
  // a wait that asks again and again and hears WAVERR_STILLPLAYING each time is logged once.

 private:
  struct State;
  std::shared_ptr<State> state_;
};
