#include "terminal_readout.h"

#include <cstdio>
#include <string_view>

#include "frequency_text.h"
#include "note_naming.h"
#include "reading_state.h"

namespace {

constexpr int kMeterCells = 21;
constexpr int kCentsPerCell = 5;
constexpr int kBandCents = 10;

// The window's lime, dark green and red, as near as the eight basic colours come.
constexpr std::string_view kLime = "\x1b[1;32m";
constexpr std::string_view kDarkGreen = "\x1b[32m";
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kPlain = "\x1b[0m";
constexpr std::string_view kEraseToEnd = "\x1b[K";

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

std::string_view StateColour(const BlockAnalysis& analysis) {
  switch (StateOf(analysis)) {
    case ReadingState::kOverload:
      return kRed;
    case ReadingState::kUnsteady:
      return kDarkGreen;
    case ReadingState::kSteady:
      break;
  }
  return kLime;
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
  std::string note, cents;
  if (analysis.Stable) {
    NoteReading reading = NameNote(analysis.Frequency);
    note = std::move(reading.NoteName);
    cents = std::move(reading.CentsText);
    meter_cents_ = reading.Cents;
  }
  char frequency[16], rest[32];
  std::snprintf(frequency, sizeof frequency, "%8s", FrequencyText(analysis.Frequency).c_str());
  std::snprintf(rest, sizeof rest, " Hz  %-2s %4s  ", note.c_str(), cents.c_str());
  const std::string meter = CentsMeter(meter_cents_);
  const std::string_view state = StateWord(analysis);

  // Colour marks the frequency and the state word, as the window colours its frequency.
  const std::string_view colour = style_.Colour ? StateColour(analysis) : "";
  const std::string_view plain = style_.Colour ? kPlain : "";
  std::string line = "\r";
  line.append(colour).append(frequency).append(plain);
  line.append(rest).append(meter).append("  ");
  line.append(colour).append(state).append(plain);

  const std::size_t width = std::string_view(frequency).size() + std::string_view(rest).size() +
                            meter.size() + 2 + state.size();
  if (style_.EraseLine) {
    line += kEraseToEnd;
  } else if (last_width_ > width) {
    line.append(last_width_ - width, ' ');
  }
  last_width_ = width;
  drawn_ = true;
  return line;
}
