// What a recording tells whoever runs it: each analysed block, and each failure with the words for
// the user. The capture object receives its device's messages itself and calls these on its own
// thread, from inside its handlers; the owner shows them in its own way (a window, a terminal).
#pragma once

#include <cstdint>
#include <string>

#include "block_analysis.h"
#include "sample_block.h"

struct CaptureFailure {
  enum class Reason {
    kOpen,   // the device would not open; nothing changed
    kQueue,  // a buffer could not be queued; Start was abandoned, or the cycle runs out of step
    kStart,  // the device would not start recording; it stays open, not recording
    kLost,   // the device lost its sound for good; the recording has ended
  };
  Reason reason;
  std::string text;  // the words for the user, never empty

  // The recording is over because of this failure (it was running until then).
  bool Ended() const { return reason == Reason::kLost; }
};

class CaptureEvents {
 public:
  // One block as recorded, with its exact analysis, before its buffer is queued again.
  virtual void BlockCaptured(const SampleBlock& block, const BlockAnalysis& analysis) = 0;
  // A failure. One that ends the recording comes when it has ended (Capturing is 0). It comes
  // last, when the handler that met it has done its work, so the owner may show it in a modal box
  // whose nested event loop runs the capture's handlers again.
  virtual void CaptureFailed(const CaptureFailure& failure) = 0;
  // Recorded sound was lost (the device had no buffer to take it, its owner having fallen behind
  // or been stopped): `frames` samples lie between the last block and the next one.
  virtual void SoundDropped(std::int64_t /*frames*/) {}

 protected:
  ~CaptureEvents() = default;
};
