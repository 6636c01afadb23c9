// How far one reading can be trusted, as every readout shows it: the window colours its frequency
// by it, the terminal readout colours and names it. Each rule overrides the one before, so an
// overload outranks the verdict: overload over unsteady over steady.
#pragma once

#include "block_analysis.h"

enum class ReadingState { kSteady, kUnsteady, kOverload };

constexpr ReadingState StateOf(const BlockAnalysis& analysis) {
  if (analysis.Overload) return ReadingState::kOverload;
  return analysis.Stable ? ReadingState::kSteady : ReadingState::kUnsteady;
}

// The colour a state is shown in, by name: each readout has its own shade of each.
enum class StateColour { kLime, kDarkGreen, kRed };

constexpr StateColour ColourOf(ReadingState state) {
  switch (state) {
    case ReadingState::kOverload:
      return StateColour::kRed;
    case ReadingState::kUnsteady:
      return StateColour::kDarkGreen;
    case ReadingState::kSteady:
      break;
  }
  return StateColour::kLime;
}
