// The tuning settings as a user or a file may give them: the options' values and a Scala file,
// on bytes the fuzzer makes up. The first byte chooses the tonic, the names and the
// transposition, the next two the reference; then come up to four lines "--option value", and
// the rest is a Scala file. Whatever is accepted must name every frequency from 16 Hz to 22 kHz
// quickly, with a finite target and cents that are the distance to it: a hang, a crash, undefined
// behaviour or a wrong reading is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scala_file.h"
#include "temperaments.h"
#include "tuned_naming.h"
#include "tuning_options.h"

namespace {

constexpr int kMostOptions = 4;

// The options before the scale, each on its own line; a --temperament that names a file is left
// out (the scale comes from the bytes).
void ApplyOptions(std::string_view& text, TuningSettings& settings) {
  for (int i = 0; i < kMostOptions && text.starts_with("--"); ++i) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t blank = line.find(' ');
    const std::string_view name = line.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    if (TuningOptionKind(name) == TuningOption::None) continue;
    if (name == "--temperament" && !ParseTemperamentKey(value)) continue;
    TuningSettings changed = settings;
    if (ApplyTuningOption(changed, name, value).empty()) settings = changed;
  }
  // Whatever was applied is within the documented ranges.
  if (settings.ReferenceTenths < kReferenceTenthsLowest ||
      settings.ReferenceTenths > kReferenceTenthsHighest || settings.Tonic < 0 ||
      settings.Tonic > 11) {
    std::abort();
  }
}

void NameEverywhere(const TuningSettings& settings) {
  const TunedNaming naming(settings);
  for (double hz = 16.0; hz < 22050.0; hz *= 1.09) {
    const auto frequency = static_cast<float>(hz);
    const TunedReading reading = naming.Name(frequency);
    if (!std::isfinite(reading.TargetFrequency) || reading.TargetFrequency <= 0) std::abort();
    const double cents = 1200.0 * std::log2(static_cast<double>(frequency) / reading.TargetFrequency);
    // The cents are truncated, and a tone exactly at a target may read -1.
    if (std::abs(cents - reading.Note.Cents) > 1.001) std::abort();
    if (reading.Note.NoteName.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  TuningSettings settings;
  settings.Tonic = data[0] % 12;
  settings.Names = (data[0] & 0x10) != 0 ? Accidentals::Flats : Accidentals::Sharps;
  settings.ShowOctave = (data[0] & 0x20) != 0;
  constexpr Transposition kTranspositions[] = {Transposition::Concert, Transposition::Bb,
                                               Transposition::Eb, Transposition::F};
  settings.Transpose = kTranspositions[(data[0] >> 6) & 3];
  settings.ReferenceTenths =
      kReferenceTenthsLowest + (data[1] | data[2] << 8) % (kReferenceTenthsHighest -
                                                           kReferenceTenthsLowest + 1);
  std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  ApplyOptions(text, settings);

  const ScalaResult scale = ParseScala(text, "fuzz.scl");
  if (!scale.Value) {
    if (scale.Error.empty()) std::abort();  // a refusal always says why
    NameEverywhere(settings);
    return 0;
  }
  const double period = PitchCents(scale.Value->Pitches.back());
  if (!(period >= kScalaLeastPeriodCents && period <= kScalaMostPeriodCents)) std::abort();
  settings.Temper = Temperament::Scala;
  settings.ScalaScale = *scale.Value;
  NameEverywhere(settings);
  return 0;
}
