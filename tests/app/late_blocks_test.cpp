// The window recording from an audio server of the test's own, which the test stops (SIGSTOP) as
// a hung server: the readout shows at once that nothing live is heard and comes back by itself
// when the server goes on; a hang past 10 s ends the recording with one box naming the server.
#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "main_window.h"
#include "own_server.h"
#include "recording_presenter.h"
#include "wave_sources.h"

namespace {

using namespace std::chrono_literals;

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kDarkGreen(0x00, 0x80, 0x00);

// Bounds only tell a slow answer from none; a loaded machine's server can lag by seconds.
constexpr int kBoundMs = 8000;
// The hang is told after 10 s; ending the recording takes Stop's bound on top.
constexpr int kHangBoundMs = 30000;

class LateBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.Script("start"), 0);
    ASSERT_EQ(server.Script("play 440"), 0);
    setenv("PULSE_SERVER", server.Server().c_str(), 1);
    form.Button1Click();
    ASSERT_NE(form.Capture().Capturing, 0) << "recording started";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Live("A"); }, kBoundMs)) << Shown();
  }
  void TearDown() override { form.StopButtonClick(); }

  QColor FreqColour() const { return form.FreqLabel->palette().color(QPalette::WindowText); }
  bool Live(const QString& note) const {
    return form.NoteLabel->text() == note && FreqColour() == kLime;
  }
  bool Stale() const {
    return form.NoteLabel->text().isEmpty() && form.CentLabel->text().isEmpty() &&
           FreqColour() == kDarkGreen;
  }
  std::string Shown() const {
    return (form.FreqLabel->text() + " " + form.NoteLabel->text() + " " + form.CentLabel->text() +
            " " + FreqColour().name())
        .toStdString();
  }

  OwnServer server;
  RecordedBoxes boxes;
  TForm1 form;  // last: goes first, while the server and the boxes still exist
};

TEST_F(LateBlocks, AStoppedServerShowsStaleAtOnceAndLiveAgainWhenItGoesOn) {
  const QString frequency = form.FreqLabel->text();
  ASSERT_EQ(server.Script("pause-server"), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Stale(); }, kBoundMs)) << Shown();
  EXPECT_EQ(form.FreqLabel->text(), frequency) << "the last frequency stays";
  EXPECT_NE(form.Capture().Capturing, 0) << "still recording";
  ASSERT_EQ(server.Script("resume-server"), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Live("A"); }, kBoundMs)) << Shown();
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(LateBlocks, AServerHungPastTenSecondsEndsTheRecordingWithOneBox) {
  ASSERT_EQ(server.Script("pause-server"), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes().empty(); }, kHangBoundMs)) << Shown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Capture().Capturing == 0; }, kBoundMs));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text.rfind("The audio server is not answering", 0), 0u)
      << boxes.boxes()[0].text;
  EXPECT_TRUE(Stale()) << Shown();
}

// Two sources on the window's own server: the default one hears the 440 Hz tone, the other is a
// sine of 262 Hz. The Input menu lists them by description after "Default input"; the one chosen
// is kept in the settings and is what Start records. Once it has gone the menu still shows it,
// as not there, and Start gives one box naming it instead of recording another source.
TEST(WindowInput, TheChosenSourceIsReadAndOneThatHasGoneIsNamed) {
  OwnServer server;
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(server.Script("play 440"), 0);
  const std::string pactl = "PULSE_SERVER='" + server.Server() + "' pactl ";
  ASSERT_EQ(std::system((pactl + "load-module module-sine-source source_name=sonimet_sine "
                                 "rate=44100 frequency=262 >/dev/null")
                            .c_str()),
            0);
  setenv("PULSE_SERVER", server.Server().c_str(), 1);
  std::vector<WaveInSource> sources;
  ASSERT_EQ(waveInListSources(&sources), MMSYSERR_NOERROR);
  QString sine;
  for (const WaveInSource& source : sources) {
    if (source.Name == "sonimet_sine") sine = QString::fromStdString(source.Description);
  }
  ASSERT_FALSE(sine.isEmpty());

  RecordedBoxes boxes;
  TForm1 form;
  AppSettings saved;
  form.SetSettingsSaver([&saved](const AppSettings& settings) { saved = settings; });
  auto* input = form.findChild<QMenu*>("InputMenu");
  ASSERT_NE(input, nullptr);
  const auto entry = [input](const QString& text) -> QAction* {
    emit input->aboutToShow();  // listed as the menu opens
    for (QAction* action : input->actions()) {
      if (action->text().remove('&') == text) return action;
    }
    return nullptr;
  };
  const auto reads = [&form](const QString& note) {
    form.Button1Click();
    EXPECT_NE(form.Capture().Capturing, 0);
    const bool read = QTest::qWaitFor([&] { return form.NoteLabel->text() == note; }, kBoundMs);
    form.StopButtonClick();
    return read;
  };

  QAction* by_default = entry("Default input");
  ASSERT_NE(by_default, nullptr);
  EXPECT_TRUE(by_default->isChecked());
  EXPECT_EQ(input->actions().front(), by_default);
  ASSERT_NE(entry(sine), nullptr) << "listed by its description";
  entry(sine)->trigger();
  EXPECT_EQ(form.Settings().Input, "sonimet_sine");
  EXPECT_EQ(saved.Input, "sonimet_sine") << "kept";
  EXPECT_TRUE(entry(sine)->isChecked());
  EXPECT_TRUE(reads("C")) << form.NoteLabel->text().toStdString();
  entry("Default input")->trigger();
  EXPECT_EQ(saved.Input, "");
  EXPECT_TRUE(reads("A")) << form.NoteLabel->text().toStdString();

  entry(sine)->trigger();
  ASSERT_EQ(std::system((pactl + "unload-module module-sine-source >/dev/null").c_str()), 0);
  QAction* gone = entry("sonimet_sine (not there)");
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->isChecked());
  EXPECT_EQ(entry(sine), nullptr);
  form.Button1Click();
  EXPECT_EQ(form.Capture().Capturing, 0) << "no other source recorded in its place";
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("The chosen recording source is not there (sonimet_sine)"),
            std::string::npos)
      << boxes.boxes()[0].text;
  waveInSelectSource("");
}

}  // namespace
