/*
 * Turns blocks of samples into readings and readings into output lines or summary figures. Add
 * takes a block's reading, settles the sound lost before it, feeds the summary when one is asked
 * for and, unless --changes finds nothing new, appends a line in the form fixed at construction.
 * State carries over from call to call, so blocks go in by recording order, Lose comes before the
 * block that follows the gap, and AppendSummary after the last block.
 */
#include "block_output.h"

#include <string>

#include "diagnostics.h"
#include "held_notes.h"
#include "json_format.h"
#include "text_format.h"

AssistedAnalysis ReadBlock(const SampleBlock& block, const BlockAnalysis& exact,
                           const AnalyseOptions& options, AssistedReader& reader) {
  return options.Assist ? reader.Read(block, exact) : AssistedAnalysis{exact};
}

BlockOutput::Lines BlockOutput::LinesFor(const AnalyseOptions& options) {
  if (options.Summary) return Lines::kNone;
  switch (options.Format) {
    case OutputFormat::kTable:
      return Lines::kTable;
    case OutputFormat::kJson:
      return Lines::kJson;
  }
  return Lines::kTable;
}

// Only a reference to `options` is kept, so the caller's object must outlive this one.
BlockOutput::BlockOutput(const AnalyseOptions& options, Lines lines,
                         std::optional<std::string> file)
    : options_(options),
      lines_(lines),
      file_(std::move(file)),
      naming_(OutputNamingFor(options)),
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
  BlockPlace number(blocks_++);
  // The gap joins the running total before the block is placed, so the block's own time includes
  // it; clearing it below keeps the next block from counting it again.
  lost_frames_ += gap_frames_;
  number.LostFrames = lost_frames_;
  number.GapFrames = gap_frames_;
  if (options_.Summary) {
    summary_.Add(analysis, reading.Assisted());
    summary_.Lose(gap_frames_);
  }
  gap_frames_ = 0;
  // IsChange stands before the gap test so that its state also moves on for a block after a gap,
  // which is written either way.
  last_was_change_ = !options_.Changes || IsChange(analysis) || number.GapFrames > 0;
  if (!last_was_change_) return analysis;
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

// A held note bridges a blip of unread blocks, as --notes does; more in a row and the note is
// gone, which is news too.
bool BlockOutput::IsChange(const BlockAnalysis& analysis) {
  if (!analysis.Stable) {
    // blocks_ already counts this block, so an unread first block (blocks_ is 1) is not bridged
    // but told at once, under the empty name.
    if (++unread_run_ <= kMaxBridgedBlocks && blocks_ > 1) return false;
    return changes_.Tell("", 0);
  }
  unread_run_ = 0;
  const TunedReading reading = naming_.Naming.Name(analysis.Frequency);
  // The octave counts whether it is shown or not: A4 to A5 is another note.
  return changes_.Tell(reading.Note.NoteName + ' ' + std::to_string(reading.Octave),
                       reading.Note.Cents);
}

void BlockOutput::AppendSummary(std::string& out, std::string_view name) const {
  switch (options_.Format) {
    case OutputFormat::kTable:
      AppendSummaryLine(out, DisplayName(name), summary_, options_.Assist, naming_);
      break;
    case OutputFormat::kJson:
      AppendJsonSummary(out, name, summary_, options_.Assist, naming_);
      break;
  }
}
