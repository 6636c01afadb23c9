// sonimet-analyse --live as a user runs it: against the private audio server, where a tone played
// into the sink is what the default input records; against servers of its own that die or have
// no recording device; and with no server at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "live_tool.h"
#include "own_server.h"
#include "run_tool.h"
#include "terminal_codes.h"

namespace {

using namespace std::chrono_literals;

// A reading comes a block or two after the server delivers, well within a second here; a loaded
// machine's server can lag by seconds. The bounds only tell a slow answer from none at all.
constexpr auto kReadingBound = 8000ms;
// Ending takes at most Stop's bound (a second, twice for a dead device) after the cause.
constexpr auto kEndBound = 15000ms;
// A dead server is noticed by the capture cycle, or else after five seconds without sound.
constexpr auto kLostServerBound = 30000ms;

// JSON keys compared without regard to case or underscores, so that a change of key style does
// not hide a wrong reading.
std::string Normalised(const std::string& line) {
  std::string text;
  for (char c : line) {
    if (c != '_') text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

auto JsonNote(const std::string& note) {
  return [wanted = Normalised("\"NoteName\":\"" + note + "\"")](const std::string& line) {
    return Normalised(line).find(wanted) != std::string::npos;
  };
}

// A table row whose note column reads note.
auto RowNote(const std::string& note) {
  return [note](const std::string& line) {
    std::vector<std::string> columns;
    for (std::size_t at = 0; (at = line.find_first_not_of(' ', at)) != std::string::npos;) {
      const std::size_t end = line.find(' ', at);
      columns.push_back(line.substr(at, end - at));
      at = end;
    }
    return columns.size() == 8 && columns[4] == note;
  };
}

// The tests that record from the shared private server, which plays 440 Hz as each begins.
class SharedServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("PULSE_SERVER") == nullptr) {
      GTEST_SKIP() << "PULSE_SERVER is not set: run through ctest, which starts the private "
                      "audio server these tests record from";
    }
    ASSERT_EQ(PulseScript("play 440"), 0);
  }
  void TearDown() override {
    if (!IsSkipped()) PulseScript("stop-tone");
  }
};

// Seconds of a JSON line's "Time", or its "Dropped"; -1 when the line has no such key.
double JsonNumber(const std::string& line, const std::string& key) {
  const std::size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return std::strtod(line.c_str() + at + key.size() + 3, nullptr);
}

// Every line is the next block, from 0, with its own Time: a block (4096 / 44100 s) after the one
// before, or where the line says blocks were "Dropped" before it (a machine too loaded to keep
// up), that much more. None lost unsaid, none out of order.
void ExpectEveryBlockWithItsTime(const std::vector<std::string>& lines) {
  const double block = 4096.0 / 44100;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(lines[i].rfind("{\"Block\":" + std::to_string(i) + ",\"Time\":", 0), 0u) << lines[i];
    if (i == 0) continue;
    const double step = JsonNumber(lines[i], "Time") - JsonNumber(lines[i - 1], "Time");
    const double dropped = JsonNumber(lines[i], "Dropped");
    if (dropped < 0) {
      EXPECT_NEAR(step, block, 1e-5) << lines[i];
    } else {
      EXPECT_GT(step, dropped * block) << lines[i];
      EXPECT_LE(step, (dropped + 1) * block + 1e-5) << lines[i];
    }
  }
}

// Blocks a recording of `seconds` holds, at 44,100 samples a second in blocks of 4096.
double BlocksIn(double seconds) { return seconds * 44100 / 4096; }

