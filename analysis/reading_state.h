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
