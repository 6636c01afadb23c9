/*
 * Turns block analyses into the rows of a fixed-width table and a ReadingSummary into one line of
 * text. Rows and summaries are appended to the caller's string, while the header is returned on
 * its own. Notes are named only for stable blocks and for a median that exists.
 */
#include "text_format.h"

#include <cstdio>

#include "block_time.h"
#include "frequency_text.h"
#include "note_naming.h"

namespace {

// One layout for the header and the rows, so that they stay aligned.
constexpr const char* kHeaderLayout = "%7s %9s %9s %6s %4s %6s %8s %6s\n";
// Each width must match the one in the header layout: seconds take 9 places there as %9s and here
// as %9.3f.
constexpr const char* kRowLayout = "%7lld %9.3f %9s %6s %4s %6s %8s %6d\n";

const char* YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

std::string TableHeader() {
  char line[128];
  std::snprintf(line, sizeof line, kHeaderLayout, "block", "seconds", "frequency", "stable", "note",
                "cents", "overload", "level");
  return line;
}

void AppendTableRow(std::string& out, std::int64_t block, const BlockAnalysis& analysis) {
  // These dashes stay for an unstable block; its frequency and level are still printed.
  NoteReading note{"-", 0, "-"};
  if (analysis.Stable) note = NameNote(analysis.Frequency);
  char line[160];
  // The temporary strings in the argument list live until snprintf returns, so their c_str()
  // pointers stay valid for the call.
  std::snprintf(line, sizeof line, kRowLayout, static_cast<long long>(block),
                BlockStartSeconds(block), FrequencyText(analysis.Frequency).c_str(),
                YesNo(analysis.Stable), note.NoteName.c_str(), note.CentsText.c_str(),
                YesNo(analysis.Overload), static_cast<int>(analysis.LevelAll));
  out += line;
}

void AppendSummaryLine(std::string& out, std::string_view name, const ReadingSummary& summary) {
  char counts[96];
  std::snprintf(counts, sizeof counts, ": %lld blocks, %lld stable",
                static_cast<long long>(summary.Blocks()),
                static_cast<long long>(summary.StableBlocks()));
  // The name is appended directly and not through the fixed buffer, so its length does not matter.
  out.append(name);
  out += counts;
  // Empty when no block was stable, and the line then ends in "no median".
  if (const auto median = summary.MedianFrequency()) {
    const NoteReading note = NameNote(*median);
    out += ", median " + FrequencyText(*median) + " Hz, " + note.NoteName + " " + note.CentsText;
  } else {
    out += ", no median";
  }
  out += '\n';
}
