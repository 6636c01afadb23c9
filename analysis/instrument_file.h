// A user's own set of strings from a small text file: one string a line, as a note in scientific
// pitch ("D#3") or a frequency in Hz ("146.8" or "146.8 Hz"); "#" at the start of a line or after
// a blank starts a comment, blank lines are passed over. A file that breaks this is refused with
// its name, the line and what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "instruments.h"

struct InstrumentResult {
  std::optional<Instrument> Value;
  std::string Error;  // "name:line: what is wrong" (or "name: what is wrong") when Value is empty
};

// The lowest and highest frequency a string may be given in, Hz: the readings start at 16 Hz.
inline constexpr double kLowestStringHz = 16;
inline constexpr double kHighestStringHz = 20000;

// name: how the messages call the file; it becomes the instrument's Name.
InstrumentResult ParseInstrumentFile(std::string_view text, const std::string& name);
InstrumentResult ReadInstrumentFile(const std::string& path);

// A built-in instrument's name, else the path of a file; an unknown name that cannot be a file
// (no "/" and no ".") lists the built-ins.
InstrumentResult LoadInstrument(std::string_view name_or_path);
