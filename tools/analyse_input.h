// One input from opening to its last line of output: the per-block rows (or the summary) on
// `out`, the conversion, left-over and error lines on `err`.
#pragma once

#include <cstdio>
#include <string>

#include "analyse_options.h"

struct OutputContext {
  std::FILE* Out = stdout;
  std::FILE* Err = stderr;
  bool SeveralInputs = false;
  bool TablePrinted = false;  // a blank line separates the tables of several inputs
};

// True when the input was read to its end without error.
bool AnalyseInput(const std::string& name, const AnalyseOptions& options, OutputContext& context);
