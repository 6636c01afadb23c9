// The live reading on a terminal: one line redrawn in place, the cents meter, and colour only
// where it is wanted.
#include <gtest/gtest.h>

#include <string>

#include "block_analysis.h"
#include "note_naming.h"
#include "signals.h"
#include "terminal_codes.h"
#include "terminal_readout.h"

namespace {

TEST(TerminalReadout, MeterPutsTheNeedleInTheNearestFiveCentCell) {
  struct Case {
    int cents;
    const char* meter;
  };
  const Case cases[] = {
      {-50, "[|-------=====--------]"}, {-48, "[|-------=====--------]"},
      {-47, "[-|------=====--------]"}, {-10, "[--------|====--------]"},
      {-3, "[--------=|===--------]"},  {0, "[--------==|==--------]"},
      {2, "[--------==|==--------]"},   {3, "[--------===|=--------]"},
      {10, "[--------====|--------]"},  {11, "[--------====|--------]"},
      {13, "[--------=====|-------]"},  {49, "[--------=====-------|]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cents);
    EXPECT_EQ(CentsMeter(c.cents), c.meter);
  }
}

TEST(TerminalReadout, ColourOnlyOnATerminalThatHasItAndWithoutNoColor) {
  struct Case {
    const char* term;
    const char* no_color;
    bool colour;
    bool erase;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true, true},
      {"xterm", "", true, true},  // an empty NO_COLOR asks for nothing
      {"xterm", "1", false, true},
      {"dumb", nullptr, false, false},
      {nullptr, nullptr, false, false},
      {"", "1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " NO_COLOR=" +
                 (c.no_color ? c.no_color : "(unset)"));
    const TerminalStyle style = StyleForTerminal(c.term, c.no_color);
    EXPECT_EQ(style.Colour, c.colour);
    EXPECT_EQ(style.EraseLine, c.erase);
  }
}

// A message is written on the fresh line Finish leaves; Restore then draws the last reading again
// below it, whole (nothing of the line above to cover), and only once, and never before a block.
TEST(TerminalReadout, RestoreDrawsTheLastLineAgainBelowAMessage) {
  const BlockAnalysis a440 = AnalyseBlock(testsig::Sine(440, 8000));
  TerminalReadout dumb(TerminalStyle{false, false});
  EXPECT_EQ(dumb.Restore(), "") << "nothing drawn yet";
  dumb.Redraw(AnalyseBlock(testsig::Silence()));
  const std::string line = dumb.Redraw(a440);  // padded over the longer line before it
  ASSERT_EQ(line.back(), ' ');
  EXPECT_EQ(dumb.Restore(), "") << "the line still stands";
  EXPECT_EQ(dumb.Finish(), "\n");
  EXPECT_EQ(dumb.Restore(), "\r   440.0 Hz  A   -1%  [--------==|==--------]  steady");
  EXPECT_EQ(dumb.Restore(), "");
  EXPECT_EQ(dumb.Finish(), "\n");
}

TEST(TerminalReadout, EachBlockRedrawsOneLineInPlace) {
  const BlockAnalysis a440 = AnalyseBlock(testsig::Sine(440, 8000));
  const BlockAnalysis a262 = AnalyseBlock(testsig::Sine(262, 8000));
  const BlockAnalysis sharp_a = AnalyseBlock(testsig::Sine(450, 8000));  // about +39 cents
  const BlockAnalysis silent = AnalyseBlock(testsig::Silence());
  const BlockAnalysis loud = AnalyseBlock(testsig::Sine(440, 30000));
  ASSERT_TRUE(a440.Stable && a262.Stable && sharp_a.Stable && !silent.Stable && loud.Overload);

  TerminalReadout plain(TerminalStyle{false, true});
  const std::string first = plain.Redraw(a440);
  EXPECT_EQ(first,
            "\r   440.0 Hz  A   -1%  [--------==|==--------]  steady\x1b[K");
  EXPECT_EQ(plain.Redraw(a262).find("   262.0 Hz  C "), 1u);
  // Unsteady: note and cents blank, the meter where the last steady block put it.
  plain.Redraw(sharp_a);
  const std::string sharp_meter = CentsMeter(NameNote(sharp_a.Frequency).Cents);
  ASSERT_NE(sharp_meter, CentsMeter(0));
  EXPECT_EQ(plain.Redraw(silent),
            "\r     0.0 Hz           " + sharp_meter + "  unsteady\x1b[K");
  EXPECT_NE(plain.Redraw(loud).find("  overload\x1b[K"), std::string::npos);
  EXPECT_EQ(plain.Finish(), "\n");
  EXPECT_EQ(plain.Finish(), "") << "the line is ended once";
  EXPECT_EQ(TerminalReadout(TerminalStyle{}).Finish(), "") << "nothing drawn, nothing to end";

  // Without erase-to-end a shorter line covers the longer one's tail with spaces.
  TerminalReadout dumb(TerminalStyle{false, false});
  const std::string longer = dumb.Redraw(silent);
  const std::string shorter = dumb.Redraw(a440);
  EXPECT_EQ(longer.find('\x1b'), std::string::npos);
  EXPECT_EQ(shorter.size(), longer.size());
  EXPECT_EQ(shorter.substr(shorter.size() - 2), "  ") << "\"unsteady\" was two letters longer";

  TerminalReadout coloured(TerminalStyle{true, true});
  for (const BlockAnalysis& analysis : {a440, silent, loud}) {
    const std::string line = coloured.Redraw(analysis);
    EXPECT_TRUE(HasColourCodes(line)) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  for (const BlockAnalysis& analysis : {a440, silent, loud}) {
    const std::string line = plain.Redraw(analysis);
    EXPECT_FALSE(HasColourCodes(line)) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

// The window's lime, dark green and red in the terminal's colours: bold green, green, bold red.
TEST(TerminalReadout, EachStateHasTheShadeOfTheWindowsColour) {
  const BlockAnalysis a440 = AnalyseBlock(testsig::Sine(440, 8000));
  const BlockAnalysis silent = AnalyseBlock(testsig::Silence());
  const BlockAnalysis loud = AnalyseBlock(testsig::Sine(440, 30000));
  const struct {
    const BlockAnalysis& analysis;
    const char* shade;
  } cases[] = {{a440, "\x1b[1;32m"}, {silent, "\x1b[32m"}, {loud, "\x1b[1;31m"}};
  for (const auto& c : cases) {
    TerminalReadout readout(TerminalStyle{true, true});
    const std::string line = readout.Redraw(c.analysis);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find(c.shade), 1u) << "the frequency comes first, in the state's colour";
    EXPECT_NE(line.rfind(c.shade), 1u) << "and the state word";
  }
}

// What a terminal shows of a line: no carriage return, no escape sequence.
std::string Visible(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\x1b') {
      i = text.find_first_not_of("[0123456789;", i + 1);
      continue;
    }
    shown += text[i];
  }
  return shown;
}

// The line fits the terminal, one column to spare: the meter goes first, then all but the note
// and cents.
TEST(TerminalReadout, TheLineFitsTheTerminalsWidth) {
  const BlockAnalysis a440 = AnalyseBlock(testsig::Sine(440, 8000));
  ASSERT_TRUE(a440.Stable);
  const std::string whole = "   440.0 Hz  A   -1%  [--------==|==--------]  steady";
  const std::string no_meter = "   440.0 Hz  A   -1%  steady";
  struct Case {
    int columns;
    std::string shown;
  };
  const Case cases[] = {
      {0, whole},  // unknown: the whole line, as before
      {200, whole},
      {static_cast<int>(whole.size()) + 1, whole},
      {static_cast<int>(whole.size()), no_meter},
      {40, no_meter},
      {static_cast<int>(no_meter.size()) + 1, no_meter},
      {static_cast<int>(no_meter.size()), "A   -1%"},
      {20, "A   -1%"},
      {8, "A   -1%"},
      {5, "A   "},
      {1, ""},
  };
  for (const bool colour : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.columns) + (colour ? " columns, colour" : " columns"));
      TerminalReadout readout(TerminalStyle{colour, true});
      EXPECT_EQ(readout.Resize(c.columns), "") << "nothing drawn yet, nothing to redraw";
      const std::string line = readout.Redraw(a440);
      EXPECT_EQ(Visible(line), c.shown);
      EXPECT_EQ(line.front(), '\r');
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_EQ(HasColourCodes(line), colour && !c.shown.empty());
    }
  }
}

