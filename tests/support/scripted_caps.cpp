// The scripted source shares its state with the test's handle, so the test can change answers
// while the source is installed in the layer.
#include "scripted_caps.h"

#include <utility>

#include "test_seams.h"

// Each wave call that reaches the installed Source goes through Answer, which reads the result and
// value the test's setters last stored here, so a setter takes effect from the next call on. There
// is no lock, so setters and calls must stay on one thread.
struct ScriptedCaps::State {
  WAVEOUTCAPSA out_caps{};
  WAVEINCAPSA in_caps{};
  DWORD volume = 0;
  MMRESULT out_result = MMSYSERR_NOERROR;
  MMRESULT in_result = MMSYSERR_NOERROR;
  MMRESULT volume_result = MMSYSERR_NOERROR;
  std::vector<std::string> calls;

  // Logs the call and hands out the value only when the call succeeds.
  template <typename T>
  MMRESULT Answer(const char* call, MMRESULT result, const T& value, T* out) {
    // Logged before the result is checked, so failed calls appear too: a volume_result of 12 gives
    // "OutVolume -> 12" and leaves *out untouched.
    calls.push_back(std::string(call) + " -> " + std::to_string(result));
    if (result == MMSYSERR_NOERROR) *out = value;
    return result;
  }
};

class ScriptedCaps::Source : public CapsSource {
 public:
  // Shares ownership of the state, so it outlives whichever of handle and source goes first.
  explicit Source(std::shared_ptr<State> state) : state_(std::move(state)) {}
  MMRESULT OutCaps(WAVEOUTCAPSA* caps) override {
    return state_->Answer("OutCaps", state_->out_result, state_->out_caps, caps);
  }
  MMRESULT InCaps(WAVEINCAPSA* caps) override {
    return state_->Answer("InCaps", state_->in_result, state_->in_caps, caps);
  }
  MMRESULT OutVolume(DWORD* volume) override {
    return state_->Answer("OutVolume", state_->volume_result, state_->volume, volume);
  }

 private:
  std::shared_ptr<State> state_;
};

// state_ is declared before previous_ and so is built first; the Source made for previous_ needs
// it.
ScriptedCaps::ScriptedCaps()
    : state_(std::make_shared<State>()),
      previous_(SetCapsSource(std::make_unique<Source>(state_))) {}

// Nested scripts must end in reverse order, or an older source is put back too early.
ScriptedCaps::~ScriptedCaps() { SetCapsSource(std::move(previous_)); }

void ScriptedCaps::SetOutCaps(const WAVEOUTCAPSA& caps) { state_->out_caps = caps; }
void ScriptedCaps::SetInCaps(const WAVEINCAPSA& caps) { state_->in_caps = caps; }
void ScriptedCaps::SetVolume(DWORD volume) { state_->volume = volume; }
void ScriptedCaps::SetOutCapsResult(MMRESULT code) { state_->out_result = code; }
void ScriptedCaps::SetInCapsResult(MMRESULT code) { state_->in_result = code; }
void ScriptedCaps::SetVolumeResult(MMRESULT code) { state_->volume_result = code; }

// Returns a copy, which later calls don't extend.
std::vector<std::string> ScriptedCaps::Calls() const { return state_->calls; }
