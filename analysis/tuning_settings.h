// How readings are named: reference pitch, octave numbers, sharps or flats, the instrument's
// transposition and the temperament with its tonic. A default-constructed value names notes exactly
// as the plain equal-tempered naming does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Accidentals { Sharps, Flats };

// The written note is this many semitones above the sounding one.
enum class Transposition { Concert = 0, Bb = 2, Eb = 9, F = 7 };

// Each value is a row of the table of temperaments (temperaments.h), in this order; Scala, whose
// notes come from a file, stays last.
enum class Temperament {
  Equal,
  Pythagorean,
  Meantone,  // quarter-comma
  Werckmeister3,
  Kirnberger3,
  Vallotti,
  Just,  // 5-limit
  Scala,
};

// One pitch of a scale: a ratio n/d, or cents when Denominator is 0.
struct ScalePitch {
  std::int64_t Numerator = 1;
  std::int64_t Denominator = 1;
  double Cents = 0;

  friend bool operator==(const ScalePitch&, const ScalePitch&) = default;
};

// A scale as a Scala file gives it: the pitches above the tonic in rising order, the last one the
// period (2/1 for an octave).
struct Scale {
  std::string Name;  // the file's name, as the user gave it
  std::string Description;
  std::vector<ScalePitch> Pitches;

  friend bool operator==(const Scale&, const Scale&) = default;
};

inline constexpr int kReferenceTenthsDefault = 4400;
inline constexpr int kReferenceTenthsLowest = 4000;
inline constexpr int kReferenceTenthsHighest = 4800;

struct TuningSettings {
  int ReferenceTenths = kReferenceTenthsDefault;  // A4 in tenths of a hertz, 4000..4800
  bool ShowOctave = false;
  Accidentals Names = Accidentals::Sharps;
  Transposition Transpose = Transposition::Concert;
  Temperament Temper = Temperament::Equal;
  int Tonic = 0;        // 0 = C .. 11 = B
  Scale ScalaScale;     // with Temperament::Scala

  friend bool operator==(const TuningSettings&, const TuningSettings&) = default;
  bool IsDefault() const { return *this == TuningSettings{}; }
};

// The names the command line and the settings file use, and their parsers (nullopt: unknown).
// Temperaments have theirs in their table (temperaments.h).
std::string_view TranspositionKey(Transposition transposition);  // "C", "Bb", "Eb", "F"
std::optional<Transposition> ParseTranspositionKey(std::string_view key);
// "C", "C#", "Db" ... "B" (the letter in either case; "#" or "b" after it).
std::optional<int> ParseNoteKey(std::string_view key);
std::string_view NoteKey(int note, Accidentals names);  // ASCII: "C#" or "Db"
// "440", "442.5": 400.0..480.0 with at most one decimal; the value in tenths.
std::optional<int> ParseReference(std::string_view text);
std::string ReferenceText(int tenths);  // "442" or "415.3"
