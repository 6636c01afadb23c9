#include "note_naming.h"

#include <gtest/gtest.h>

namespace {

struct NoteCase {
  float hz;
  std::int32_t h;  // trunc(S x 100) + 50
  const char* name;
  std::int32_t cents;
  const char* text;
};

TEST(NameNote, Vectors) {
  const NoteCase cases[] = {
      {110.0f, 4850, "A", 0, " 0%"},      {55.0f, 4850 - 1200, "A", 0, " 0%"},
      {27.5f, 4850 - 2400, "A", 0, " 0%"}, {440.5f, 7251, "A", 1, "+1%"},
      {261.63f, 6350, "C", 0, " 0%"},     {466.16f, 7349, "A#", -1, " -1%"},
      {452.0f, 7296, "A", 46, "+46%"},    {452.9f, 7300, "A#", -50, " -50%"},
      {16.0f, 1512, "C", -38, " -38%"},   {20.0f, 1898, "D#", 48, "+48%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SemitoneHundredths(c.hz) + 50, c.h) << c.hz;
    const NoteReading r = NameNote(c.hz);
    EXPECT_EQ(r.NoteName, c.name) << c.hz;
    EXPECT_EQ(r.Cents, c.cents) << c.hz;
    EXPECT_EQ(r.CentsText, c.text) << c.hz;
  }
}

TEST(NameNote, EveryOctaveAbove110ReadsOneCentFlat) {
  // The log rounded to double lies below k times the extended ln 2: one hundredth short.
  for (int k = 1; k <= 7; ++k) {
    const float hz = 110.0f * static_cast<float>(1 << k);  // 220 ... 14080
    EXPECT_EQ(SemitoneHundredths(hz), 4800 + 1200 * k - 1) << hz;
    const NoteReading r = NameNote(hz);
    EXPECT_EQ(r.NoteName, "A") << hz;
    EXPECT_EQ(r.Cents, -1) << hz;
    EXPECT_EQ(r.CentsText, " -1%") << hz;
  }
}

TEST(NameNote, CentsStayInRangeAndNamesCycle) {
  // Sweep a few octaves in small steps: cents in -50..49 and every name in the table used.
  bool seen[kNoteCount] = {};
  for (float hz = 16.0f; hz < 2000.0f; hz *= 1.001f) {
    const NoteReading r = NameNote(hz);
    EXPECT_GE(r.Cents, -50);
    EXPECT_LE(r.Cents, 49);
    for (int i = 0; i < kNoteCount; ++i) seen[i] |= r.NoteName == NoteNames[i];
  }
  for (int i = 0; i < kNoteCount; ++i) EXPECT_TRUE(seen[i]) << NoteNames[i];
}

}  // namespace
