// The held notes of an input, one a line: as an aligned table, or one JSON object a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "held_notes.h"

std::string NoteTableHeader();

// Start and duration in seconds, the note with its octave, the median cents, the spread from the
// 10th to the 90th percentile, and the share of its blocks read in per cent.
void AppendNoteRow(std::string& out, const HeldNote& note);

// "File" (only when `file` is given), "Start", "Duration", "NoteName", "Octave", "MedianCents",
// "SpreadCents" ([10th, 90th percentile]) and "ReadShare" (0 to 1).
void AppendJsonNote(std::string& out, std::optional<std::string_view> file, const HeldNote& note);
