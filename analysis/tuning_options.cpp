#include "tuning_options.h"

#include "scala_file.h"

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
      settings.ScalaScale = {};
    } else if (value.ends_with(".scl") || value.find('/') != std::string_view::npos) {
      const ScalaResult scale = ReadScalaFile(std::string(value));
      if (!scale.Value) return scale.Error;
      settings.Temper = Temperament::Scala;
      settings.ScalaScale = *scale.Value;
    } else {
      return "--temperament " + quoted +
             ": give equal, pythagorean, meantone, werckmeister3, kirnberger3, vallotti, just or "
             "a Scala file (.scl)";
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
         "  --transpose KEY         name notes as written for a C, Bb, Eb or F instrument\n"
         "  --temperament NAME      equal (default), pythagorean, meantone (quarter-comma),\n"
         "                          werckmeister3, kirnberger3, vallotti, just (5-limit), or a\n"
         "                          Scala scale file FILE.scl whose period is 10 to 10000\n"
         "                          cents; cents are measured from the tempered note, A4\n"
         "                          keeps the reference in 12-note scales\n"
         "  --tonic NOTE            the temperament's or scale's tonic (default C)\n";
}
