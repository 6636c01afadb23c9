/*
 * Builds the block table and the summary line by appending to a string. A header or row is first
 * written whole, newline included; each optional column then takes that newline off and puts its
 * own text and a new one in its place. The assisted column therefore comes before the string
 * column in both header and rows, and the caller's header flags must agree with what it passes for
 * the rows.
 */
#include "text_format.h"

#include <cstdio>

#include "block_time.h"
#include "frequency_text.h"

namespace {

// One layout for the header and the rows, so that they stay aligned.
constexpr const char* kHeaderLayout = "%7s %9s %9s %6s %4s %6s %8s %6s\n";
// The widths repeat those of kHeaderLayout field by field; a change to one needs the same change
// in the other.
constexpr const char* kRowLayout = "%7lld %9.3f %9s %6s %4s %6s %8s %6d\n";

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The assisted column goes after the last one, in place of the line's end.
constexpr const char* kAssistedLayout = " %8s\n";

// The last character of `out` is removed unseen, so `out` must end with the newline of the line
// being extended.
void AppendAssistedColumn(std::string& out, const char* text) {
  char column[32];
  std::snprintf(column, sizeof column, kAssistedLayout, text);
  out.pop_back();
  out += column;
}

// The string column goes last, the widest string name and cents ("A#3 -1200.0") within it.
constexpr const char* kStringLayout = " %14s\n";

// Like AppendAssistedColumn, this needs `out` to end in a newline. Text up to 61 characters fits
// the buffer with its leading space and newline.
void AppendStringColumn(std::string& out, const std::string& text) {
  char column[64];
  std::snprintf(column, sizeof column, kStringLayout, text.c_str());
  out.pop_back();
  out += column;
}

}  // namespace

std::string TableHeader(bool assisted_column, bool string_column) {
  char line[128];
  std::snprintf(line, sizeof line, kHeaderLayout, "block", "seconds", "frequency", "stable", "note",
                "cents", "overload", "level");
  std::string header = line;
  if (assisted_column) AppendAssistedColumn(header, "assisted");
  if (string_column) AppendStringColumn(header, "string");
  return header;
}

void AppendTableRow(std::string& out, BlockPlace block, const BlockAnalysis& analysis,
                    std::optional<bool> assisted, const OutputNaming& naming) {
  NoteReading note{"-", 0, "-"};
  if (analysis.Stable) {
    const TunedReading reading = naming.Naming.Name(analysis.Frequency);
    note = reading.Note;
    note.NoteName = NoteWithOctave(reading, naming.Naming.Settings());
  }
  // Written before the row: the column helpers below extend whatever line is last in `out`, and
  // that has to be the row.
  if (block.GapFrames > 0) out += LostText(block.GapFrames) + "\n";
  char line[160];
  std::snprintf(line, sizeof line, kRowLayout, static_cast<long long>(block.Number),
                block.Seconds(), FrequencyText(analysis.Frequency).c_str(),
                YesNo(analysis.Stable), note.NoteName.c_str(), note.CentsText.c_str(),
                YesNo(analysis.Overload), static_cast<int>(analysis.LevelAll));
  out += line;
  if (assisted) AppendAssistedColumn(out, YesNo(*assisted));
  // The column depends on the naming having strings, not on the block, so that every row of a
  // table has it or none does.
  if (!naming.Strings.empty()) {
    // An unstable block is not looked up; it and a frequency for which StringOf gives nothing both
    // end as a dash.
    const std::optional<StringReading> string =
        analysis.Stable ? naming.StringOf(analysis.Frequency) : std::nullopt;
    AppendStringColumn(out, string ? StringWithCents(naming, *string) : "-");
  }
}

void AppendSummaryLine(std::string& out, std::string_view name, const ReadingSummary& summary,
                       bool assist, const OutputNaming& naming) {
  char counts[96];
  std::snprintf(counts, sizeof counts, ": %lld blocks, %lld stable",
                static_cast<long long>(summary.Blocks()),
                static_cast<long long>(summary.StableBlocks()));
  // The name is appended directly, not through the fixed buffer, so its length is not limited.
  out.append(name);
  out += counts;
  if (assist) out += " (" + std::to_string(summary.AssistedBlocks()) + " assisted)";
  if (const auto median = summary.MedianFrequency()) {
    const TunedReading reading = naming.Naming.Name(*median);
    out += ", median " + FrequencyText(*median) + " Hz, " +
           NoteWithOctave(reading, naming.Naming.Settings()) + " " + reading.Note.CentsText;
    if (const std::optional<StringReading> string = naming.StringOf(*median)) {
      out += ", string " + StringWithCents(naming, *string);
    }
  } else {
    out += ", no median";
  }
  if (summary.LostFrames() > 0) out += ", " + LostText(summary.LostFrames());
  out += '\n';
}
