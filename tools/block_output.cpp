/*
 * Turns each block into its analysis and, depending on the kind of lines chosen, a table row, a
 * JSON line or nothing. Text is appended to the caller's string, which the caller writes out.
 */
#include "block_output.h"

#include "diagnostics.h"
#include "json_format.h"
#include "text_format.h"

BlockAnalysis ReadBlock(const SampleBlock& block, const AnalyseOptions& /*options*/) {
  return AnalyseBlock(block);
}

BlockOutput::Lines BlockOutput::LinesFor(const AnalyseOptions& options) {
  // Summary is tested first, so it suppresses the rows even when JSON is asked for.
  if (options.Summary) return Lines::kNone;
  return options.Json ? Lines::kJson : Lines::kTable;
}

BlockOutput::BlockOutput(const AnalyseOptions& options, Lines lines,
                         std::optional<std::string> file)
    : options_(options), lines_(lines), file_(std::move(file)) {}

BlockAnalysis BlockOutput::Add(const SampleBlock& block, std::string& out) {
  const BlockAnalysis analysis = ReadBlock(block, options_);
  const std::int64_t number = blocks_++;
  if (options_.Summary) summary_.Add(analysis);
  switch (lines_) {
    case Lines::kNone:
      break;
    case Lines::kTable:
      AppendTableRow(out, number, analysis);
      break;
    case Lines::kJson:
      AppendJsonBlock(out, file_ ? std::optional<std::string_view>(*file_) : std::nullopt, number,
                      analysis);
      break;
  }
  return analysis;
}

// Call it after the last Add: the summary holds only blocks added so far, and only when the
// options ask for one.
void BlockOutput::AppendSummary(std::string& out, std::string_view name) const {
  if (options_.Json) {
    AppendJsonSummary(out, name, summary_);
  } else {
    AppendSummaryLine(out, DisplayName(name), summary_);
  }
}
