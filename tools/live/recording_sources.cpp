/*
 * Prints the server's recording sources, or turns what the user typed into the source that later
 * recordings use. Both public functions start with AskSources, which reports its own failure, so
 * they just pass on status 1. Both format sources with SourceLine, so the list shown after an
 * unknown name has the same fields as the listing.
 */
#include "recording_sources.h"

#include <cstdio>
#include <string>
#include <vector>

#include "analyse_options.h"
#include "wave_audio.h"
#include "wave_sources.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUnknownSource = 2;

// The sources, or the reason (on standard error) why there are none to tell.
bool AskSources(std::vector<WaveInSource>* sources) {
  const MMRESULT result = waveInListSources(sources);
  if (result == MMSYSERR_NOERROR) return true;
  char text[MAXERRORLENGTH] = {};
  waveInGetErrorTextA(result, text, MAXERRORLENGTH);
  std::fprintf(stderr, "%s: cannot list the recording sources: %s\n", kToolName, text);
  return false;
}

std::string SourceLine(const WaveInSource& source) {
  std::string line = source.Name + "\t" + source.Description + "\t" +
                     std::to_string(source.Rate) + " Hz";
  if (source.Default) line += "\tdefault";
  return line + "\n";
}

}  // namespace

int ListRecordingSources() {
  std::vector<WaveInSource> sources;
  if (!AskSources(&sources)) return kExitFailed;
  std::string text;
  for (const WaveInSource& source : sources) text += SourceLine(source);
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kExitFailed;
}

int SelectRecordingSource(std::string_view wanted) {
  std::vector<WaveInSource> sources;
  if (!AskSources(&sources)) return kExitFailed;
  // Points into sources, so the vector must not change until the name has been handed on.
  const WaveInSource* chosen = nullptr;
  for (const WaveInSource& source : sources) {
    if (source.Name == wanted) chosen = &source;
  }
  // Descriptions count just when no name matched, so a description cannot hide another source's
  // name; of equal descriptions the first is kept.
  for (const WaveInSource& source : sources) {
    if (chosen == nullptr && source.Description == wanted) chosen = &source;
  }
  if (chosen != nullptr) {
    waveInSelectSource(chosen->Name);
    return 0;
  }
  std::string text = std::string(kToolName) + ": no recording source is named '" +
                     std::string(wanted) + "'; ";
  if (sources.empty()) {
    text += "the audio server has none\n";
  } else {
    text += "there are:\n";
    for (const WaveInSource& source : sources) text += "  " + SourceLine(source);
  }
  std::fputs(text.c_str(), stderr);
  return kExitUnknownSource;
}
