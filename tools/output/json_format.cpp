/*
 * Builds one JSON object a line by appending text straight to `out`, for a block or for a summary.
 * The small helpers each write one field and end it with a comma, so fields can be left out
 * without any bookkeeping, and CloseObject turns the last comma into the brace. The note and
 * string fields come from one shared helper, so a block and a summary's median are named alike.
 */
#include "json_format.h"

#include <charconv>
#include <cstdio>

#include "block_time.h"
#include "frequency_text.h"
#include "json_text.h"

namespace {

void AppendInteger(std::string& out, std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 are enough; to_chars writes
  // no terminating zero, hence the append up to result.ptr.
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// The key is not escaped, so it must be plain text without quotes, backslashes or control
// characters; values go through AppendJsonString instead.
void AppendKey(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void AppendIntegerField(std::string& out, std::string_view key, std::int64_t value) {
  AppendKey(out, key);
  AppendInteger(out, value);
  out += ',';
}

void AppendBoolField(std::string& out, std::string_view key, bool value) {
  AppendKey(out, key);
  out += value ? "true," : "false,";
}

void AppendStringField(std::string& out, std::string_view key, std::string_view value) {
  AppendKey(out, key);
  AppendJsonString(out, value);
  out += ',';
}

// Called only for a steady frequency or a median. Like the other field helpers it leaves a
// trailing comma, whichever optional fields were written.
void AppendNoteFields(std::string& out, float frequency, const OutputNaming& naming) {
  const TunedReading reading = naming.Naming.Name(frequency);
  const NoteReading& note = reading.Note;
  AppendStringField(out, "NoteName", note.NoteName);
  if (naming.Naming.Settings().ShowOctave) AppendIntegerField(out, "Octave", reading.Octave);
  AppendIntegerField(out, "Cents", note.Cents);
  AppendStringField(out, "CentsText", note.CentsText);
  if (naming.Asked) {
    // The shortest text that reads back to the same double.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, reading.TargetFrequency);
    AppendKey(out, "TargetFrequency");
    out.append(text, result.ptr);
    out += ',';
  }
  if (const std::optional<StringReading> string = naming.StringOf(frequency)) {
    const std::string& name = naming.Strings[string->Index].Name;
    AppendStringField(out, "String", name);
    // One decimal, as a JSON number: no plus sign.
    const std::string cents = StringCentsText(string->Cents);
    AppendKey(out, "StringCents");
    // JSON allows a leading minus but no plus: "+3.4" is written as 3.4, while "-3.4" stays as it
    // is.
    out += cents[0] == '+' ? cents.substr(1) : cents;
    out += ',';
    if (string->FarOut()) AppendStringField(out, "StringGuide", FarOutGuide(name, string->Cents));
  }
}

void AppendCrossings(std::string& out, const BlockAnalysis& analysis) {
  AppendKey(out, "Crossings");
  out += '[';
  // CrossingCount, not the size of the container, says how many entries hold data; a count of zero
  // gives an empty array.
  for (std::int32_t i = 0; i < analysis.CrossingCount; ++i) {
    if (i > 0) out += ',';
    AppendInteger(out, analysis.Crossings[static_cast<std::size_t>(i)]);
  }
  out += "],";
}

// Every field is written followed by a comma; the last one is turned into the closing brace.
void CloseObject(std::string& out) {
  // Needs at least one field before it, or it would overwrite the opening brace. Both callers
  // write one unconditionally: "Block" or "File".
  out.back() = '}';
  out += '\n';
}

}  // namespace

void AppendJsonBlock(std::string& out, std::optional<std::string_view> file, BlockPlace block,
                     const BlockAnalysis& analysis, std::optional<bool> assisted,
                     const OutputNaming& naming) {
  out += '{';
  if (file) AppendStringField(out, "File", *file);
  AppendIntegerField(out, "Block", block.Number);
  char time[32];
  std::snprintf(time, sizeof time, "%.6f", block.Seconds());
  AppendKey(out, "Time");
  out += time;
  out += ',';
  // Counts blocks, not samples, rounded up: a single lost sample already gives 1.
  if (block.GapFrames > 0) AppendIntegerField(out, "Dropped", block.Dropped());
  AppendIntegerField(out, "LevelAll", analysis.LevelAll);
  AppendIntegerField(out, "LevelCore", analysis.LevelCore);
  AppendIntegerField(out, "Threshold", analysis.Threshold);
  AppendCrossings(out, analysis);
  AppendIntegerField(out, "Periods", analysis.Periods);
  AppendIntegerField(out, "FirstCrossing", analysis.FirstCrossing);
  AppendIntegerField(out, "LastCrossing", analysis.LastCrossing);
  AppendKey(out, "Frequency");
  AppendJsonFloat(out, analysis.Frequency);
  out += ',';
  AppendBoolField(out, "Stable", analysis.Stable);
  // Tests whether a value was given, not the value itself: in assist mode an exact reading is
  // still written, as false.
  if (assisted) AppendBoolField(out, "Assisted", *assisted);
  AppendBoolField(out, "Overload", analysis.Overload);
  AppendStringField(out, "FrequencyText", FrequencyText(analysis.Frequency));
  // An unsteady block keeps its raw "Frequency" but gets no note, so readers must expect the note
  // fields to be missing.
  if (analysis.Stable) AppendNoteFields(out, analysis.Frequency, naming);
  CloseObject(out);
}

void AppendJsonSummary(std::string& out, std::string_view file, const ReadingSummary& summary,
                       bool assist, const OutputNaming& naming) {
  out += '{';
  AppendStringField(out, "File", file);
  AppendIntegerField(out, "Blocks", summary.Blocks());
  AppendIntegerField(out, "StableBlocks", summary.StableBlocks());
  if (assist) AppendIntegerField(out, "AssistedBlocks", summary.AssistedBlocks());
  if (summary.LostFrames() > 0) {
    char lost[32];
    std::snprintf(lost, sizeof lost, "%.3f", static_cast<double>(summary.LostFrames()) / kSampleRate);
    AppendKey(out, "LostSeconds");
    out += lost;
    out += ',';
  }
  // Without a median the object ends after the counts and any "LostSeconds"; no null fields stand
  // in for it.
  if (const auto median = summary.MedianFrequency()) {
    AppendKey(out, "MedianFrequency");
    AppendJsonFloat(out, *median);
    out += ',';
    AppendStringField(out, "MedianFrequencyText", FrequencyText(*median));
    AppendNoteFields(out, *median, naming);
  }
  CloseObject(out);
}
