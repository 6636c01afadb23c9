// The dead band of what is told to a listener: a run of readings and, for each, whether it is
// told. Cents are as the tuner shows them; an empty note is a block without a steady reading.
#include "reading_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays readings into ReadingChanges and compares each result of Tell with the expected flag. The
// object keeps state between calls, so a run goes to one object in order, and a flag has meaning
// only after the readings before it. Separate tests show that Forget clears that state and where
// InTune ends, which is the edge the one-cent tellings in the table cross.
struct Reading {
  const char* note;
  int cents;
  bool told;
};

struct Sequence {
  const char* name;
  std::vector<Reading> readings;
};

TEST(ReadingChanges, TellsANewNoteAMoveOfTwoCentsAndTheInTuneEdgeOnce) {
  // Distance counts from the last told cents, not the last seen. After -3 and -2 are told, -3 is
  // one cent from -2 and stays untold, -4 is two away and told, and -2 is then two from -4 and
  // told again.
  const Sequence kRuns[] = {
      {"a tone at +12 c wavering between 11 and 12 is told once",
       {{"A", 12, true}, {"A", 11, false}, {"A", 12, false}, {"A", 11, false}, {"A", 12, false}}},
      {"a tone at 440 Hz flipping between in tune and 1 cent flat is told once",
       {{"A", 0, true}, {"A", -1, false}, {"A", 0, false}, {"A", -1, false}}},
      {"a wander within a cent of the last told stays untold, 2 cents away it is told",
       {{"A", 12, true}, {"A", 13, false}, {"A", 14, true}, {"A", 13, false}, {"A", 12, true}}},
      {"a real change is told at once",
       {{"A", 12, true}, {"A", -20, true}, {"A", 5, true}}},
      {"out of in tune by one cent is told, and back across the edge is not",
       {{"A", 2, true}, {"A", 3, true}, {"A", 2, false}, {"A", 3, false}, {"A", 2, false}}},
      {"into in tune by one cent is told; the edge is told again after a move of 2",
       {{"A", -3, true}, {"A", -2, true}, {"A", -3, false}, {"A", -4, true}, {"A", -3, false},
        {"A", -2, true}}},
      {"the flat edge and the sharp edge alike",
       {{"A", 3, true}, {"A", 2, true}, {"A", 3, false}, {"A", -2, true}, {"A", -3, true},
        {"A", -2, false}}},
      {"a new note is told whatever its cents",
       {{"A", 12, true}, {"A#", 12, true}, {"A", 12, true}, {"A", 12, false}}},
      {"losing the reading is told once, and the same note after it is new",
       {{"A", 0, true}, {"", 0, true}, {"", 0, false}, {"A", 0, true}}},
      {"the first reading is told, even the lack of one",
       {{"", 0, true}, {"", 0, false}}},
  };
  for (const Sequence& run : kRuns) {
    SCOPED_TRACE(run.name);
    // A fresh object per run, so no run inherits the last told reading of the one before.
    ReadingChanges changes;
    for (std::size_t i = 0; i < run.readings.size(); ++i) {
      const Reading& reading = run.readings[i];
      EXPECT_EQ(changes.Tell(reading.note, reading.cents), reading.told)
          << "reading " << i << ": " << reading.note << " " << reading.cents;
    }
  }
}

TEST(ReadingChanges, ForgettingMakesTheNextReadingNew) {
  ReadingChanges changes;
  EXPECT_TRUE(changes.Tell("A", 12));
  EXPECT_FALSE(changes.Tell("A", 12));
  // Without this call the next Tell would return false, like the repeat just above.
  changes.Forget();
  EXPECT_TRUE(changes.Tell("A", 12));
}

TEST(ReadingChanges, InTuneIsWithinTwoCentsEitherSide) {
  for (int cents : {-2, -1, 0, 1, 2}) EXPECT_TRUE(InTune(cents)) << cents;
  // -3 and 3 are the nearest whole cents outside, so the two loops together fix both bounds as
  // inclusive.
  for (int cents : {-50, -3, 3, 49}) EXPECT_FALSE(InTune(cents)) << cents;
}

}  // namespace
