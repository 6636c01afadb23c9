// Note naming with the tuning settings: the nearest note of the chosen temperament around the
// chosen reference, its octave and target, and the cents from that target. With the default
// settings the reading is the plain equal-tempered one, from the same code. Otherwise the target
// is found once per note when the settings are made, and each reading measures its ratio to that
// target with the same soft-float steps as the plain naming: a tone at a target reads 0 or -1 cents,
// at every octave and on every CPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extended_float.h"
#include "note_naming.h"
#include "tuning_settings.h"

struct TunedReading {
  NoteReading Note;            // NoteName in ASCII ("Bb"), or the degree ("1" is the tonic)
  std::int32_t Octave = 0;     // scientific: C4 is middle C; for other scales the period
  double TargetFrequency = 0;  // Hz of the note's target (at sounding pitch)
  bool Degree = false;         // named by scale degree, not by letter
};

class TunedNaming {
 public:
  TunedNaming() : TunedNaming(TuningSettings{}) {}
  explicit TunedNaming(const TuningSettings& settings);

  // frequency: at least 16 Hz, as for NameNote.
  TunedReading Name(float frequency) const;

  const TuningSettings& Settings() const { return settings_; }

 private:
  struct Note {
    ExtendedFloat Target;         // Hz, in period 0
    ExtendedFloat InverseTarget;  // 1 / Target
    ExtendedFloat UpperSquare;    // Target times the next note's target: nearer above this
    double TargetHz = 0;          // Target as a double
    int Name = 0;                 // C-index (0 = C) or degree (0 = tonic)
  };
  // A period other than the octave, raised to the power k, and its inverse.
  struct PeriodPower {
    ExtendedFloat Start;    // the first note's target in period k
    ExtendedFloat Inverse;  // period^-k
    double Power = 1;       // period^k
  };

  TunedReading NamePlain(float frequency) const;
  TunedReading NameTempered(float frequency) const;
  void NameLetter(TunedReading& reading, int note, std::int32_t octave) const;
  PeriodPower PowerOf(std::int32_t k) const;
  std::int32_t PeriodOf(const ExtendedFloat& frequency) const;

  TuningSettings settings_;
  bool plain_ = true;    // equal temperament at 440 Hz: the plain naming's steps
  bool plain_names_ = true;  // sharps at concert pitch: NoteNames as they stand
  bool letters_ = true;  // 12 notes an octave, named by letter
  bool octave_period_ = true;
  ExtendedFloat period_;          // the period's ratio
  ExtendedFloat inverse_period_;
  std::vector<Note> notes_;       // rising, in period 0 (C0 to B0 for letters)
  std::int32_t first_power_ = 0;  // powers_[0] is period^first_power_
  std::vector<PeriodPower> powers_;  // the periods a reading can fall in, for other periods
  double plain_targets_[12] = {};  // A2 to G#3 in the plain naming
};
