// The tuner's command line: --assist, --help and --version, Qt's own options left to Qt, and
// anything else refused with exit status 2; help and version need no display.
#include "command_line.h"
#include "sonimet_version.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <vector>

namespace {

CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "sonimet");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, OptionsAreReadAndStrangersRefused) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool assist, help, version;
    const char* error;  // "" when usable
  };
  const Case kCases[] = {
      {"nothing", {}, false, false, false, ""},
      {"assist", {"--assist"}, true, false, false, ""},
      {"help", {"--help"}, false, true, false, ""},
      {"short help", {"-h"}, false, true, false, ""},
      {"version", {"--version"}, false, false, true, ""},
      {"Qt's option with its value",
       {"-platform", "offscreen", "--assist"},
       true,
       false,
       false,
       ""},
      {"Qt's option with an equals sign", {"--style=Fusion"}, false, false, false, ""},
      {"Qt's option alone", {"-reverse", "--assist"}, true, false, false, ""},
      {"unknown option", {"--assisted"}, false, false, false, "unknown option '--assisted'"},
      {"unknown short option", {"-x"}, false, false, false, "unknown option '-x'"},
      {"argument", {"song.wav"}, false, false, false, "unexpected argument 'song.wav'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.Error, c.error);
    if (!line.Error.empty()) continue;
    EXPECT_EQ(line.Assist, c.assist);
    EXPECT_EQ(line.Help, c.help);
    EXPECT_EQ(line.Version, c.version);
  }
}

struct ProgramRun {
  int exit_code = -1;
  QString out, err;
};

// The built program, with no display to connect to; or with DISPLAY naming one that nobody serves.
ProgramRun RunWithoutDisplay(const QStringList& args, const QString& display = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  if (!display.isEmpty()) environment.insert("DISPLAY", display);
  process.setProcessEnvironment(environment);
  process.start(SONIMET_PATH, args);
  EXPECT_TRUE(process.waitForFinished(30000)) << "the program did not end";
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionNeedNoDisplayAndStrangersExitWithTwo) {
  const ProgramRun help = RunWithoutDisplay({"--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err.toStdString();
  EXPECT_TRUE(help.out.startsWith("Usage: sonimet [--assist] [--history] [TUNING OPTIONS]\n"))
      << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("--assist")) << help.out.toStdString();
  // A newcomer with a real instrument learns of the assisted reading before the options.
  EXPECT_TRUE(help.out.section('\n', 1, 3).contains("use --assist, or tick Assisted reading"))
      << help.out.toStdString();
  EXPECT_EQ(help.err, "");

  EXPECT_TRUE(help.out.contains("Exit status: 0")) << help.out.toStdString();

  const ProgramRun version = RunWithoutDisplay({"--version"});
  EXPECT_EQ(version.exit_code, 0) << version.err.toStdString();
  EXPECT_TRUE(version.out.startsWith(QString("sonimet %1\n").arg(SONIMET_VERSION)))
      << version.out.toStdString();
  EXPECT_TRUE(version.out.contains("License GPL-3.0-or-later")) << version.out.toStdString();

  const ProgramRun unknown = RunWithoutDisplay({"--assist", "--loud"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "sonimet: unknown option '--loud' (try 'sonimet --help')\n");

  // Usable options without a display still end at the missing display, not before; a display
  // that is named but not there is as missing, and ends the same way rather than in abort().
  for (const QString& display : {QString(), QString(":7319")}) {
    SCOPED_TRACE("DISPLAY=" + display.toStdString());
    const ProgramRun assist = RunWithoutDisplay({"--assist"}, display);
    EXPECT_EQ(assist.exit_code, 1);
    EXPECT_TRUE(assist.err.contains("sonimet: no display")) << assist.err.toStdString();
  }
}

}  // namespace

namespace {

TEST(CommandLine, HistoryIsAskedForOnlyByName) {
  EXPECT_FALSE(Parse({}).History);
  EXPECT_FALSE(Parse({"--assist"}).History);
  const CommandLine line = Parse({"--assist", "--history"});
  EXPECT_EQ(line.Error, "");
  EXPECT_TRUE(line.History);
  EXPECT_TRUE(line.Assist);
  EXPECT_NE(CommandLineUsage().find("--history"), std::string::npos);
}

}  // namespace