TEST_F(SharedServer, JsonLinesFollowTheToneUntilInterrupted) {
  LiveTool tool({"--live", "--json"});
  ASSERT_TRUE(tool.WaitForLine(JsonNote("A"), kReadingBound)) << tool.Out() << tool.Err();
  ASSERT_EQ(PulseScript("play 262"), 0);
  ASSERT_TRUE(tool.WaitForLine(JsonNote("C"), kReadingBound)) << tool.Out() << tool.Err();
  tool.Signal(SIGINT);
  EXPECT_EQ(tool.WaitForExit(kEndBound), 0);
  EXPECT_EQ(tool.Err(), "");
  // Every line is a whole object, numbered from 0 without a gap.
  const std::vector<std::string> lines = Lines(tool.Out());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].rfind("{\"Block\":" + std::to_string(i) + ",", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i].back(), '}');
  }
}

// --strum: the tone, already sounding when the recording starts, is a strum of a violin whose A4
// it is; its line comes once a strum's worth of it is in.
TEST_F(SharedServer, StrumLinesNameTheStrings) {
  LiveTool tool({"--live", "--strum", "--instrument", "violin", "--json"});
  const auto a4_in_tune = [](const std::string& line) {
    const std::string key = "{\"String\": \"A4\", \"Cents\": ";
    const std::size_t at = line.find(key);
    return at != std::string::npos && std::abs(std::atof(line.c_str() + at + key.size())) < 3;
  };
  ASSERT_TRUE(tool.WaitForLine(a4_in_tune, kReadingBound)) << tool.Out() << tool.Err();
  tool.Signal(SIGINT);
  EXPECT_EQ(tool.WaitForExit(kEndBound), 0);
  EXPECT_EQ(tool.Err(), "");
  for (const std::string& line : Lines(tool.Out())) {
    EXPECT_EQ(line.rfind("{\"Time\": ", 0), 0u) << line;
    EXPECT_NE(line.find("\"String\": \"G3\", \"Cents\": null"), std::string::npos) << line;
  }
}

