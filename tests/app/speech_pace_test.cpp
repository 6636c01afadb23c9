// The phrases the focused readout announces, block by block on a clock the test keeps: what is
// said, and that nothing comes faster than speech can say it.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "block_analysis.h"
#include "speech_pace.h"

namespace {

enum class Event { kSteady, kUnsteady, kLoud, kLoudUnsteady, kStart, kStop };

struct Step {
  double at;  // seconds
  Event event;
  const char* note;  // of a steady block
  int cents;
  const char* said;  // "" when nothing is
};

BlockAnalysis Verdict(bool stable, bool overload) {
  BlockAnalysis analysis;
  analysis.Stable = stable;
  analysis.Overload = overload;
  return analysis;
}

QString Feed(SpeechPace& pace, const Step& step) {
  switch (step.event) {
    case Event::kStart:
      return pace.Recording(true, step.at);
    case Event::kStop:
      return pace.Recording(false, step.at);
    default:
      break;
  }
  const bool stable = step.event == Event::kSteady || step.event == Event::kLoud;
  const bool loud = step.event == Event::kLoud || step.event == Event::kLoudUnsteady;
  return pace.Block(Verdict(stable, loud), stable ? step.note : "", step.cents, step.at);
}

struct Script {
  const char* name;
  std::vector<Step> steps;
};

TEST(SpeechPace, SaysWhatChangedWhenSpeechHasHadTimeToSayTheLastPhrase) {
  using E = Event;
  const Script kScripts[] = {
      {"a tone starts, the cents move, then hold",
       {{0.0, E::kStart, "", 0, "recording"},
        {0.1, E::kSteady, "A", 2, ""},  // "recording" is still being said
        {1.0, E::kSteady, "A", 2, "A, 2 cents sharp"},
        {1.5, E::kSteady, "A", 3, ""},  // four words take 1.2 s
        {2.2, E::kSteady, "A", 3, "3 cents sharp"},
        {3.5, E::kSteady, "A", 3, ""},  // nothing new
        {4.0, E::kSteady, "A", -1, "1 cent flat"},
        {5.0, E::kSteady, "A", 0, ""},  // a cent within "in tune" is not news
        {6.0, E::kSteady, "A", 2, "2 cents sharp"}}},
      {"a new note is said with its cents",
       {{0.0, E::kStart, "", 0, "recording"},
        {1.0, E::kSteady, "C sharp", -12, "C sharp, 12 cents flat"},
        {2.0, E::kSteady, "D", -12, ""},  // five words take 1.5 s
        {2.5, E::kSteady, "D", -12, "D, 12 cents flat"}}},
      {"steady readings stop: no reading, once",
       {{0.0, E::kStart, "", 0, "recording"},
        {1.0, E::kSteady, "A", 0, "A, in tune"},
        {1.5, E::kUnsteady, "", 0, ""},
        {1.9, E::kUnsteady, "", 0, ""},  // a second has not passed since the last steady block
        {2.0, E::kUnsteady, "", 0, "no reading"},
        {3.5, E::kUnsteady, "", 0, ""},
        {4.0, E::kSteady, "A", 0, "A, in tune"}}},  // the same note is new again
      {"a few unsteady blocks within a held note say nothing",
       {{0.0, E::kStart, "", 0, "recording"},
        {1.0, E::kSteady, "G", 5, "G, 5 cents sharp"},
        {2.0, E::kSteady, "G", 5, ""},
        {2.5, E::kUnsteady, "", 0, ""},
        {2.9, E::kSteady, "G", 5, ""},
        {3.5, E::kUnsteady, "", 0, ""}}},
      {"too loud once per stretch of overload, the note after it",
       {{0.0, E::kStart, "", 0, "recording"},
        {1.0, E::kLoud, "A", 1, "too loud"},
        {2.0, E::kLoud, "A", 1, "A, 1 cent sharp"},
        {2.5, E::kLoudUnsteady, "", 0, ""},
        {3.3, E::kLoud, "A", 1, ""},
        {3.8, E::kSteady, "A", 1, ""},
        {4.9, E::kSteady, "A", 1, ""},
        {5.0, E::kLoud, "A", 1, "too loud"}}},  // after a second without overload
      {"stop and start are said at once, each once; a reading after them is new",
       {{0.0, E::kStart, "", 0, "recording"},
        {0.0, E::kStart, "", 0, ""},
        {1.0, E::kSteady, "E", 3, "E, 3 cents sharp"},
        {1.1, E::kStop, "", 0, "stopped"},
        {1.2, E::kStop, "", 0, ""},
        {1.3, E::kStart, "", 0, "recording"},
        {2.3, E::kSteady, "E", 3, "E, 3 cents sharp"}}},
  };
  for (const Script& script : kScripts) {
    SCOPED_TRACE(script.name);
    SpeechPace pace;
    for (const Step& step : script.steps) {
      EXPECT_EQ(Feed(pace, step).toStdString(), step.said) << "at " << step.at << " s";
    }
  }
}

// A note that flips every block (a tone between two notes) is still said at most once a second.
TEST(SpeechPace, AFlippingNoteIsSaidNoMoreThanOnceASecond) {
  SpeechPace pace;
  pace.Recording(true, 0.0);
  double last = 0.0;
  int said = 0;
  for (int block = 1; block <= 110; ++block) {
    const double at = block * 0.0929;
    const QString phrase = pace.Block(Verdict(true, false), block % 2 ? "A" : "A sharp", 49, at);
    if (phrase.isEmpty()) continue;
    EXPECT_GE(at - last, 1.0) << phrase.toStdString();
    last = at;
    ++said;
  }
  EXPECT_GE(said, 4) << "the note is still told as it changes";
}

// A steady tone between two cents, block after block for ten seconds: said once, with its note.
TEST(SpeechPace, ATonePoisedBetweenTwoCentsIsSaidOnce) {
  struct Case {
    const char* name;
    int cents[2];  // alternately
  };
  const Case kCases[] = {{"+12 c", {12, 11}}, {"440 Hz", {0, -1}}, {"the in-tune edge", {2, 3}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SpeechPace pace;
    pace.Recording(true, 0.0);
    std::vector<std::string> said;
    for (int block = 1; block <= 120; ++block) {
      const QString phrase =
          pace.Block(Verdict(true, false), "A", c.cents[block % 2], block * 0.0929);
      if (!phrase.isEmpty()) said.push_back(phrase.toStdString());
    }
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front().substr(0, 3), "A, ");
    // The in-tune edge may be told once as it is crossed.
    EXPECT_LE(said.size(), 2u) << said.back();
  }
}

// Tabbing to the readout: the note and cents, which the next block does not cut short with the
// cents alone; a change after that is said in its turn.
TEST(SpeechPace, ArrivingAtTheReadoutHearsNoteAndCentsWhole) {
  SpeechPace pace;
  pace.Recording(true, 0.0);
  pace.Block(Verdict(true, false), "A", 2, 1.0);  // said while the readout was elsewhere
  pace.Block(Verdict(true, false), "A", 5, 2.5);
  EXPECT_EQ(pace.Focused(4.0), "A, 5 cents sharp");
  EXPECT_EQ(pace.Block(Verdict(true, false), "A", 8, 4.1).toStdString(), "");
  EXPECT_EQ(pace.Block(Verdict(true, false), "A", 6, 5.5).toStdString(), "");  // 1 c from 5
  EXPECT_EQ(pace.Block(Verdict(true, false), "A", 8, 5.6).toStdString(), "8 cents sharp");
  SpeechPace idle;
  EXPECT_EQ(idle.Focused(0.0), "stopped");
}

TEST(SpeechPace, CurrentTellsWhatHoldsForAScreenReaderArriving) {
  SpeechPace pace;
  EXPECT_EQ(pace.Current(), "stopped");
  pace.Recording(true, 0.0);
  EXPECT_EQ(pace.Current(), "no reading");
  pace.Block(Verdict(true, false), "F sharp", -4, 0.1);  // not said yet, but it holds
  EXPECT_EQ(pace.Current(), "F sharp, 4 cents flat");
  pace.Block(Verdict(false, false), "", 0, 1.2);
  EXPECT_EQ(pace.Current(), "no reading");
  pace.Block(Verdict(true, false), "F sharp", -4, 1.3);
  pace.Recording(false, 1.4);
  EXPECT_EQ(pace.Current(), "stopped");
}

}  // namespace
