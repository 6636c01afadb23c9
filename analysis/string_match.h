// Which string a reading belongs to: the string whose target is nearest in cents, or the one the
// player holds (to bring a slack string up from far below), and the cents from its target. A
// reading more than half a semitone from its string is far out: the player is told which way to
// go and how far, rather than shown another note's name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "instruments.h"

// Beyond this many cents from its string a reading is far out of tune.
inline constexpr double kFarOutCents = 50;

struct StringReading {
  std::size_t Index = 0;  // the string, in the set's order
  double Cents = 0;       // from its target: 1200 log2(frequency / target)
  bool Held = false;      // the player's choice, not the nearest

  bool FarOut() const { return Cents > kFarOutCents || Cents < -kFarOutCents; }
};

// strings: not empty; frequency above 0. At the exact middle (in cents) between two targets the
// upper string is the nearer, as a note is at half a semitone; of equal targets, the first.
StringReading NearestString(const std::vector<InstrumentString>& strings, float frequency);

// held: an index into strings.
StringReading HeldString(const std::vector<InstrumentString>& strings, std::size_t held,
                         float frequency);

// The held string when there is one, else the nearest.
StringReading MatchString(const std::vector<InstrumentString>& strings,
                          std::optional<std::size_t> held, float frequency);

// "A2: 2 semitones flat, tune up", "E4: 1 semitone sharp, tune down": the semitones rounded to
// the nearest, at least 1.
std::string FarOutGuide(const std::string& name, double cents);

// The cents with one decimal and a sign, "+3.0", "-12.4", "0.0", a decimal point in every locale.
std::string StringCentsText(double cents);
