// sonimet-analyse: the tuner's block-by-block readings for recordings and pipes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "analyse_input.h"
#include "analyse_notes.h"
#include "analyse_options.h"
#include "analyse_strum.h"
#include "diagnostics.h"
#include "live_recording.h"
#include "recording_sources.h"
#include "plot_file.h"

namespace {

constexpr int kExitInputFailed = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (!parsed.Error.empty()) {
    std::fprintf(stderr, "%s: %s (try '%s --help')\n", kToolName, parsed.Error.c_str(), kToolName);
    return kExitUsage;
  }
  const AnalyseOptions& options = parsed.Options;
  // Requests that just print a text are answered before any input is opened, and each flushes
  // stdout itself so that a failed write shows in the exit status.
  if (options.Help) {
    std::fputs(UsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitInputFailed;
  }
  if (options.ListInstruments) {
    std::fputs(InstrumentListText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitInputFailed;
  }
  if (options.Version) {
    std::fputs(VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitInputFailed;
  }
  if (options.ListDevices) return ListRecordingSources();
  std::vector<StrumString> strum_strings;
  if (options.Strum) {
    std::string error;
    strum_strings = StrumStrings(options, error);
    if (strum_strings.empty()) {
      std::fprintf(stderr, "%s: %s\n", kToolName, error.c_str());
      return kExitUsage;
    }
  }
  if (options.Live) {
    // The selection has to come before RunLive, as it applies to the recordings that follow. Its
    // status is passed through: 2 for an unknown source, 1 when the server cannot be asked.
    if (!options.Device.empty()) {
      if (const int status = SelectRecordingSource(options.Device); status != 0) return status;
    }
    return RunLive(argc, argv, options, strum_strings);
  }
  // Before any analysis: a plot that could not be written would waste it.
  std::unique_ptr<PlotFile> plot;
  if (!options.PlotPath.empty()) {
    std::string error;
    plot = PlotFile::Open(options.PlotPath, error);
    if (!plot) {
      std::fprintf(stderr, "%s: %s: cannot write the plot: %s\n", kToolName,
                   DisplayName(options.PlotPath).c_str(), error.c_str());
      return kExitUsage;
    }
  }

  // On a terminal stdout would be line-buffered, one write a row; rows are flushed per input
  // instead, and per block only for live input.
  static std::vector<char> out_buffer(1 << 16);
  // setvbuf has to come before anything is written to stdout; the branches above that print there
  // return first. The vector is static because the stream goes on using it.
  std::setvbuf(stdout, out_buffer.data(), _IOFBF, out_buffer.size());

  OutputContext context;
  context.SeveralInputs = options.Inputs.size() > 1;
  bool all_read = true;
  for (const std::string& name : options.Inputs) {
    // A plot without --notes also goes through AnalyseNotes, and plot.get() is null when notes
    // alone are wanted.
    const bool read = options.Strum               ? AnalyseStrums(name, strum_strings, options, context)
                      : options.Notes || plot ? AnalyseNotes(name, options, context, plot.get())
                                              : AnalyseInput(name, options, context);
    // One failed input does not stop the rest: if the second of three fails, the third is still
    // analysed and the status is 1.
    if (!read) all_read = false;
  }
  // ferror also catches a write that failed earlier, when the buffer filled up, which the last
  // fflush alone may not report.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kToolName, std::strerror(errno));
    return kExitInputFailed;
  }
  return all_read ? 0 : kExitInputFailed;
}