TEST_F(SharedServer, TableRowsEndCleanlyOnSigtermOrAReaderThatGoes) {
  struct Case {
    const char* name;
    void (*end)(LiveTool&);
  };
  const Case cases[] = {
      {"SIGTERM", [](LiveTool& tool) { tool.Signal(SIGTERM); }},
      {"reader closes the pipe", [](LiveTool& tool) { tool.CloseOutput(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveTool tool({"--live"});
    ASSERT_TRUE(tool.WaitForLine(RowNote("A"), kReadingBound)) << tool.Out() << tool.Err();
    EXPECT_EQ(Lines(tool.Out()).at(0),
              "  block   seconds frequency stable note  cents overload  level");
    c.end(tool);
    EXPECT_EQ(tool.WaitForExit(kEndBound), 0);
    EXPECT_EQ(tool.Err(), "");
  }
}

TEST_F(SharedServer, DurationEndsItAndTheSummaryFollows) {
  struct Case {
    std::vector<std::string> args;
    std::string summary_start;
    std::string note;
  };
  const Case cases[] = {
      {{"--live", "--duration", "1", "--summary"}, "live input: ", ", A "},
      {{"--live", "--duration=1", "--summary", "--json"}, "{\"File\":\"live input\",",
       Normalised("\"NoteName\":\"A\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    LiveTool tool(c.args);
    ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();
    EXPECT_EQ(tool.Err(), "");
    const std::vector<std::string> lines = Lines(tool.Out());
    ASSERT_EQ(lines.size(), 1u) << tool.Out();
    EXPECT_EQ(lines[0].rfind(c.summary_start, 0), 0u) << lines[0];
    EXPECT_NE(Normalised(lines[0]).find(Normalised(c.note)), std::string::npos) << lines[0];
  }
}

// Ctrl-C, SIGTERM and the hang-up of a closed terminal end the recording alike: status 0 and
// the summary of what was recorded.
TEST_F(SharedServer, EveryEndingSignalGivesTheSummary) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    LiveTool tool({"--live", "--json", "--summary"});
    // It records for a while first, so that the summary has readings of the tone.
    ASSERT_FALSE(tool.WaitForExit(1500ms).has_value()) << tool.Err();
    tool.Signal(signal_number);
    ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();
    EXPECT_EQ(tool.Err(), "");
    const std::vector<std::string> lines = Lines(tool.Out());
    ASSERT_EQ(lines.size(), 1u) << tool.Out();
    EXPECT_EQ(lines[0].rfind("{\"File\":\"live input\",", 0), 0u) << lines[0];
    EXPECT_NE(Normalised(lines[0]).find(Normalised("\"NoteName\":\"A\"")), std::string::npos)
        << lines[0];
  }
}

// A reader that stops reading for 8 s (a pipe of one page, full after a few lines) delays no
// block and loses none: once it reads again every block comes, in order, with its own Time.
TEST_F(SharedServer, APausedReaderLosesNoReading) {
  constexpr double kSeconds = 16;
  LiveTool tool({"--live", "--json", "--duration", "16"}, {}, LiveTool::Output::kSmallPipe);
  ASSERT_TRUE(tool.WaitForLine(JsonNote("A"), kReadingBound)) << tool.Err();
  std::this_thread::sleep_for(8s);  // the reader pauses
  ASSERT_EQ(tool.WaitForExit(kEndBound + 16s), 0) << tool.Err();
  EXPECT_EQ(tool.Err(), "");
  const std::vector<std::string> lines = Lines(tool.Out());
  ExpectEveryBlockWithItsTime(lines);
  // A recording that lost blocks while its writes waited on the reader numbered the rest without
  // a gap but held about half as many; the start of a recording may take the server up to 2 s.
  EXPECT_GE(static_cast<double>(lines.size()), 0.8 * BlocksIn(kSeconds - 2)) << lines.size();
}

// A reader that falls further behind than the output queue holds is told how many readings were
// dropped, and the run fails; what was written is whole and in order. The queue of this build of
// the program holds 20 readings (under 2 s) instead of 10 minutes'.
TEST_F(SharedServer, AReaderPausedPastTheQueueIsToldWhatWasDropped) {
  LiveTool tool({"--live", "--json"}, {}, LiveTool::Output::kSmallPipe, 100,
                SONIMET_SHORT_QUEUE_PATH);
  ASSERT_TRUE(tool.WaitForLine(JsonNote("A"), kReadingBound)) << tool.Err();
  std::this_thread::sleep_for(6s);  // the reader pauses past the 2 s the queue holds
  ASSERT_EQ(tool.WaitForExit(kEndBound), 1) << tool.Err();
  const std::string err = tool.Err();
  ASSERT_EQ(Lines(err).size(), 1u) << err;
  const std::string start =
      "sonimet-analyse: the reader of the output fell behind by more than "
      "the 20 readings (1.9 s) the queue holds: ";
  ASSERT_EQ(err.rfind(start, 0), 0u) << err;
  const long dropped = std::strtol(err.c_str() + start.size(), nullptr, 10);
  EXPECT_GE(dropped, 1) << err;
  EXPECT_EQ(err.substr(err.size() - 9), " dropped\n") << err;
  ExpectEveryBlockWithItsTime(Lines(tool.Out()));
  EXPECT_GE(Lines(tool.Out()).size(), 20u);
}

TEST_F(SharedServer, OnATerminalOneLineIsRedrawnColouredUnlessNoColor) {
  struct Case {
    std::vector<LiveTool::EnvChange> env;
    bool colour;
  };
  const Case cases[] = {
      {{{"TERM", "xterm"}, {"NO_COLOR", "1"}}, false},
      {{{"TERM", "xterm"}, {"NO_COLOR", std::nullopt}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour ? "colour" : "NO_COLOR");
    LiveTool tool({"--live", "--duration", "1.5"}, c.env, LiveTool::Output::kTerminal);
    ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();
    const std::string& out = tool.Out();
    // Several blocks, each a carriage return and the line erased behind it; one newline, at the
    // very end, so that the shell's prompt does not land on the reading.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), '\r');
    EXPECT_GE(std::count(out.begin(), out.end(), '\r'), 2) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out.find("\x1b[K"), std::string::npos);
    EXPECT_NE(out.find(" Hz  A "), std::string::npos) << out;
    EXPECT_EQ(HasColourCodes(out), c.colour) << out;
  }
}

// What the terminal shows of each redraw: the text after each carriage return, escape sequences
// left out.
std::vector<std::string> Redraws(const std::string& out) {
  std::vector<std::string> shown;
  for (std::size_t at = out.find('\r'); at != std::string::npos; at = out.find('\r', at + 1)) {
    std::string line;
    for (std::size_t i = at + 1; i < out.size() && out[i] != '\r' && out[i] != '\n'; ++i) {
      if (out[i] == '\x1b') {
        i = out.find_first_not_of("[0123456789;", i + 1);
        continue;
      }
      line += out[i];
    }
    shown.push_back(line);
  }
  return shown;
}

// On a 40-column terminal the line fits without its meter, redrawn in place with no line added;
// narrowed to 20 columns, the note and cents alone.
TEST_F(SharedServer, OnANarrowTerminalTheLineFitsAndFollowsAResize) {
  LiveTool tool({"--live"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, LiveTool::Output::kTerminal,
                40);
  const auto reads_a = [](const std::string& out) { return out.find(" Hz  A ") != std::string::npos; };
  ASSERT_TRUE(tool.WaitForOutput(reads_a, kReadingBound)) << tool.Out() << tool.Err();
  const std::size_t wide = tool.Out().size();
  tool.Resize(20);
  // The resize is answered by a redraw that erases down from the line's first row.
  const auto redrawn = [wide](const std::string& out) {
    return out.find("\x1b[J", wide) != std::string::npos;
  };
  ASSERT_TRUE(tool.WaitForOutput(redrawn, kReadingBound)) << tool.Out();
  const auto reads_a_alone = [](const std::string& out) {
    const std::vector<std::string> shown = Redraws(out);
    return !shown.empty() && shown.back().rfind("A ", 0) == 0;
  };
  ASSERT_TRUE(tool.WaitForOutput(reads_a_alone, kReadingBound)) << tool.Out();
  tool.Signal(SIGINT);
  ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();

  const std::string& out = tool.Out();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << "each update added a line";
  const std::size_t resized = out.find("\x1b[J", wide);
  const std::vector<std::string> before = Redraws(out.substr(0, resized));
  const std::vector<std::string> after = Redraws(out.substr(resized));
  ASSERT_GE(before.size(), 1u);
  for (const std::string& line : before) {
    EXPECT_LT(line.size(), 40u) << line;
    EXPECT_EQ(line.find('['), std::string::npos) << "no room for the meter: " << line;
  }
  for (const std::string& line : after) {
    if (line.empty()) continue;  // the erasing before the redraw
    EXPECT_LT(line.size(), 20u) << line;
    EXPECT_EQ(line.find("Hz"), std::string::npos) << line;
  }
}

// The blocks a summary line counts ("live input: 23 blocks, ..."); -1 when there is none.
long SummaryBlocks(const std::string& text) {
  const std::size_t at = text.find("live input: ");
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + 12, nullptr, 10);
}

// Ctrl-C while the terminal holds output back (stopped, as by Ctrl-S) and readings wait in the
// queue, and a second ending signal after it, as when the terminal window closes. The terminal
// takes output again within the second the program waits for a reader that keeps taking it: no
// reading is reported lost, as many readings are drawn as the summary counts blocks, and the last
// one stays on screen above the summary.
TEST_F(SharedServer, InterruptedWithReadingsQueuedOnATerminalWritesThemAll) {
  LiveTool tool({"--live", "--summary"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}},
                LiveTool::Output::kTerminal);
  const auto reads_a = [](const std::string& out) { return out.find(" Hz  A ") != std::string::npos; };
  ASSERT_TRUE(tool.WaitForOutput(reads_a, kReadingBound)) << tool.Out() << tool.Err();
  tool.PauseTerminal(true);
  std::this_thread::sleep_for(500ms);  // some five readings queue behind the stopped terminal
  tool.Signal(SIGINT);
  tool.Signal(SIGHUP);
  // The terminal is let go only once the program has both signals, so that they find the
  // readings still queued.
  ASSERT_TRUE(tool.WaitForSignalsTaken(kEndBound)) << tool.Err();
  tool.PauseTerminal(false);
  ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();
  EXPECT_EQ(tool.Err(), "");

  const std::string& out = tool.Out();
  const std::size_t line_end = out.find('\n');
  ASSERT_NE(line_end, std::string::npos) << out;
  const std::vector<std::string> drawn = Redraws(out.substr(0, line_end + 1));
  ASSERT_FALSE(drawn.empty());
  // A reading, whole (a loaded machine's server may give an unsteady block now and then).
  EXPECT_NE(drawn.back().find(" Hz  "), std::string::npos) << drawn.back();
  EXPECT_NE(drawn.back().find("steady"), std::string::npos) << drawn.back();
  EXPECT_EQ(static_cast<long>(drawn.size()), SummaryBlocks(out.substr(line_end + 1))) << out;
}

// A terminal that never takes output again: the end waits a second for it, then says how many
// readings it did not take, and the run fails.
TEST_F(SharedServer, AReaderThatStopsForGoodIsToldHowManyReadingsWereNotWritten) {
  LiveTool tool({"--live"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, LiveTool::Output::kTerminal);
  const auto reads_a = [](const std::string& out) { return out.find(" Hz  A ") != std::string::npos; };
  ASSERT_TRUE(tool.WaitForOutput(reads_a, kReadingBound)) << tool.Out() << tool.Err();
  tool.PauseTerminal(true);
  std::this_thread::sleep_for(500ms);
  tool.Signal(SIGINT);
  ASSERT_EQ(tool.WaitForExit(kEndBound), 1) << tool.Err();
  const std::string err = tool.Err();
  const std::string start = "sonimet-analyse: ";
  ASSERT_EQ(err.rfind(start, 0), 0u) << err;
  const long unwritten = std::strtol(err.c_str() + start.size(), nullptr, 10);
  EXPECT_GE(unwritten, 1) << err;
  const std::string end = unwritten == 1
                              ? " reading was not written: the reader of the output did not take them\n"
                              : " readings were not written: the reader of the output did not take them\n";
  EXPECT_EQ(err, start + std::to_string(unwritten) + end);
}

// The program stopped for 3 s (SIGSTOP) while recording, as a machine under load stops it: the
// server keeps recording for it meanwhile, more than its two buffers take once it goes on, and
// what is dropped is told. The lines after a gap say how many blocks were lost before them
// ("Dropped"), and their Time counts the lost sound, so that times keep to the clock: between two
// readings as much time passes in their Time as passed while they came.
TEST_F(SharedServer, AStalledRecordingTellsWhatItLostAndItsTimeFollows) {
  using Clock = std::chrono::steady_clock;
  LiveTool tool({"--live", "--json"});
  const auto first = tool.WaitForLine(JsonNote("A"), kReadingBound);
  ASSERT_TRUE(first) << tool.Err();
  const auto first_came = Clock::now();
  tool.Signal(SIGSTOP);
  std::this_thread::sleep_for(3s);
  tool.Signal(SIGCONT);
  // Lines are read as they come for 3 s more; the last of them is as late as the first was.
  tool.WaitForLine([](const std::string&) { return false; }, 3000ms);
  const std::vector<std::string> so_far = Lines(tool.Out());
  const auto last_came = Clock::now();
  tool.Signal(SIGINT);
  ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();
  EXPECT_EQ(tool.Err(), "");

  const std::vector<std::string> lines = Lines(tool.Out());
  ExpectEveryBlockWithItsTime(lines);
  double dropped = 0;
  for (const std::string& line : lines) dropped += std::max(0.0, JsonNumber(line, "Dropped"));
  // Much of the 3 s: the buffers took the rest of what the server held, as the program caught up.
  EXPECT_GE(dropped * 4096 / 44100, 0.5) << tool.Out();
  ASSERT_FALSE(so_far.empty());
  const double in_time = JsonNumber(so_far.back(), "Time") - JsonNumber(*first, "Time");
  const double on_clock = std::chrono::duration<double>(last_came - first_came).count();
  EXPECT_NEAR(in_time, on_clock, 0.6) << so_far.back();
}

// On a terminal whose standard error is the same screen, the loss is told on a line of its own:
// the reading's line is ended first, and drawn again below the message as recording goes on. The
// summary counts the loss.
TEST_F(SharedServer, OnATerminalTheLossIsToldOnALineOfItsOwn) {
  LiveTool tool({"--live", "--summary"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}},
                LiveTool::Output::kTerminalWithErrors);
  const auto reads_a = [](const std::string& out) { return out.find(" Hz  A ") != std::string::npos; };
  ASSERT_TRUE(tool.WaitForOutput(reads_a, kReadingBound)) << tool.Out();
  tool.Signal(SIGSTOP);
  std::this_thread::sleep_for(3s);
  tool.Signal(SIGCONT);
  const std::string told = "sonimet-analyse: lost ";
  const auto reads_a_after = [&told](const std::string& out) {
    const std::size_t at = out.rfind(told);
    return at != std::string::npos && out.find(" Hz  A ", at) != std::string::npos;
  };
  ASSERT_TRUE(tool.WaitForOutput(reads_a_after, kReadingBound)) << tool.Out();
  // The catching up is over once a second's worth of readings has been drawn after the last loss.
  const auto caught_up = [&told](const std::string& out) {
    std::size_t drawn = 0;
    for (std::size_t at = out.find(" Hz  ", out.rfind(told)); at != std::string::npos;
         at = out.find(" Hz  ", at + 1)) {
      ++drawn;
    }
    return drawn >= 11;
  };
  ASSERT_TRUE(tool.WaitForOutput(caught_up, kReadingBound)) << tool.Out();
  tool.Signal(SIGINT);
  ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Out();

  const std::string& out = tool.Out();
  double lost = 0;
  for (std::size_t at = out.find(told); at != std::string::npos; at = out.find(told, at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(out[at - 1], '\n') << out;
    const std::size_t end = out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string message = out.substr(at, end - at);
    double seconds = 0;
    char unit[4] = {};
    ASSERT_EQ(std::sscanf(message.c_str(), "sonimet-analyse: lost %lf %3s", &seconds, unit), 2)
        << message;
    EXPECT_EQ(std::string(unit), "s") << message;
    lost += seconds;
    ASSERT_LT(end + 1, out.size());
    EXPECT_EQ(out[end + 1], '\r') << "the reading is drawn again below the message";
  }
  EXPECT_GE(lost, 0.5) << out;
  const std::size_t summary = out.find("live input: ");
  ASSERT_NE(summary, std::string::npos) << out;
  EXPECT_EQ(out[summary - 1], '\n');
  const std::string summary_line = out.substr(summary, out.find('\n', summary) - summary);
  const std::size_t lost_at = summary_line.find(", lost ");
  ASSERT_NE(lost_at, std::string::npos) << summary_line;
  EXPECT_NEAR(std::strtod(summary_line.c_str() + lost_at + 7, nullptr), lost, 0.3) << summary_line;
}

TEST(OwnServerLive, NoServerOrNoRecordingDeviceSaysWhyInOneLine) {
  struct Case {
    const char* name;
    const char* devices;  // nullptr: no server started
    std::string line_start;
  };
  const Case cases[] = {
      {"no server", nullptr,
       "sonimet-analyse: No audio server is running (Connection refused)\n"},
      {"no recording device", "none", "sonimet-analyse: The audio server has no recording device ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnServer server;
    if (c.devices != nullptr) {
      ASSERT_TRUE(server.Start(c.devices));
    }
    LiveTool tool({"--live", "--json"}, {{"PULSE_SERVER", server.Server()}});
    ASSERT_EQ(tool.WaitForExit(kEndBound), 1);
    EXPECT_EQ(tool.Out(), "");
    const std::string err = tool.Err();
    EXPECT_EQ(err.rfind(c.line_start, 0), 0u) << err;
    EXPECT_EQ(Lines(err).size(), 1u) << err;
  }
}

TEST(OwnServerLive, AServerKilledWhileRecordingEndsItWithOneErrorLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    LiveTool::Output output;
    const char* reading;  // in the output once the tone is read
  };
  const Case cases[] = {
      {"JSON lines", {"--live", "--json"}, LiveTool::Output::kPipe, "\"FrequencyText\":\"440.0\""},
      {"terminal", {"--live"}, LiveTool::Output::kTerminal, "440.0 Hz  A "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(server.Script("play 440"), 0);
    LiveTool tool(c.args, {{"PULSE_SERVER", server.Server()}, {"NO_COLOR", "1"}}, c.output);
    const auto reads_tone = [&c](const std::string& out) {
      return Normalised(out).find(Normalised(c.reading)) != std::string::npos;
    };
    ASSERT_TRUE(tool.WaitForOutput(reads_tone, kReadingBound)) << tool.Out() << tool.Err();

    ASSERT_EQ(server.Script("kill-server"), 0);
    EXPECT_EQ(tool.WaitForExit(kLostServerBound), 1);
    const std::string err = tool.Err();
    EXPECT_EQ(Lines(err).size(), 1u) << err;
    EXPECT_EQ(err.rfind("sonimet-analyse: ", 0), 0u) << err;
    // The last reading stays whole: a line ended, on the terminal too.
    EXPECT_EQ(tool.Out().back(), '\n');
  }
}

// A server stopped while recording (SIGSTOP) sends nothing and answers nothing: it is named as
// the cause, not the recording device.
TEST(OwnServerLive, AHungServerIsNamed) {
  OwnServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(server.Script("play 440"), 0);
  LiveTool tool({"--live", "--json"}, {{"PULSE_SERVER", server.Server()}});
  ASSERT_TRUE(tool.WaitForLine(JsonNote("A"), kReadingBound)) << tool.Err();
  ASSERT_EQ(server.Script("pause-server"), 0);
  const std::optional<int> status = tool.WaitForExit(kLostServerBound);
  server.Script("resume-server");
  ASSERT_EQ(status, 1) << tool.Err();
  EXPECT_EQ(tool.Err(),
            "sonimet-analyse: The audio server is not answering (no sound and no reply from it "
            "for 10 s)\n");
}

// Two sources on one server: the default one hears the 440 Hz tone played into the sink, the
// other is a sine of 262 Hz. --list-devices names both, with the default marked; --device records
// from the one named, by its name or its description; an unknown one ends with status 2, naming
// it and the sources there are.
TEST(OwnServerLive, TheChosenSourceIsRead) {
  OwnServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(server.Script("play 440"), 0);
  const std::string pactl = "PULSE_SERVER='" + server.Server() + "' pactl ";
  ASSERT_EQ(std::system((pactl + "load-module module-sine-source source_name=sonimet_sine "
                                 "rate=44100 frequency=262 >/dev/null")
                            .c_str()),
            0);
  const std::vector<LiveTool::EnvChange> env = {{"PULSE_SERVER", server.Server()}};

  LiveTool list({"--list-devices"}, env);
  ASSERT_EQ(list.WaitForExit(kEndBound), 0) << list.Err();
  EXPECT_EQ(list.Err(), "");
  std::string sine_description;
  int defaults = 0;
  for (const std::string& line : Lines(list.Out())) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    ASSERT_GE(fields.size(), 3u) << line;
    ASSERT_LE(fields.size(), 4u) << line;
    EXPECT_FALSE(fields[1].empty()) << line;
    EXPECT_NE(fields[2].find(" Hz"), std::string::npos) << line;
    if (fields[0] == "sonimet_sine") {
      EXPECT_EQ(fields[2], "44100 Hz") << line;
    }
    if (fields.size() == 4) {
      EXPECT_EQ(fields[3], "default") << line;
      EXPECT_EQ(fields[0], "sonimet_source") << line;
      ++defaults;
    }
    if (fields[0] == "sonimet_sine") sine_description = fields[1];
  }
  EXPECT_EQ(defaults, 1) << list.Out();
  ASSERT_FALSE(sine_description.empty()) << list.Out();

  struct Case {
    std::vector<std::string> device;
    const char* note;
    const char* other;  // never read
  };
  const Case cases[] = {
      {{}, "A", "C"},
      {{"--device", "sonimet_sine"}, "C", "A"},
      {{"--device=" + sine_description}, "C", "A"},
      {{"--device", "sonimet_source"}, "A", "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.empty() ? "default" : c.device.back());
    std::vector<std::string> args = {"--live", "--json", "--duration", "1.5"};
    args.insert(args.end(), c.device.begin(), c.device.end());
    LiveTool tool(args, env);
    ASSERT_EQ(tool.WaitForExit(kEndBound), 0) << tool.Err();
    const std::vector<std::string> lines = Lines(tool.Out());
    ASSERT_FALSE(lines.empty());
    const auto read = std::count_if(lines.begin(), lines.end(), JsonNote(c.note));
    EXPECT_GE(read * 2, static_cast<long>(lines.size())) << tool.Out();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), JsonNote(c.other)), 0) << tool.Out();
  }

  LiveTool unknown({"--live", "--device", "no such source"}, env);
  ASSERT_EQ(unknown.WaitForExit(kEndBound), 2) << unknown.Err();
  EXPECT_EQ(unknown.Out(), "");
  const std::string err = unknown.Err();
  EXPECT_EQ(err.rfind("sonimet-analyse: no recording source is named 'no such source'; there are:\n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("\n  sonimet_sine\t" + sine_description + "\t44100 Hz\n"), std::string::npos)
      << err;
  EXPECT_NE(err.find("\n  sonimet_source\t"), std::string::npos) << err;
}

// The recording stays on the source it began with: a move asked of the server is refused, and a
// source that goes ends the recording with one line instead of carrying on with another.
TEST(OwnServerLive, TheRecordingDoesNotMoveToAnotherSourceUnsaid) {
  OwnServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(server.Script("play 440"), 0);
  LiveTool tool({"--live", "--json"}, {{"PULSE_SERVER", server.Server()}});
  ASSERT_TRUE(tool.WaitForLine(JsonNote("A"), kReadingBound)) << tool.Err();
  const std::string pactl = "PULSE_SERVER='" + server.Server() + "' pactl ";
  // The recording's own stream, not the one the remapped source reads the monitor with.
  const std::string recording =
      "$(" + pactl + "list short source-outputs | grep protocol-native | cut -f1)";
  // The sink's own monitor is another source the server could move the recording to.
  EXPECT_NE(std::system((pactl + "move-source-output " + recording +
                         " sonimet_sink.monitor >/dev/null 2>&1")
                            .c_str()),
            0);
  ASSERT_TRUE(tool.WaitForLine(JsonNote("A"), kReadingBound)) << "still recording";
  EXPECT_EQ(tool.Err(), "");
  ASSERT_EQ(std::system((pactl + "unload-module module-remap-source >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(tool.WaitForExit(kLostServerBound), 1) << tool.Err();
  EXPECT_EQ(Lines(tool.Err()).size(), 1u) << tool.Err();
  EXPECT_EQ(tool.Err().rfind("sonimet-analyse: The audio server ended the recording", 0), 0u)
      << tool.Err();
}

}  // namespace
