// Turns one command-line input (a path, or "-" for standard input) into a sample source.
#pragma once

#include <memory>
#include <string>

#include "sample_source.h"

struct OpenedInput {
  std::unique_ptr<SampleSource> Source;  // null when `Error` says why
  std::string Error;
};

// `raw`: headerless 16-bit little-endian mono 44,100 Hz; otherwise anything libsndfile reads.
OpenedInput OpenInput(const std::string& name, bool raw);