// A resize redraws the last line at once at the new width. A terminal that narrowed has rewrapped
// the longer line onto more rows, and the cursor is on the last of them: the redraw goes up to
// the first and erases down from there, so no stale row stays behind.
TEST(TerminalReadout, AResizeRedrawsTheLastLineAtTheNewWidth) {
  const BlockAnalysis a440 = AnalyseBlock(testsig::Sine(440, 8000));
  TerminalReadout readout(TerminalStyle{false, true});
  readout.Resize(100);
  const std::string whole = Visible(readout.Redraw(a440));
  ASSERT_EQ(whole.size(), 53u);
  struct Step {
    int columns;
    std::string redraw;
  };
  const Step steps[] = {
      {100, ""},  // not a change
      {40, "\r\x1b[1A\x1b[J   440.0 Hz  A   -1%  steady\x1b[K"},  // 53 columns were two rows
      {20, "\r\x1b[1A\x1b[JA   -1%\x1b[K"},                          // 28 were two rows
      {10, "\r\x1b[JA   -1%\x1b[K"},                                  // 7 stay one
      {3, "\r\x1b[2A\x1b[JA \x1b[K"},                                 // 7 were three rows
      {80, "\r\x1b[J   440.0 Hz  A   -1%  [--------==|==--------]  steady\x1b[K"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.columns);
    EXPECT_EQ(readout.Resize(step.columns), step.redraw);
  }
  // Without escape sequences the line is written again over what the row holds.
  TerminalReadout dumb(TerminalStyle{false, false});
  dumb.Resize(100);
  dumb.Redraw(a440);
  EXPECT_EQ(dumb.Resize(40), "\r   440.0 Hz  A   -1%  steady" + std::string(25, ' '));
}

}  // namespace

