// What a screen reader says for the readouts: the frequency with its unit and verdict, the note
// with its deviation in words, the cents meter by name. The visible captions stay as they are;
// these are accessible names and descriptions only, set where the readouts change.
#pragma once

#include <QString>

#include "block_analysis.h"
#include "note_naming.h"

class TForm1;

// "2 cents sharp", "1 cent flat", "in tune".
QString CentsSpeech(int cents);
// "Frequency 262.0 hertz, steady"; "unsteady" when the periods disagree; ", too loud" on overload.
QString FrequencySpeech(const QString& frequency_text, const BlockAnalysis& analysis);
// "Note C, 2 cents sharp".
QString NoteSpeech(const NoteReading& reading);

// Names and descriptions that do not change: the meter, the unit, the oscilloscope, the buttons,
// and the readouts' state before the first block.
void DescribeControls(TForm1& form);
// After a block's texts are set: the frequency readout, and the note, cents and meter when the
// reading is stable (reading is null when it is not).
void SpeakFrequency(TForm1& form, const BlockAnalysis& analysis);
void SpeakNote(TForm1& form, const NoteReading* reading);
