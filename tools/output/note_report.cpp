/*
 * Turns held notes into text for two outputs, fixed-width table rows and one-line JSON objects.
 * Both take their times from block counts through Seconds and pass cents through Tenths before
 * printing. The Append functions only add to the caller's string, so a report grows by one call a
 * note.
 */
#include "note_report.h"

#include <cmath>
#include <cstdio>

#include "block_time.h"
#include "json_text.h"

namespace {

constexpr const char* kHeaderLayout = "%9s %9s %5s %7s %15s %5s\n";
constexpr const char* kRowLayout = "%9.3f %9.3f %5s %+7.1f %+6.1f .. %+6.1f %4.0f%%\n";

double Seconds(std::int64_t blocks) { return BlockStartSeconds(blocks); }

// Cents with one decimal; -0.0 reads as 0.0.
double Tenths(double cents) {
  // -0.04 becomes -0.4, then rounds to -0.0, which equals 0 and is replaced; otherwise "%+.1f"
  // would print "-0.0".
  const double rounded = std::round(cents * 10) / 10;
  return rounded == 0 ? 0.0 : rounded;
}

// The layout carries the JSON key and punctuation as well as the number, and together they must
// fit 31 characters: snprintf drops the rest.
void AppendNumber(std::string& out, const char* layout, double value) {
  char text[32];
  std::snprintf(text, sizeof text, layout, value);
  out += text;
}

}  // namespace

std::string NoteTableHeader() {
  char line[96];
  std::snprintf(line, sizeof line, kHeaderLayout, "start", "duration", "note", "median", "spread",
                "read");
  return line;
}

void AppendNoteRow(std::string& out, const HeldNote& note) {
  char line[128];
  std::snprintf(line, sizeof line, kRowLayout, Seconds(note.FirstBlock), Seconds(note.Blocks),
                note.Label().c_str(), Tenths(note.MedianCents), Tenths(note.LowCents),
                Tenths(note.HighCents), 100 * note.ReadShare());
  out += line;
}

void AppendJsonNote(std::string& out, std::optional<std::string_view> file, const HeldNote& note) {
  out += '{';
  if (file) {
    out += "\"File\":";
    AppendJsonString(out, *file);
    out += ',';
  }
  AppendNumber(out, "\"Start\":%.6f,", Seconds(note.FirstBlock));
  AppendNumber(out, "\"Duration\":%.6f,", Seconds(note.Blocks));
  out += "\"NoteName\":";
  AppendJsonString(out, note.Name);
  out += ",\"Octave\":" + std::to_string(note.Octave);
  AppendNumber(out, ",\"MedianCents\":%.1f", Tenths(note.MedianCents));
  AppendNumber(out, ",\"SpreadCents\":[%.1f", Tenths(note.LowCents));
  AppendNumber(out, ",%.1f]", Tenths(note.HighCents));
  // This layout also closes the object and ends the line, so it has to stay last.
  AppendNumber(out, ",\"ReadShare\":%.3f}\n", note.ReadShare());
}
