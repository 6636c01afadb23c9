// What the focused readout announces to a screen reader, and when. Readings come 11 times a
// second; speech follows one short phrase a second or two. So the note and cents are said when
// the note changes, the cents alone when they move by 2 or cross into or out of "in tune" while
// the note holds (ReadingChanges: a tone wavering by a cent is not news), "no reading" once
// when steady readings stop, "too loud" once per stretch of overload, and "recording" or
// "stopped" when the recording starts or ends. After a phrase nothing but a change of state is
// said until speech has had time to say it (a second at least); a phrase held back is said at a
// later block if it still holds.
#pragma once

#include <QString>

#include "block_analysis.h"
#include "reading_changes.h"

class SpeechPace {
 public:
  // The phrase to announce for a block shown at `seconds` (any steady clock), or an empty string.
  // note is the stable reading's note in words ("B flat 4"), told afresh whenever they change.
  QString Block(const BlockAnalysis& analysis, const QString& note, int cents, double seconds);
  // The phrase for the recording starting or ending, or an empty string when nothing changed.
  QString Recording(bool recording, double seconds);
  // Everything that holds now, for a screen reader arriving at the readout: "A, 2 cents sharp",
  // "no reading", "stopped".
  QString Current() const;
  // The same, for the readout just focused: taken as said, so that the next phrase waits for it
  // and for a change since.
  QString Focused(double seconds);

 private:
  QString Say(const QString& words, double seconds);

  bool recording_ = false;
  QString note_;      // the note last said; empty when none holds
  ReadingChanges changes_;  // the note and cents last said, and whether a reading differs
  QString current_;   // the reading that holds, as words, for Current()
  QString held_note_;   // its note and cents
  int held_cents_ = 0;
  bool loud_told_ = false;
  double quiet_until_ = -1e9;  // no phrase but a change of state before this
  double last_stable_ = -1e9;
  double last_loud_ = -1e9;
};
