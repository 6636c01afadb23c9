// sonimet-analyse --live as a user runs it: against the private audio server, where a tone played
// into the sink is what the default input records; against servers of its own that die or have
// no recording device; and with no server at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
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

}  // namespace
