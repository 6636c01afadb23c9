// Instruments tuned string by string: the built-in sets, each string a note in scientific pitch
// (C4 is middle C, A4 the reference), and the targets those notes have under the tuning settings.
// A string written as a note follows the settings like any written note (reference, temperament,
// transposition); a string given in Hz keeps that frequency.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tuning_settings.h"

// Most strings a set may have: the window shows one button a string and keys 1 to 9 and 0, 10.
inline constexpr std::size_t kMostStrings = 12;

// A string as its set writes it.
struct StringNote {
  std::string Name;   // "E2", "D#3", or a frequency as written ("82.41")
  int Note = 0;       // the written note as a MIDI number (A4 is 69, C4 60); unused with Hz
  double Hz = 0;      // above 0: the string is given in Hz and the settings leave it alone

  friend bool operator==(const StringNote&, const StringNote&) = default;
};

struct Instrument {
  std::string Name;                 // "guitar", or the file's name as the user gave it
  std::vector<StringNote> Strings;  // in the set's order (low to high for most, not for banjo)

  friend bool operator==(const Instrument&, const Instrument&) = default;
};

// A string with the frequency it is tuned to.
struct InstrumentString {
  std::string Name;     // as its set writes it, "E2"
  double TargetHz = 0;  // at sounding pitch

  friend bool operator==(const InstrumentString&, const InstrumentString&) = default;
};

// The built-in instruments, in the order the menu and --list-instruments show them.
const std::vector<Instrument>& BuiltInInstruments();

// A built-in instrument by its name ("guitar-drop-d"); nullopt for another name.
std::optional<Instrument> FindInstrument(std::string_view name);

// The names of the built-ins, comma-separated, for messages.
std::string InstrumentNames();

// The set's strings with their targets under the settings, in the set's order.
std::vector<InstrumentString> StringTargets(const Instrument& instrument,
                                            const TuningSettings& settings);

// "E2 A2 D3 G3 B3 E4": the strings as the set writes them.
std::string StringsText(const Instrument& instrument);

// A note in scientific pitch, "E2", "D#3", "Bb1" (the letter in either case; octave 0 to 8):
// its MIDI number; nullopt for anything else.
std::optional<int> ParseStringNote(std::string_view text);
