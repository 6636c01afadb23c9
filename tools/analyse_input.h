// One input from opening to its last line of output: the per-block rows (or the summary) on
// `out`, the conversion, left-over and error lines on `err`.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "analyse_options.h"
#include "block_stream.h"
#include "sample_source.h"

struct OutputContext {
  std::FILE* Out = stdout;
  std::FILE* Err = stderr;
  bool SeveralInputs = false;
  bool TablePrinted = false;  // a blank line separates the tables of several inputs
};

// True when the input was read to its end without error.
bool AnalyseInput(const std::string& name, const AnalyseOptions& options, OutputContext& context);

// The steps around reading an input, for every way of reading one. The input opened, with the
// conversion it needs said on `err`; null, with the reason said, when it cannot be opened.
std::unique_ptr<SampleSource> OpenAndSay(const std::string& name, const AnalyseOptions& options,
                                         std::FILE* err);
// After its last block: the samples left over and the read error said on `err`; true when the
// input was read without error.
bool FinishInput(const std::string& name, const BlockStream& stream, const SampleSource& source,
                 std::FILE* err);
