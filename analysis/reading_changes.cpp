/*
 * Filters a stream of readings by comparing each with the last one told, not the last one seen, so
 * slow drift still adds up.
 */
#include "reading_changes.h"

#include <cstdlib>

bool InTune(std::int32_t cents) { return std::abs(cents) <= kInTuneCents; }

bool ReadingChanges::Tell(std::string_view note, std::int32_t cents) {
  bool tell = !told_ || note != note_;
  bool edge = false;
  if (!tell && !note.empty()) {
    if (std::abs(cents - cents_) >= kCentsWorthTelling) {
      // After 2 then 3 is told, a return to 2 stays silent, but 1 is told.
      tell = true;
    } else if (InTune(cents) != InTune(cents_) && !edge_told_) {
      tell = edge = true;
    }
  }
  if (!tell) return false;
  told_ = true;
  note_ = note;
  cents_ = note.empty() ? 0 : cents;
  edge_told_ = edge;
  return true;
}

void ReadingChanges::Forget() { *this = ReadingChanges(); }
