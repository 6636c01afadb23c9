// The window recording from an audio server of the test's own, which the test stops (SIGSTOP) as
// a hung server: the readout shows at once that nothing live is heard and comes back by itself
// when the server goes on; a hang past 10 s ends the recording with one box naming the server.
#include <gtest/gtest.h>

#include <QColor>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <string>

#include "main_window.h"
#include "own_server.h"
#include "recording_presenter.h"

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

}  // namespace
