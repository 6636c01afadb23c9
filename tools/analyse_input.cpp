/*
 * Runs one input from opening to its closing diagnostics: blocks are pulled from the source one by
 * one, turned into text that gathers in a string, and written out in batches. The opening and
 * finishing steps stand apart so that other ways of reading an input can share them. The output
 * context carries state from one input to the next: once a table has been printed, the next table
 * starts with a blank line.
 */
#include "analyse_input.h"

#include "block_output.h"
#include "block_stream.h"
#include "diagnostics.h"
#include "open_input.h"
#include "sample_source.h"
#include "text_format.h"

namespace {

// Output is gathered and written in pieces of about this size: one write a line would
// dominate the run time of a long recording.
constexpr std::size_t kWriteThreshold = 64 * 1024;

void WriteOut(std::string& text, std::FILE* out, bool flush) {
  std::fwrite(text.data(), 1, text.size(), out);
  text.clear();
  if (flush) std::fflush(out);
}

// Needs a stream whose Next has returned false, since the left-over count is set only then. With
// blocks of 4096, an input of 5000 samples gives one block and 904 left over; one of 3000 gives
// the "0 blocks" message instead.
void ReportLeftOver(const std::string& name, const BlockStream& stream, const SampleSource& source,
                    std::FILE* err) {
  std::string message;
  if (stream.Blocks() == 0) {
    message = "0 blocks: " + std::to_string(stream.LeftOver()) +
              " samples, fewer than one block of " + std::to_string(kBlockLength);
  } else if (stream.LeftOver() > 0) {
    message =
        std::to_string(stream.LeftOver()) + " samples after the last whole block not analysed";
  }
  if (source.StrayBytes() > 0) {
    message += (message.empty() ? "" : "; ") + std::to_string(source.StrayBytes()) +
               " byte at the end, less than a sample, ignored";
  }
  if (!message.empty()) Diagnose(err, name, message);
}

}  // namespace

bool AnalyseInput(const std::string& name, const AnalyseOptions& options, OutputContext& context) {
  const std::unique_ptr<SampleSource> opened = OpenAndSay(name, options, context.Err);
  if (!opened) return false;
  SampleSource& source = *opened;

  const BlockOutput::Lines lines = BlockOutput::LinesFor(options);
  std::string text;
  if (lines == BlockOutput::Lines::kTable) {
    if (context.SeveralInputs) {
      if (context.TablePrinted) text += '\n';
      text += DisplayName(name) + ":\n";
    }
    text += TableHeader(options.Assist, options.Strings.has_value());
    context.TablePrinted = true;
  }
  BlockOutput output(options, lines,
                     context.SeveralInputs ? std::optional<std::string>(name) : std::nullopt);
  BlockStream stream(source);
  SampleBlock block;
  while (stream.Next(block)) {
    output.Add(block, text);
    if (text.empty()) continue;  // a summary only
    // A live source is written and flushed after each block, so its rows appear as the sound
    // arrives; other sources wait for the threshold.
    if (source.Live() || text.size() >= kWriteThreshold) WriteOut(text, context.Out, source.Live());
  }
  if (options.Summary) output.AppendSummary(text, name);
  // Flushed so that this input's rows come before the next input's lines on standard error.
  WriteOut(text, context.Out, true);

  return FinishInput(name, stream, source, context.Err);
}

std::unique_ptr<SampleSource> OpenAndSay(const std::string& name, const AnalyseOptions& options,
                                         std::FILE* err) {
  OpenedInput input = OpenInput(name, options.Raw);
  if (!input.Source) {
    Diagnose(err, name, input.Error);
    return nullptr;
  }
  if (!input.Source->Conversion().empty()) Diagnose(err, name, input.Source->Conversion());
  // The move is spelled out because a member of a local is not moved implicitly on return.
  return std::move(input.Source);
}

bool FinishInput(const std::string& name, const BlockStream& stream, const SampleSource& source,
                 std::FILE* err) {
  ReportLeftOver(name, stream, source, err);
  const std::string warning = source.Warning();
  if (!warning.empty()) Diagnose(err, name, warning);
  const std::string error = source.Error();
  if (!error.empty()) Diagnose(err, name, error);
  // A warning alone still counts as success; only a read error makes the result false.
  return error.empty();
}
