// sonimet-analyse: the tuner's block-by-block readings for recordings and pipes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analyse_input.h"
#include "analyse_options.h"
#include "live_recording.h"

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
  if (options.Help) {
    std::fputs(UsageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitInputFailed;
  }
  if (options.Version) {
    std::fputs(VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitInputFailed;
  }
  if (options.Live) return RunLive(argc, argv, options);

  // On a terminal stdout would be line-buffered, one write a row; rows are flushed per input
  // instead, and per block only for live input.
  static std::vector<char> out_buffer(1 << 16);
  std::setvbuf(stdout, out_buffer.data(), _IOFBF, out_buffer.size());

  OutputContext context;
  context.SeveralInputs = options.Inputs.size() > 1;
  bool all_read = true;
  for (const std::string& name : options.Inputs) {
    if (!AnalyseInput(name, options, context)) all_read = false;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kToolName, std::strerror(errno));
    return kExitInputFailed;
  }
  return all_read ? 0 : kExitInputFailed;
}
