/*
 * Reads a whole input into one list of pitch readings, then derives both the held notes and the
 * plot from that list. Nothing is printed on standard output until reading has ended, so the
 * readings of the entire input stay in memory. Notes go out before the plot is attempted, and a
 * failed read still lets the notes through but stops the plot.
 */
#include "analyse_notes.h"

#include <vector>

#include "block_output.h"
#include "diagnostics.h"
#include "held_notes.h"
#include "note_report.h"
#include "pitch_plot.h"
#include "plot_file.h"
#include "png_plot.h"
#include "svg_plot.h"
#include "tuned_naming.h"

namespace {

// Every block's reading, in order, as the options read them.
bool ReadPitches(const std::string& name, const AnalyseOptions& options, std::FILE* err,
                 std::vector<PitchReading>& readings) {
  const std::unique_ptr<SampleSource> source = OpenAndSay(name, options, err);
  if (!source) return false;
  BlockStream stream(*source);
  const TunedNaming naming(options.Tuning);
  SampleBlock block;
  // Kept outside the loop so that one reader serves every block of the input, in order.
  AssistedReader reader(options.Thresholds);
  while (stream.Next(block)) {
    const AssistedAnalysis reading = ReadBlock(block, AnalyseBlock(block), options, reader);
    // An unstable block still adds an empty reading: the list keeps one entry a block, so a
    // position in it remains a position in time.
    readings.push_back(reading.Analysis.Stable
                           ? ReadPitch(reading.Analysis.Frequency, naming, reading.Assisted())
                           : PitchReading{});
  }
  return FinishInput(name, stream, *source, err);
}

void PrintNotes(const std::string& name, const std::vector<PitchReading>& readings,
                const AnalyseOptions& options, OutputContext& context) {
  std::string text;
  if (options.Format == OutputFormat::kTable) {
    if (context.SeveralInputs) {
      if (context.TablePrinted) text += '\n';
      text += DisplayName(name) + ":\n";
    }
    text += NoteTableHeader();
    context.TablePrinted = true;
  }
  // Only a view of `name`, which outlives the loop; with a single input the JSON notes get no file
  // name.
  const std::optional<std::string_view> file =
      context.SeveralInputs ? std::optional<std::string_view>(name) : std::nullopt;
  for (const HeldNote& note : SegmentNotes(readings)) {
    switch (options.Format) {
      case OutputFormat::kTable:
        AppendNoteRow(text, note);
        break;
      case OutputFormat::kJson:
        AppendJsonNote(text, file, note);
        break;
    }
  }
  std::fwrite(text.data(), 1, text.size(), context.Out);
  std::fflush(context.Out);
}

bool WritePlot(const std::string& name, const std::vector<PitchReading>& readings,
               const AnalyseOptions& options, PlotFile& plot, std::FILE* err) {
  // Dividing by 10.0 rather than 10 keeps the fraction: 4415 tenths become 441.5, not 441.
  const PlotScene scene = PitchPlot(readings, "Pitch of " + DisplayName(name),
                                    options.Tuning.ReferenceTenths / 10.0);
  const std::string bytes =
      PlotFormatOf(options.PlotPath) == PlotFormat::kPng ? PngOfPlot(scene) : SvgOfPlot(scene);
  std::string error = bytes.empty() ? "the image could not be encoded" : "";
  // An image that came out empty never reaches Commit, and its message is the one reported below.
  if (error.empty() && plot.Commit(bytes, error)) return true;
  Diagnose(err, options.PlotPath, "cannot write the plot: " + error);
  return false;
}

}  // namespace

bool AnalyseNotes(const std::string& name, const AnalyseOptions& options, OutputContext& context,
                  PlotFile* plot) {
  std::vector<PitchReading> readings;
  const bool read = ReadPitches(name, options, context.Err, readings);
  // The notes of what could be read, as the rows are printed up to a read error; but a plot of
  // a recording that was not read to its end would look complete, so none is made.
  if (options.Notes) PrintNotes(name, readings, options, context);
  if (!read) return false;
  // With no plot asked for, a complete read is success enough.
  return plot == nullptr || WritePlot(name, readings, options, *plot, context.Err);
}
