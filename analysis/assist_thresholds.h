// Every threshold of the assisted reading in one place, so that an evaluation can try other values
// and the tests can show that each value sits where a looser and a stricter one both do harm.
// Clarities are in units of 2^-20 (kClarityOne is exact repetition); lengths in samples.
#pragma once

#include <cstdint>

// Clarity in units of 2^-20: kClarityOne is exact repetition.
inline constexpr std::int32_t kClarityOne = 1 << 20;

struct AssistThresholds {
  // Whole periods a reading rests on, in the core window (or, for a low note, in two blocks).
  std::int32_t MinPeriods = 3;
  // Clarity of the whole-block measure needed to read: with the crossings vouching for the
  // period, and without them.
  std::int32_t VouchedClarity = kClarityOne * 7 / 10;
  std::int32_t UnvouchedClarity = kClarityOne * 85 / 100;
  // Shortfall from exact repetition that still counts as repeating as well as the best lag:
  // twice the best one's, and this (and one over the lag).
  std::int32_t RepetitionSlack = kClarityOne / 50;
  // How much better than a period a multiple of it must repeat to be taken instead (and two
  // over the lag).
  std::int32_t ClearerBelow = kClarityOne / 100;
  // A period falling short of exact repetition by more than this is heard through noise, where
  // the clarities of all lags scatter by chance: when half (or a third) of it repeats within this
  // of it, the octave (or the twelfth) is in doubt and the block is left unread.
  std::int32_t NoisyShortfall = kClarityOne / 20;
  // So too, below that, when the period leads its half (or third) by less than its own shortfall
  // over this: noise lowers both lags alike, and they scatter apart by a fraction of what it takes
  // (a tone in noise read an octave or a twelfth low by chance). A part of the sound that repeats
  // only every second period lowers the half's clarity by more than its noise does.
  std::int32_t ChanceShare = 2;
  // A coarse peak comes near the highest when it falls short of it by at most 2^-shift of it.
  std::int32_t NearHighestShift = 2;
  // A part of the core (an eighth) holding less than 1/QuietPart of its share of the energy is
  // one where the note has not begun or has ended.
  std::int32_t QuietPart = 16;
  // Shortest even stretches read, in samples: on the block low-passed an octave below its
  // periods, and at its periods.
  std::int32_t DeepStretch = 1792;
  std::int32_t SmoothStretch = 2688;
  // An attack: the level rises steeply, the last quarter of the core holding this many times
  // the energy of the first, or the core this many times that of the block before.
  std::int32_t AttackRise = 4;
  // A note read over two blocks: half its period repeats below this clarity (else the sound is
  // an octave higher and the longer period a multiple of its own).
  std::int32_t HalfPeriodClarity = kClarityOne / 2;
  // A note bending into pitch: its pitch glides through the core by more than this many cents
  // (from the core's first half to its middle one and on to its last, the same way). Vibrato of
  // +-20 cents moves it by up to about 26; a note held and bent at the block's end, by one step.
  std::int32_t GlideCents = 40;
  // A note read at one period in two blocks running (a held one among them) heard on through
  // noise: the block still repeats within about 20 cents of that period with at least this clarity
  // (noise unrelated to the note lowers every lag's clarity alike, to about S / (S + N)); no part
  // of the period (a half down to an eighth) comes within HeldPartGap of it (else the note may
  // have moved up an octave, or a new one begun whose period divides the old), nor does twice it
  // repeat better by as much.
  std::int32_t HeldClarity = kClarityOne * 6 / 10;
  std::int32_t HeldPartGap = kClarityOne / 8;
  // A period whose half repeats within this of it: the sound holds a part an octave below the
  // rest, which a struck sample's first blocks may carry and lose (the reading an octave low while
  // it passes). The reader then leaves the block unread when that part's share falls through the
  // core as the level falls from the block before; after a block that repeated at the period (or
  // half of it), when its share falls to less than 1/HalfFade.
  std::int32_t HalfDoubt = kClarityOne / 10;
  std::int32_t HalfFade = 5;
  // A block left unread whose sound, weighted towards its harmonics (second differences a
  // sixteenth of the period apart, +12 dB an octave up to the eighth harmonic), repeats with at
  // least this clarity at the period the plain measure found or at half of it: what spoilt the
  // period lies below the fundamental (another string ringing on under a sample's start), not in
  // the note's harmonics. A low note with a weak fundamental repeats far worse so weighted at half
  // its period, its odd harmonics then outweighing the rest.
  std::int32_t TiltedClarity = kClarityOne * 95 / 100;
};

inline constexpr AssistThresholds kAssistThresholds{};
