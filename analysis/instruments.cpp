/*
 * Turns a compile-time table of note names into instruments, and an instrument's strings into
 * target frequencies. The table's text is split and parsed into MIDI numbers once, on first use,
 * and lookups by name then read that shared list. Targets are worked out per call from the
 * settings passed in, so a change of reference or transposition needs no rebuilding.
 */
#include "instruments.h"

#include "extended_float.h"
#include "temperaments.h"
#include "tuned_naming.h"

namespace {

constexpr int kMidiOfA4 = 69;
constexpr int kMidiOfC0 = 12;
constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 8;

struct BuiltIn {
  std::string_view Name;
  std::string_view Strings;
};

// The one list: the menu, --list-instruments and the lookup all read it.
constexpr BuiltIn kBuiltIns[] = {
    {"guitar", "E2 A2 D3 G3 B3 E4"},
    {"guitar-drop-d", "D2 A2 D3 G3 B3 E4"},
    {"guitar-dadgad", "D2 A2 D3 G3 A3 D4"},
    {"guitar-open-g", "D2 G2 D3 G3 B3 D4"},
    {"guitar-open-d", "D2 A2 D3 F#3 A3 D4"},
    {"guitar-half-step-down", "D#2 G#2 C#3 F#3 A#3 D#4"},
    {"guitar-7", "B1 E2 A2 D3 G3 B3 E4"},
    {"bass", "E1 A1 D2 G2"},
    {"bass-5", "B0 E1 A1 D2 G2"},
    {"bass-6", "B0 E1 A1 D2 G2 C3"},
    {"ukulele", "G4 C4 E4 A4"},
    {"ukulele-low-g", "G3 C4 E4 A4"},
    {"violin", "G3 D4 A4 E5"},
    {"viola", "C3 G3 D4 A4"},
    {"cello", "C2 G2 D3 A3"},
    {"double-bass", "E1 A1 D2 G2"},
    {"mandolin", "G3 D4 A4 E5"},
    {"banjo", "G4 D3 G3 B3 D4"},
};

// Splits on single blanks: a doubled one would add a string with an empty name and note 0. The
// zero Hz marks a string as a written note, which StringTargets relies on.
std::vector<Instrument> MakeBuiltIns() {
  std::vector<Instrument> instruments;
  for (const BuiltIn& built_in : kBuiltIns) {
    Instrument instrument{std::string(built_in.Name), {}};
    std::string_view rest = built_in.Strings;
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
      instrument.Strings.push_back({std::string(word), ParseStringNote(word).value_or(0), 0});
    }
    instruments.push_back(std::move(instrument));
  }
  return instruments;
}

// The equal-tempered frequency of a sounding note around the reference; the tuning's own naming
// then gives the target of the note of its temperament nearest it.
float EqualTempered(int midi, int reference_tenths) {
  // The reference arrives in tenths of a hertz: 4400 is 440 Hz, and note 57, twelve below A4,
  // gives 440 * 2^(-12/12) = 220.
  const ExtendedFloat reference =
      ExtendedDivide(ExtendedFromInteger(reference_tenths), ExtendedFromInteger(10));
  return ExtendedToFloat(ExtendedMultiply(
      reference, ExtendedExp2(ExtendedDivide(ExtendedFromInteger(midi - kMidiOfA4),
                                             ExtendedFromInteger(12)))));
}

}  // namespace

const std::vector<Instrument>& BuiltInInstruments() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<Instrument> instruments = MakeBuiltIns();
  return instruments;
}

// The match is exact, case included, and the caller gets its own copy.
std::optional<Instrument> FindInstrument(std::string_view name) {
  for (const Instrument& instrument : BuiltInInstruments()) {
    if (instrument.Name == name) return instrument;
  }
  return std::nullopt;
}

std::string InstrumentNames() {
  std::string names;
  for (const BuiltIn& built_in : kBuiltIns) {
    if (!names.empty()) names += ", ";
    names += built_in.Name;
  }
  return names;
}

std::vector<InstrumentString> StringTargets(const Instrument& instrument,
                                            const TuningSettings& settings) {
  const TunedNaming naming(settings);
  std::vector<InstrumentString> strings;
  for (const StringNote& string : instrument.Strings) {
    double target = string.Hz;
    if (target <= 0) {
      // The set writes the note as the player reads it: a transposing player's strings sound
      // the transposition below.
      const int sounding = string.Note - static_cast<int>(settings.Transpose);
      target = naming.Name(EqualTempered(sounding, settings.ReferenceTenths)).TargetFrequency;
    }
    strings.push_back({string.Name, target});
  }
  return strings;
}

std::string StringsText(const Instrument& instrument) {
  std::string text;
  for (const StringNote& string : instrument.Strings) {
    if (!text.empty()) text += ' ';
    text += string.Name;
  }
  return text;
}

std::optional<int> ParseStringNote(std::string_view text) {
  // The letter with its accidental, then the octave: one digit.
  const std::size_t digit = text.find_first_of("0123456789");
  // The first digit must also be the last character, so "E10" and "82.41" are refused here, as is
  // empty text.
  if (digit == std::string_view::npos || digit + 1 != text.size()) return std::nullopt;
  const auto note = ParseNoteKey(text.substr(0, digit));
  if (!note) return std::nullopt;
  const int octave = text[digit] - '0';
  if (octave < kLowestOctave || octave > kHighestOctave) return std::nullopt;
  // Cb and B# belong to the octave their letter names.
  const std::string_view name = text.substr(0, digit);
  int adjust = 0;
  // The key alone wraps within the octave: Cb4 has key 11 and would land on 71, so 12 comes off to
  // give 59, the same as B3. B#3 goes the other way, from 48 to 60. Setting bit 0x20 accepts
  // either case of the letter.
  if ((name[0] | 0x20) == 'c' && name.size() == 2 && name[1] == 'b') adjust = -12;
  if ((name[0] | 0x20) == 'b' && name.size() == 2 && name[1] == '#') adjust = 12;
  return kMidiOfC0 + octave * 12 + *note + adjust;
}
