/*
 * Turns tuning choices into the short texts of the command line and the settings file, and back.
 * Transpositions go through one table searched in both directions, while notes are computed from a
 * letter and an accidental and written from two lists of twelve keys. The reference pitch is held
 * as whole tenths of a hertz, so no floating-point rounding enters. The parsers answer bad input
 * with nullopt and leave the message to the caller.
 */
#include "tuning_settings.h"

#include <array>
#include <charconv>

namespace {

template <class Value>
struct Entry {
  Value Item;
  std::string_view Key;
};

constexpr std::array<Entry<Transposition>, 4> kTranspositions = {{
    {Transposition::Concert, "C"},
    {Transposition::Bb, "Bb"},
    {Transposition::Eb, "Eb"},
    {Transposition::F, "F"},
}};

// The key of an item of the table (the first one's for an item it lacks), and the item a key
// names.
template <class Value, std::size_t N>
std::string_view KeyOf(const std::array<Entry<Value>, N>& table, Value item) {
  for (const auto& entry : table) {
    if (entry.Item == item) return entry.Key;
  }
  return table[0].Key;
}
template <class Value, std::size_t N>
std::optional<Value> ItemOf(const std::array<Entry<Value>, N>& table, std::string_view key) {
  for (const auto& entry : table) {
    if (entry.Key == key) return entry.Item;
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 12> kSharpKeys = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<std::string_view, 12> kFlatKeys = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                        "Gb", "G",  "Ab", "A",  "Bb", "B"};
// Semitones of the natural notes above C, from A.
constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};

}  // namespace

std::string_view TranspositionKey(Transposition transposition) {
  return KeyOf(kTranspositions, transposition);
}

std::optional<Transposition> ParseTranspositionKey(std::string_view key) {
  return ItemOf(kTranspositions, key);
}

std::optional<int> ParseNoteKey(std::string_view key) {
  if (key.empty() || key.size() > 2) return std::nullopt;
  // Setting this bit maps A to G onto a to g and leaves lower case alone; no other character lands
  // in that range, so the check below is enough.
  const char letter = static_cast<char>(key[0] | 0x20);  // lower case
  if (letter < 'a' || letter > 'g') return std::nullopt;
  int note = kLetterSemitones[static_cast<std::size_t>(letter - 'a')];
  if (key.size() == 2) {
    if (key[1] == '#') {
      note += 1;
    } else if (key[1] == 'b') {
      // A flat is 11 semitones up instead of 1 down, which keeps the sum from going negative: Db
      // is 2 + 11 = 13, and the final remainder makes it 1. Cb becomes 11 and B# becomes 0 in the
      // same way.
      note += 11;
    } else {
      return std::nullopt;
    }
  }
  return note % 12;
}

std::string_view NoteKey(int note, Accidentals names) {
  // The remainder of a negative number is negative or zero in C++, so 12 is added and the
  // remainder taken again: -1 gives 11, the key B.
  const auto index = static_cast<std::size_t>(((note % 12) + 12) % 12);
  return names == Accidentals::Flats ? kFlatKeys[index] : kSharpKeys[index];
}

std::optional<int> ParseReference(std::string_view text) {
  // Whole hertz, then at most one decimal: read as tenths, so 0.1 steps stay exact.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // Both sides of a point need digits: "440." and ".5" are refused.
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
  while (fraction.size() > 1 && fraction.back() == '0') fraction.remove_suffix(1);
  // Trailing zeros are gone by now, so "442.50" passes as 442.5 while "442.55" is refused rather
  // than rounded.
  if (fraction.size() > 1) return std::nullopt;
  int hertz = 0;
  const auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), hertz);
  // from_chars stops quietly at the first character that is no digit, so the end is compared as
  // well; otherwise "440x" would read as 440.
  if (error != std::errc() || end != whole.data() + whole.size() || hertz > 1000) {
    return std::nullopt;
  }
  int tenth = 0;
  if (!fraction.empty()) {
    if (fraction[0] < '0' || fraction[0] > '9') return std::nullopt;
    tenth = fraction[0] - '0';
  }
  const int tenths = hertz * 10 + tenth;
  // Both limits are allowed: "480" gives 4800 and passes, "480.1" gives 4801 and fails.
  if (tenths < kReferenceTenthsLowest || tenths > kReferenceTenthsHighest) return std::nullopt;
  return tenths;
}

std::string ReferenceText(int tenths) {
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
  }
  return text;
}
