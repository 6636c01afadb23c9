// The live reading on a terminal: one line, redrawn in place each block, with what the tuner's
// window shows: the frequency, the note and cents of a steady reading, a cents meter from -50 to
// +50 with the +-10 band marked, and the state in a word (steady, unsteady or overload), coloured
// as the window colours the frequency when colour is wanted; under --instrument the string too. The line fits the terminal's width:
// narrower than the whole line, the meter goes; narrower still, only the note and cents stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "block_analysis.h"
#include "note_fields.h"

struct TerminalStyle {
  bool Colour = false;     // SGR colours on the frequency and the state
  bool EraseLine = true;   // end each line with erase-to-end; otherwise pad with spaces
};

// Decides the style from the environment: colour only when NO_COLOR is unset or empty and TERM
// names a terminal that has colours; a "dumb" or unknown terminal gets neither colour nor
// escape sequences.
TerminalStyle StyleForTerminal(const char* term, const char* no_color);

// "[---------==|==---------]": 21 cells of 5 cents each, cell 10 is 0 cents; the cells within
// +-10 cents are '=' and the needle is '|'.
std::string CentsMeter(std::int32_t cents);

class TerminalReadout {
 public:
  explicit TerminalReadout(TerminalStyle style, const TuningSettings& tuning = {})
      : style_(style), naming_{TunedNaming(tuning), false, {}, std::nullopt} {}
  // Under --instrument the line also shows the string and its cents after the note ("E2 -3.4"),
  // or the way to it when the reading is far from it ("A2: 2 semitones flat, tune up").
  TerminalReadout(TerminalStyle style, OutputNaming naming)
      : style_(style), naming_(std::move(naming)) {}

  // The text that redraws the line for the block: a carriage return, the line, and the erasing
  // of whatever the previous line left beyond it. Never a newline.
  std::string Redraw(const BlockAnalysis& analysis);

  // The terminal's width in columns (0: unknown, the whole line is drawn). Answers the text that
  // redraws the last line at the new width, or nothing when no line is drawn. A terminal that
  // narrows rewraps the line it holds onto more rows; the redraw goes back up over them first.
  std::string Resize(int columns);

  // What ends the displayed line before other output follows: a newline when a line stands
  // unfinished, else nothing.
  std::string Finish() {
    const bool drawn = drawn_;
    drawn_ = false;
    return drawn ? "\n" : "";
  }

  // The last line drawn again, on the fresh line that Finish left once something else has been
  // written there; nothing before the first block.
  std::string Restore() {
    if (!ever_drawn_ || drawn_) return "";
    last_width_ = 0;
    return Draw("\r");
  }

 private:
  struct Shown {  // what the last line showed
    float Frequency = 0;
    bool Stable = false;
    bool Overload = false;
    std::string Note, Cents;
    std::string String;  // under --instrument
  };
  std::string Draw(std::string_view prefix);

  TerminalStyle style_;
  int columns_ = 0;
  Shown shown_;
  OutputNaming naming_;
  std::int32_t meter_cents_ = 0;  // like the window's meter, it stays put on an unsteady block
  std::size_t last_width_ = 0;    // visible characters of the previous line
  bool drawn_ = false;
  bool ever_drawn_ = false;
};
