/*
 * Recognises the tuning options by name, writes their values into a TuningSettings and supplies
 * their help text. TuningOptionKind tells a caller whether a value goes with the name;
 * ApplyTuningOption then takes both and hands the value to the same parsers the settings file
 * uses. Errors come back as text before anything is assigned, so a refused option leaves the
 * settings as they were. A repeated option overrides the earlier one.
 */
#include "tuning_options.h"

#include "scala_file.h"
#include "temperaments.h"

namespace {

constexpr std::size_t kHelpWidth = 84;  // the widest line of the help
constexpr std::string_view kHelpIndent = "                          ";  // where descriptions start

// `head`, an option padded to the descriptions' column, then `text` wrapped between words to the
// help's width, so that a list read from a table lies as one written by hand.
std::string HelpEntry(std::string_view head, std::string_view text) {
  // The head counts towards the first line's width, but the line still passes as empty, so the
  // first word follows the head's own padding without an extra space.
  std::string out(head);
  std::size_t line_begin = 0;
  bool line_empty = true;
  while (!text.empty()) {
    // Without a further space, find gives npos: substr then takes the whole rest as the word, and
    // the next line empties text, which ends the loop.
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // The 1 is the space before the word: with 80 characters on the line, a word of 3 fits exactly
    // in 84 and a word of 4 wraps. A word too long for any line still goes out whole, because an
    // empty line is never broken again.
    if (!line_empty && out.size() - line_begin + 1 + word.size() > kHelpWidth) {
      out += '\n';
      line_begin = out.size();
      out += kHelpIndent;
      line_empty = true;
    }
    if (!line_empty) out += ' ';
    out += word;
    line_empty = false;
  }
  out += '\n';
  return out;
}

}  // namespace

TuningOption TuningOptionKind(std::string_view name) {
  if (name == "--octave" || name == "--flats") return TuningOption::Flag;
  if (name == "--reference" || name == "--transpose" || name == "--temperament" ||
      name == "--tonic") {
    return TuningOption::WithValue;
  }
  return TuningOption::None;
}

std::string ApplyTuningOption(TuningSettings& settings, std::string_view name,
                              std::string_view value) {
  std::string quoted(1, '\'');  // appended: GCC 12 sees overlaps in "'" + value at -O3
  quoted.append(value);
  quoted += '\'';
  if (name == "--octave") {
    settings.ShowOctave = true;
  } else if (name == "--flats") {
    settings.Names = Accidentals::Flats;
  } else if (name == "--reference") {
    const auto tenths = ParseReference(value);
    if (!tenths) return "--reference " + quoted + ": give A4 in Hz, 400 to 480, in steps of 0.1";
    settings.ReferenceTenths = *tenths;
  } else if (name == "--transpose") {
    const auto transposition = ParseTranspositionKey(value);
    if (!transposition) return "--transpose " + quoted + ": give C, Bb, Eb or F";
    settings.Transpose = *transposition;
  } else if (name == "--tonic") {
    const auto note = ParseNoteKey(value);
    if (!note) return "--tonic " + quoted + ": give a note, C, C#, Db ... B";
    settings.Tonic = *note;
  } else if (name == "--temperament") {
    if (const auto temperament = ParseTemperamentKey(value)) {
      settings.Temper = *temperament;
      // Drops a scale set by an earlier option; equality compares this field too, so a leftover
      // scale would keep the settings from counting as default.
      settings.ScalaScale = {};
    } else if (value.ends_with(".scl") || value.find('/') != std::string_view::npos) {
      const ScalaResult scale = ReadScalaFile(std::string(value));
      if (!scale.Value) return scale.Error;
      settings.Temper = Temperament::Scala;
      settings.ScalaScale = *scale.Value;
    } else {
      return "--temperament " + quoted + ": give " + TemperamentKeyList(false) +
             " or a Scala file (.scl)";
    }
  } else {
    return "unknown option '" + std::string(name) + "'";
  }
  return {};
}

std::string TuningOptionsUsage() {
  return "  --reference HZ          pitch of A4, 400 to 480 Hz in steps of 0.1 (default 440)\n"
         "  --octave                show octave numbers (C4 is middle C)\n"
         "  --flats                 name notes with flats (Bb) instead of sharps (A#)\n"
         "  --transpose KEY         name notes as written for a C, Bb, Eb or F instrument\n" +
         HelpEntry("  --temperament NAME      ",
                   TemperamentKeyList(true) +
                       ", or a Scala scale file FILE.scl whose period is 10 to 10000 cents; cents are measured from the tempered "
                       "note, A4 keeps the reference in 12-note scales") +
         "  --tonic NOTE            the temperament's or scale's tonic (default C)\n";
}
