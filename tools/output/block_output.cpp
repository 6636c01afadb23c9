#include "block_output.h"

#include "diagnostics.h"
#include "json_format.h"
#include "text_format.h"

AssistedAnalysis ReadBlock(const SampleBlock& block, const BlockAnalysis& exact,
                           const AnalyseOptions& options, AssistedReader& reader) {
  return options.Assist ? reader.Read(block, exact) : AssistedAnalysis{exact};
}

BlockOutput::Lines BlockOutput::LinesFor(const AnalyseOptions& options) {
  if (options.Summary) return Lines::kNone;
  return options.Json ? Lines::kJson : Lines::kTable;
}

BlockOutput::BlockOutput(const AnalyseOptions& options, Lines lines,
                         std::optional<std::string> file)
    : options_(options),
      lines_(lines),
      file_(std::move(file)),
      naming_{TunedNaming(options.Tuning), options.TuningGiven},
      reader_(options.Thresholds) {}

BlockAnalysis BlockOutput::Add(const SampleBlock& block, std::string& out) {
  return Add(block, AnalyseBlock(block), out);
}

BlockAnalysis BlockOutput::Add(const SampleBlock& block, const BlockAnalysis& exact,
                               std::string& out) {
  const AssistedAnalysis reading = ReadBlock(block, exact, options_, reader_);
  const BlockAnalysis& analysis = reading.Analysis;
  // The flag only in assist mode, so that default output stays as it always was.
  const std::optional<bool> assisted =
      options_.Assist ? std::optional<bool>(reading.Assisted()) : std::nullopt;
  const std::int64_t number = blocks_++;
  if (options_.Summary) summary_.Add(analysis, reading.Assisted());
  switch (lines_) {
    case Lines::kNone:
      break;
    case Lines::kTable:
      AppendTableRow(out, number, analysis, assisted, naming_);
      break;
    case Lines::kJson:
      AppendJsonBlock(out, file_ ? std::optional<std::string_view>(*file_) : std::nullopt, number,
                      analysis, assisted, naming_);
      break;
  }
  return analysis;
}

void BlockOutput::AppendSummary(std::string& out, std::string_view name) const {
  if (options_.Json) {
    AppendJsonSummary(out, name, summary_, options_.Assist, naming_);
  } else {
    AppendSummaryLine(out, DisplayName(name), summary_, options_.Assist, naming_);
  }
}
