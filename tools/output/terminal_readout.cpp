#include "terminal_readout.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "cents_scale.h"
#include "frequency_text.h"
#include "note_naming.h"
#include "reading_state.h"

namespace {

constexpr int kCentsPerCell = 5;
constexpr int kMeterCells = 2 * kMeterRangeCents / kCentsPerCell + 1;  // 0 cents in the middle one
constexpr int kBandCents = kMeterBandCents;

constexpr std::string_view kPlain = "\x1b[0m";
constexpr std::string_view kEraseToEnd = "\x1b[K";
constexpr std::string_view kEraseDown = "\x1b[J";

std::string_view StateWord(const BlockAnalysis& analysis) {
  switch (StateOf(analysis)) {
    case ReadingState::kOverload:
      return "overload";
    case ReadingState::kUnsteady:
      return "unsteady";
    case ReadingState::kSteady:
      break;
  }
  return "steady";
}

// The window's lime, dark green and red, as near as the eight basic colours come.
std::string_view ShadeOf(StateColour colour) {
  switch (colour) {
    case StateColour::kRed:
      return "\x1b[1;31m";
    case StateColour::kDarkGreen:
      return "\x1b[32m";
    case StateColour::kLime:
      break;
  }
  return "\x1b[1;32m";
}

bool HasColours(std::string_view term) {
  return !term.empty() && term != "dumb" && term != "unknown";
}

}  // namespace

TerminalStyle StyleForTerminal(const char* term, const char* no_color) {
  const std::string_view name = term != nullptr ? term : "";
  TerminalStyle style;
  style.EraseLine = HasColours(name);
  style.Colour = style.EraseLine && (no_color == nullptr || *no_color == '\0');
  return style;
}

std::string CentsMeter(std::int32_t cents) {
  // The nearest cell, a half cell rounding up: -50 is cell 0, 0 is cell 10, +49 is cell 20.
  const int needle = (cents + kMeterCells / 2 * kCentsPerCell + kCentsPerCell / 2) / kCentsPerCell;
  std::string meter = "[";
  for (int cell = 0; cell < kMeterCells; ++cell) {
    const int cell_cents = (cell - kMeterCells / 2) * kCentsPerCell;
    if (cell == needle) {
      meter += '|';
    } else {
      meter += (cell_cents >= -kBandCents && cell_cents <= kBandCents) ? '=' : '-';
    }
  }
  meter += ']';
  return meter;
}

std::string TerminalReadout::Redraw(const BlockAnalysis& analysis) {
  shown_.Frequency = analysis.Frequency;
  shown_.Stable = analysis.Stable;
  shown_.Overload = analysis.Overload;
  shown_.Note.clear();
  shown_.Cents.clear();
  shown_.String.clear();
  if (analysis.Stable) {
    TunedReading reading = naming_.Naming.Name(analysis.Frequency);
    shown_.Note = NoteWithOctave(reading, naming_.Naming.Settings());
    shown_.Cents = std::move(reading.Note.CentsText);
    meter_cents_ = reading.Note.Cents;
    if (const std::optional<StringReading> string = naming_.StringOf(analysis.Frequency)) {
      shown_.String = string->FarOut()
                          ? FarOutGuide(naming_.Strings[string->Index].Name, string->Cents)
                          : StringWithCents(naming_, *string);
    }
  }
  return Draw("\r");
}

std::string TerminalReadout::Resize(int columns) {
  const int before = columns_;
  columns_ = std::max(columns, 0);
  if (!drawn_ || columns_ == before) return "";
  std::string prefix = "\r";
  // Only a terminal that takes escape sequences can be sent back up; the others get the line
  // again on the row the cursor is on.
  if (style_.EraseLine) {
    const int rows_up =
        columns_ > 0 && last_width_ > 0 ? static_cast<int>((last_width_ - 1) / static_cast<std::size_t>(columns_)) : 0;
    if (rows_up > 0) prefix += "\x1b[" + std::to_string(rows_up) + "A";
    prefix += kEraseDown;
  }
  return Draw(prefix);
}

std::string TerminalReadout::Draw(std::string_view prefix) {
  BlockAnalysis verdict;
  verdict.Stable = shown_.Stable;
  verdict.Overload = shown_.Overload;
  char frequency[16], rest[96], note_cents[32];
  std::snprintf(frequency, sizeof frequency, "%8s", FrequencyText(shown_.Frequency).c_str());
  std::snprintf(rest, sizeof rest, " Hz  %-2s %4s  ", shown_.Note.c_str(), shown_.Cents.c_str());
  if (!naming_.Strings.empty()) {
    // The string after the note, in a field as wide as "A#3 -1200.0" so the meter keeps its place.
    const std::size_t used = std::string_view(rest).size();
    std::snprintf(rest + used, sizeof rest - used, "%-11s  ", shown_.String.c_str());
  }
  std::snprintf(note_cents, sizeof note_cents, "%-2s %4s", shown_.Note.c_str(),
                shown_.Cents.c_str());
  const std::string meter = CentsMeter(meter_cents_);
  const std::string_view state = StateWord(verdict);

  // The richest line that fits without reaching the last column (a line that fills it leaves
  // the cursor waiting to wrap).
  const std::size_t room = columns_ > 0 ? static_cast<std::size_t>(columns_ - 1) : SIZE_MAX;
  const std::size_t head = std::string_view(frequency).size() + std::string_view(rest).size();
  const std::size_t whole = head + meter.size() + 2 + state.size();
  const std::size_t without_meter = head + state.size();

  // Colour marks the frequency and the state word, as the window colours its frequency; on the
  // narrowest line, the note and cents it keeps.
  const std::string_view colour = style_.Colour ? ShadeOf(ColourOf(StateOf(verdict))) : "";
  const std::string_view plain = style_.Colour ? kPlain : "";
  std::string line(prefix);
  std::size_t width = 0;
  if (whole <= room || without_meter <= room) {
    line.append(colour).append(frequency).append(plain).append(rest);
    if (whole <= room) line.append(meter).append("  ");
    line.append(colour).append(state).append(plain);
    width = whole <= room ? whole : without_meter;
  } else {
    const std::string_view kept = std::string_view(note_cents).substr(0, room);
    if (!kept.empty()) line.append(colour).append(kept).append(plain);
    width = kept.size();
  }

  if (style_.EraseLine) {
    line += kEraseToEnd;
  } else if (last_width_ > width) {
    line.append(last_width_ - width, ' ');
  }
  last_width_ = width;
  drawn_ = true;
  ever_drawn_ = true;
  return line;
}
