// The step every block goes through, from a file or recorded live: its reading, then its line of
// output (a table row or a JSON object) or its place in the summary. Files and the live recording
// share it, so that an option changing how a block is read applies to both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analyse_options.h"
#include "assisted_analysis.h"
#include "block_analysis.h"
#include "note_fields.h"
#include "reading_changes.h"
#include "reading_summary.h"
#include "sample_block.h"

// The reading of one block as the options ask for it, from its exact analysis: that, or assisted
// with --assist (which starts from it, so it is not made twice, and from the blocks `reader` was
// given before).
AssistedAnalysis ReadBlock(const SampleBlock& block, const BlockAnalysis& exact,
                           const AnalyseOptions& options, AssistedReader& reader);

class BlockOutput {
 public:
  // What each block adds to the output.
  enum class Lines {
    kNone,   // nothing: a summary only, or a terminal display drawn by the caller
    kTable,  // one table row
    kJson,   // one JSON object a line
  };

  // The lines the options ask for when each block is written as it comes.
  static Lines LinesFor(const AnalyseOptions& options);

  // `file`: the "file" field of the JSON lines, when several inputs share the output.
  BlockOutput(const AnalyseOptions& options, Lines lines, std::optional<std::string> file);

  // Reads the next block, adds it to the summary when one is asked for and appends its line to
  // `out`; answers the reading.
  BlockAnalysis Add(const SampleBlock& block, std::string& out);
  // The same, from the block's exact analysis made already.
  BlockAnalysis Add(const SampleBlock& block, const BlockAnalysis& exact, std::string& out);

  // The summary line (or JSON object) of the blocks added so far, under `name`.
  void AppendSummary(std::string& out, std::string_view name) const;

  std::int64_t Blocks() const { return blocks_; }
  // With --changes: whether the block just added told something new (its line was written).
  bool LastWasChange() const { return last_was_change_; }

  // Sound a live recording lost before the next block: that block's time counts it, its line
  // says so, and so does the summary.
  void Lose(std::int64_t frames) { gap_frames_ += frames; }

 private:
  bool IsChange(const BlockAnalysis& analysis);

  const AnalyseOptions& options_;
  const Lines lines_;
  const std::optional<std::string> file_;
  const OutputNaming naming_;
  ReadingSummary summary_;
  AssistedReader reader_;
  std::int64_t blocks_ = 0;
  ReadingChanges changes_;
  std::int64_t unread_run_ = 0;  // blocks without a steady reading since the last one
  bool last_was_change_ = true;
  std::int64_t lost_frames_ = 0;  // before the blocks added so far
  std::int64_t gap_frames_ = 0;   // lost since the last block added
};
